#pragma once

#include "app/vo/NoteRecord.h"
#include "engine/musicprocessor/SoundList.h"

#include "app/events/SaveEvent.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Mp3Encoder;
class ReachabilityCheck;
class SoundOutput;
} // namespace platform

namespace app {

class Event;
class FileUpload;
class IRenderTimer;
class ProgressDisplayPopup;
class SaveRecordingPopup;
class TackPianoRenderer;
class IMillisecondClock;
class SoundVo;
class TackPianoHomeView;

/// The home screen's controller. Its recorder half turns the record button into a start/stop toggle and,
/// while recording, keeps every note a tile reports as (milliseconds since the recording's first note,
/// catalogue index, volume). Its controller half renders, saves and shares what was recorded.
class HomeViewHelper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home screen")
    Q_PROPERTY(bool isRecording READ isRecording WRITE setIsRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(int recordedNoteCount READ recordedNoteCount NOTIFY recordedNoteCountChanged)

public:
    /// `view` is borrowed (it owns this controller) and may be null in tests; `clock` defaults to the
    /// runtime's millisecond clock and is borrowed.
    explicit HomeViewHelper(TackPianoHomeView* view, IMillisecondClock* clock = nullptr,
                            QObject* parent = nullptr);
    ~HomeViewHelper() override;

    /// Called for every click on the record button: starts a recording, or stops the current one and, when
    /// it holds notes, opens the save dialog for it.
    Q_INVOKABLE void recordButtonClickHandler();
    /// The tiles' report of every note played; stored only while recording.
    void itemCallback(const SoundVo& entry, double volume);

    bool isRecording() const { return _isRecording; }
    void setIsRecording(bool recording);
    int recordedNoteCount() const { return static_cast<int>(sequence.size()); }

    /// The clock reading of the current recording's first note, in milliseconds; -1 while unset.
    double firstTime = -1;
    /// The current or last recording (empty before the first one).
    NoteSequence sequence;
    /// (catalogue index, sound) for each entry of the home screen's list, in list order; the renderer's
    /// synthesizer is made from it.
    engine::SoundList sounds;

    /// Whether the upload follows the next close of the save dialog.
    bool doSharing = false;
    /// Whether the render that finishes next is for listening (true) or for saving (false).
    bool renderForPreview = true;
    /// The wave file of the last completed render, kept for a later save; empty when there is none.
    QByteArray wav;

    // The recording controller: renders the stopped recording for listening, saves it as an MP3 in the
    // documents folder and shares it through the sharing server, with a progress popup on every long step
    // and an alert for every failure, all over the home screen.

    static inline const QString RENDERING = QStringLiteral("Rendering");
    static inline const QString CONVERTING = QStringLiteral("Converting to mp3");
    static inline const QString CHECKING = QStringLiteral("Checking the connection");
    static inline const QString NO_CONNECTION =
        QStringLiteral("An internet connection is required in order to share.");
    /// The library's share of a file named just ".mp3" (listed with an empty name) or blanks and ".mp3".
    static inline const QString UNNAMED_RECORDING =
        QStringLiteral("This recording has no name, so it cannot be shared. Give its file a name first.");
    static inline const QString SHARE_PATH = QStringLiteral("/dorovizeZirud/tpShare.cfm");

    /// Shares a saved recording (the library's share button): checks the connection, then uploads
    /// `name` + "." + `format` from the documents folder and opens its share page. A name the save dialog
    /// would refuse is refused here too; an empty or blank one with UNNAMED_RECORDING.
    Q_INVOKABLE void shareFile(const QString& name, const QString& format);

    /// The share page of a recording the server stored as `storedName`, the name percent-encoded.
    QUrl sharePageUrl(const QString& storedName) const;
    /// The home page of the sharing server, which the connection check asks for.
    QUrl homePageUrl() const;

    // Where the controller's work goes; each defaults to the app's own (the settings, the live sound).
    /// The folder of the saved recordings.
    QString documentsPath() const;
    void setDocumentsPath(const QString& path) { _documentsPath = path; }
    QUrl serverUrl() const;
    void setServerUrl(const QUrl& url) { _serverUrl = url; }
    /// The output the save dialog plays its previews through (borrowed).
    void setPreviewOutput(platform::SoundOutput* output) { _previewOutput = output; }
    /// Makes the render timer of the renderer (made at the first render); default: a Qt timer.
    void setRenderTimerFactory(std::function<std::unique_ptr<IRenderTimer>()> factory) {
        _renderTimerFactory = std::move(factory);
    }

    // The controller's state, for the screen and for tests.
    SaveRecordingPopup* saveView() const;
    ProgressDisplayPopup* popup() const;
    TackPianoRenderer* renderer() const { return _renderer.get(); }
    platform::Mp3Encoder* mp3Encoder() const { return _mp3Encoder.get(); }
    platform::ReachabilityCheck* monitor() const { return _monitor.get(); }
    FileUpload* upload() const { return _upload.get(); }
    const QString& fileName() const { return _fileName; }
    const QString& fileFormat() const { return _fileFormat; }
    /// The target of the last write or library share (an absolute path); empty before the first.
    const QString& file() const { return _file; }
    bool isRenderListenerAttached() const { return _renderListener != 0; }

signals:
    void isRecordingChanged();
    void recordedNoteCountChanged();
    /// A recording with notes has just stopped: the save dialog is to be opened for `sequence`.
    void saveDialogRequested();

private:
    /// The seam to the recording controller: opens the modal save dialog over the home screen for the
    /// recording that has just stopped.
    void openSaveDialog();
    void setRecordButtonImage(bool recording);

    // Recording controller steps.
    void render();
    void onRenderProgress(double done, double total);
    void onSaveRecording(const SaveEvent& event);
    void onSaveAndShareRecording(const SaveEvent& event);
    void onCloseSaveRecordingView();
    void encodeToMP3(const QByteArray& bytes);
    void onEncodeProgress(double done, double total);
    void onEncodeComplete();
    void onEncodeError(const QString& text);
    struct PendingWrite {
        QString name;
        QString format;
        bool share = false;
        QPointer<SaveRecordingPopup> dialog;
    };
    void saveFile(const QByteArray& bytes);
    void writeFile(const QByteArray& bytes, const PendingWrite& write);
    void closeSaveDialog();
    void removeSaveDialog();
    void startCheck(std::function<void()> onReachable);
    void networkChecked();
    void startUpload();
    void onFileUploaded(const Event& event);
    ProgressDisplayPopup* showProgress(const QString& action, bool modal);
    void removeProgress();
    bool checkName(const QString& name, const QString& format);
    bool isSaving() const;

    TackPianoHomeView* _view;
    IMillisecondClock* _clock;
    bool _isRecording = false;

    QString _documentsPath;
    QUrl _serverUrl;
    platform::SoundOutput* _previewOutput = nullptr;
    std::function<std::unique_ptr<IRenderTimer>()> _renderTimerFactory;
    std::unique_ptr<TackPianoRenderer> _renderer;
    int _renderListener = 0;
    std::unique_ptr<platform::Mp3Encoder> _mp3Encoder;
    std::optional<PendingWrite> _conversion;
    QPointer<ProgressDisplayPopup> _popup;
    QPointer<SaveRecordingPopup> _saveView;
    std::vector<std::uint64_t> _saveViewListeners;
    QString _fileName;
    QString _fileFormat;
    QString _file;
    std::unique_ptr<platform::ReachabilityCheck> _monitor;
    QPointer<ProgressDisplayPopup> _checkPopup;
    std::function<void()> _onReachable;
    std::optional<SaveEvent> _saveEvent;
    std::unique_ptr<FileUpload> _upload;
    // Earlier uploads still sending their files when a newer share began: each goes on to its end.
    std::vector<std::unique_ptr<FileUpload>> _earlierUploads;
};

} // namespace app
