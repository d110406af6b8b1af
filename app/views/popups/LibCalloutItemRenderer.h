#pragma once

#include "app/components/ToggleImageButton.h"
#include "app/vo/FileWithDescription.h"

#include "platform/audio/BackgroundDecode.h"
#include "platform/audio/PcmBuffer.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace platform {
class ISoundOutput;
}

namespace app {

/// One row of the library: a saved recording's name and stats beside its play toggle. The row is in the
/// state "normal" or "selected" (the list's selection decides); a press on the toggle plays the file from
/// its start or stops it. A row stops playing when it leaves "selected" and when it leaves the screen.
/// The file is read and its first piece decoded on a worker thread, the rest while it plays: from the press
/// until its first frames are ready the row is playing but loading (isLoading()), and stopping it then
/// cancels the start. A recording cut short plays up to where its frames stop.
/// LibCalloutItemRendererView.qml draws it.
class LibCalloutItemRenderer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the library")
    Q_PROPERTY(app::ToggleImageButton* togglePlayButton READ togglePlayButton CONSTANT)
    Q_PROPERTY(app::FileWithDescription* myFile READ myFile NOTIFY myFileChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString currentState READ currentState NOTIFY currentStateChanged)
    Q_PROPERTY(bool selected READ isSelected NOTIFY currentStateChanged)

public:
    static inline const QString NORMAL = QStringLiteral("normal");
    static inline const QString SELECTED = QStringLiteral("selected");
    static inline const QString LOAD_ERROR_PREFIX = QStringLiteral("Error loading the file. Message: ");
    /// The messages after the prefix when the file's sound cannot be decoded.
    static inline const QString DAMAGED = QStringLiteral("The file is damaged or cut short.");
    static inline const QString NOT_A_RECORDING =
        QStringLiteral("The file holds no MP3 sound that can be played.");

    /// Plays through `output` (borrowed); failures are shown in alerts over `alertOwner` (the library).
    LibCalloutItemRenderer(platform::ISoundOutput& output, QObject* alertOwner, QObject* parent = nullptr);
    /// A row that goes while it plays stops its sound.
    ~LibCalloutItemRenderer() override;

    ToggleImageButton* togglePlayButton() { return &_togglePlayButton; }
    FileWithDescription* myFile() const { return _myFile; }
    void setMyFile(FileWithDescription* file);
    bool isPlaying() const { return _isPlaying; }
    /// Also puts the toggle in "selected" (true) or "unselected" (false).
    void setIsPlaying(bool playing);
    QString currentState() const { return _selected ? SELECTED : NORMAL; }
    /// The press has been taken and the file is being decoded; the sound starts when it is done.
    bool isLoading() const { return static_cast<bool>(_loading); }
    /// "normal" or "selected"; any other text is ignored. Going to "normal" stops the playback.
    void setCurrentState(const QString& state);
    bool isSelected() const { return _selected; }

    /// Stops the playback, if any, or gives up a start still loading: the toggle goes back to "unselected".
    Q_INVOKABLE void stop();
    /// The row is taken off the screen (the library closes or lists again): it stops.
    void removedFromScreen() { stop(); }

    /// The playback of this row (0: none).
    std::uint64_t channel() const { return _channel; }

signals:
    void myFileChanged();
    void isPlayingChanged();
    void isLoadingChanged();
    void currentStateChanged();

private:
    void onTogglePressed();
    void startPlayback();
    void onLoaded(platform::OpenedStream result);
    void cancelLoading();
    void onSoundComplete(std::uint64_t channel);
    void loadFailed(const QString& why);
    void updateToggleImages();

    platform::ISoundOutput& _output;
    QPointer<QObject> _alertOwner;
    ToggleImageButton _togglePlayButton{QStringLiteral("Play")};
    QPointer<FileWithDescription> _myFile;
    bool _isPlaying = false;
    bool _selected = false;
    std::uint64_t _channel = 0;
    platform::BackgroundDecode::CancelFlag _loading;
    QMetaObject::Connection _completeListener;
};

} // namespace app
