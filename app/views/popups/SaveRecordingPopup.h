#pragma once

#include "app/components/ImageButton.h"
#include "app/components/ToggleImageButton.h"
#include "app/views/popups/Popup.h"

#include "platform/audio/PcmBuffer.h"
#include "platform/wav/WavFilePlayer.h"

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace platform {
class ISoundOutput;
}

namespace app {

/// The save dialog: the user names the recording, listens to it, then saves it, saves and shares it, or
/// closes the dialog. It renders and writes nothing itself: it dispatches "renderRequest",
/// "closeSaveRecordingView" and SaveEvents, and its owner hands it the rendered wave file to play.
/// SaveRecordingPopupView.qml draws it.
class SaveRecordingPopup : public Popup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the recording controller")
    Q_PROPERTY(app::ImageButton* closeButton READ closeButton CONSTANT)
    Q_PROPERTY(app::ToggleImageButton* playButton READ playButton CONSTANT)
    Q_PROPERTY(app::ImageButton* saveButton READ saveButton CONSTANT)
    Q_PROPERTY(app::ImageButton* saveAndShareButton READ saveAndShareButton CONSTANT)
    Q_PROPERTY(QList<QObject*> buttonGroup READ buttonGroupObjects NOTIFY layoutStateChanged)
    Q_PROPERTY(int buttonWidth READ buttonWidth NOTIFY layoutStateChanged)
    Q_PROPERTY(QString fileNameText READ fileNameText WRITE setFileNameText NOTIFY fileNameTextChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileNameChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(int verticalPosition READ verticalPosition NOTIFY verticalPositionChanged)
    Q_PROPERTY(QUrl topBackground READ topBackground CONSTANT)

public:
    static inline const QString RENDER_REQUEST = QStringLiteral("renderRequest");
    static inline const QString CLOSE_SAVE_RECORDING_VIEW = QStringLiteral("closeSaveRecordingView");
    static constexpr int PHONE_BUTTON_WIDTH = 160;
    static constexpr int TABLET_BUTTON_WIDTH = 200;
    /// Where the dialog goes on a phone while the soft keyboard is open (iOS only).
    static constexpr int PHONE_KEYBOARD_Y = 5;

    /// The device facts the dialog asks: the tablet test and the operating-system family.
    struct Device {
        bool tablet = false;
        QString os;
    };

    /// Plays previews through `output` (borrowed). Takes the "tablet" or "phone" state at once, as at the end
    /// of its creation.
    SaveRecordingPopup(platform::ISoundOutput& output, Device device, QObject* parent = nullptr);
    ~SaveRecordingPopup() override;

    ImageButton* closeButton() { return &_closeButton; }
    ToggleImageButton* playButton() { return &_playButton; }
    /// Present in the row in the "tablet" state only.
    ImageButton* saveButton() { return &_saveButton; }
    ImageButton* saveAndShareButton() { return &_saveAndShareButton; }
    /// The row of buttons, left to right.
    QList<ImageButton*> buttonGroup();
    QList<QObject*> buttonGroupObjects();
    int buttonWidth() const { return layoutState() == PHONE ? PHONE_BUTTON_WIDTH : TABLET_BUTTON_WIDTH; }

    /// The text of the name field, as typed.
    QString fileNameText() const { return _fileNameText; }
    void setFileNameText(const QString& text);
    /// An observable name that no operation sets (kept for layouts that bind to it).
    QString fileName() const { return _fileName; }
    bool isPlaying() const { return _isPlaying; }
    /// The dialog's top in layout units, or -1 while it sits centred.
    int verticalPosition() const { return _verticalPosition; }
    int centeredY() const { return _centeredY; }
    QUrl topBackground() const;

    /// The wave file to play. Setting bytes decodes them at once into the sound to play, replacing any
    /// earlier one; bytes that do not decode raise an alert and leave the dialog without a sound.
    QByteArray byteArray() const { return _byteArray; }
    void setByteArray(const QByteArray& bytes);
    /// Whether the dialog holds a wave file to play (decoded, or being decoded).
    bool hasSound() const { return static_cast<bool>(_sound) || _decoding != 0; }
    /// Whether the handed-in wave file is still being decoded (on a worker thread; a preview asked for
    /// meanwhile starts when it is done).
    bool isDecoding() const { return _decoding != 0; }
    /// Plays the decoded sound from its beginning.
    Q_INVOKABLE void previewSound();

    /// The soft keyboard of the name field opened; `currentY` is where the dialog is now.
    Q_INVOKABLE void softKeyboardActivated(int currentY);
    Q_INVOKABLE void softKeyboardDeactivated();
    /// The name field lost the keyboard focus.
    Q_INVOKABLE void fileNameFocusOut();
    /// Enter in the name field. On a tablet it presses the save button (the plain save, with its checks).
    /// The phone's row has no plain save, and its save and share would upload the piece; a soft keyboard's
    /// Enter, often pressed just to close the keyboard, must not publish it, so nothing is sent and false
    /// says the view should move the focus to the save-and-share button instead.
    Q_INVOKABLE bool nameEntered();

    QString accessibleTitle() const override { return QStringLiteral("Save recording"); }
    QString accessibleDescription() const override;
    void escape() override { _closeButton.activate(); }

    /// Keyboard focus clears asked for so far (the view takes the focus off the name field each time).
    int focusClears() const { return _focusClears; }
    /// The preview channel playing or last played (0: none).
    std::uint64_t previewChannel() const { return _channel; }

signals:
    void fileNameTextChanged();
    void fileNameChanged();
    void isPlayingChanged();
    void verticalPositionChanged();
    /// The view takes the keyboard focus off the name field (the soft keyboard closes).
    void keyboardFocusCleared();

private:
    void onPlayClicked();
    void onCloseClicked();
    void onSaveClicked(const QString& type);
    void onSoundComplete(std::uint64_t channel);
    void onDecoded(std::uint64_t decoding, platform::SharedPcm sound);
    void startPreview();
    void stopPreview();
    void setIsPlaying(bool playing);
    void clearKeyboardFocus();
    void setVerticalPosition(int y);

    Device _device;
    platform::WavFilePlayer _player;
    ImageButton _closeButton{QStringLiteral("Close")};
    ToggleImageButton _playButton{QStringLiteral("Play")};
    ImageButton _saveButton{QStringLiteral("Save")};
    ImageButton _saveAndShareButton{QStringLiteral("Save and share")};
    QString _fileNameText;
    QString _fileName;
    QByteArray _byteArray;
    platform::SharedPcm _sound;
    std::uint64_t _channel = 0;
    std::uint64_t _decoding = 0;
    bool _isPlaying = false;
    int _centeredY = 0;
    int _verticalPosition = -1;
    int _focusClears = 0;
};

} // namespace app
