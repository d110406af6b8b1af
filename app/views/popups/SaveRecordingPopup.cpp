/*
 * Runs the save dialog's buttons, its sound preview and its place on screen. Wave bytes go from
 * setByteArray to a background decode, whose result comes back through onDecoded; a preview asked
 * for in the meantime waits for it. _isPlaying therefore means "wanted", not "audible", while
 * _decoding and _channel hold the numbers that tell current callbacks from outdated ones, with 0
 * for none. Rendering, saving and closing leave as dispatched events for the owner to act on.
 */
#include "app/views/popups/SaveRecordingPopup.h"

#include "app/assets/images/icons/Icons.h"
#include "app/events/SaveEvent.h"
#include "app/shell/Environment.h"
#include "app/views/popups/Alert.h"
#include "platform/wav/WavData.h"

#include <QPointer>

namespace app {

SaveRecordingPopup::SaveRecordingPopup(platform::ISoundOutput& output, Device device, QObject* parent)
    : Popup(QStringLiteral("SaveRecordingPopupView.qml"), parent), _device(std::move(device)),
      _player(output) {
    _closeButton.setUpImage(Icons::closeIconOff());
    _closeButton.setSelectedImage(Icons::closeIconOn());
    _playButton.setUpImage(Icons::playOffIcon());
    _playButton.setSelectedImage(Icons::playOnIcon());
    _saveButton.setUpImage(Icons::saveOffIcon());
    _saveButton.setSelectedImage(Icons::saveOnIcon());
    _saveAndShareButton.setUpImage(Icons::shareOffIcon());
    _saveAndShareButton.setSelectedImage(Icons::shareOnIcon());

    connect(&_closeButton, &ImageButton::clicked, this, &SaveRecordingPopup::onCloseClicked);
    connect(&_playButton, &ImageButton::clicked, this, &SaveRecordingPopup::onPlayClicked);
    connect(&_saveButton, &ImageButton::clicked, this, [this] { onSaveClicked(SaveEvent::SAVE_FILE); });
    connect(&_saveAndShareButton, &ImageButton::clicked, this,
            [this] { onSaveClicked(SaveEvent::SAVE_AND_SHARE); });
    connect(&_player, &platform::WavFilePlayer::soundComplete, this, &SaveRecordingPopup::onSoundComplete);

    // Reads the member, since the parameter was moved from in the initialiser list. The state
    // decides the button row, the button width and the accessible description.
    setLayoutState(_device.tablet ? TABLET : PHONE);
}

// A preview still running when the dialog goes plays on to its end: the output keeps its frames.
SaveRecordingPopup::~SaveRecordingPopup() = default;

// nameEntered reads this row to decide whether the plain save may be pressed, and
// accessibleDescription has to name the same actions.
QList<ImageButton*> SaveRecordingPopup::buttonGroup() {
    if (layoutState() == PHONE)
        return {&_playButton, &_saveAndShareButton};
    return {&_playButton, &_saveButton, &_saveAndShareButton};
}

QList<QObject*> SaveRecordingPopup::buttonGroupObjects() {
    QList<QObject*> list;
    for (ImageButton* b : buttonGroup())
        list.append(b);
    return list;
}

void SaveRecordingPopup::setFileNameText(const QString& text) {
    if (text == _fileNameText)
        return;
    _fileNameText = text;
    emit fileNameTextChanged();
}

QUrl SaveRecordingPopup::topBackground() const {
    return Icons::topBackgroundNoTitle();
}

QString SaveRecordingPopup::accessibleDescription() const {
    if (layoutState() == PHONE)
        return QStringLiteral("Type a name for the recording, then listen to it or save and share it.");
    return QStringLiteral("Type a name for the recording, then listen to it, save it or save and share it.");
}

void SaveRecordingPopup::setByteArray(const QByteArray& bytes) {
    _byteArray = bytes;
    // A null array is only stored: an earlier sound, decode or preview carries on. An empty but
    // non-null one goes on to the decoder.
    if (bytes.isNull())
        return;
    stopPreview();
    _sound.reset();
    try {
        // A long recording takes a while to turn into frames: that happens off the GUI thread.
        _decoding =
            _player.decodeInBackground(bytes, [this](std::uint64_t decoding, platform::SharedPcm sound) {
                onDecoded(decoding, std::move(sound));
            });
    } catch (const platform::WavFormatError& e) {
        // Zero also disowns an earlier decode still running: its number no longer matches in
        // onDecoded.
        _decoding = 0;
        _playButton.setCurrentState(ToggleImageButton::UNSELECTED);
        Alert::show(parent(), QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
}

void SaveRecordingPopup::onDecoded(std::uint64_t decoding, platform::SharedPcm sound) {
    if (decoding != _decoding)
        return; // bytes handed in later replaced these
    _decoding = 0;
    _sound = std::move(sound);
    if (!_sound) {
        setIsPlaying(false);
        _playButton.setCurrentState(ToggleImageButton::UNSELECTED);
        Alert::show(parent(), QStringLiteral("Error: there is not enough memory to play the recording."));
        return;
    }
    if (_isPlaying)
        startPreview(); // asked for while the frames were being made
}

void SaveRecordingPopup::setIsPlaying(bool playing) {
    if (playing == _isPlaying)
        return;
    _isPlaying = playing;
    emit isPlayingChanged();
}

void SaveRecordingPopup::clearKeyboardFocus() {
    ++_focusClears;
    emit keyboardFocusCleared();
}

// A sounding channel is stopped, while a preview still waiting for its decode has channel 0 and is
// merely unmarked. The decode itself goes on, so its sound is there for the next press.
void SaveRecordingPopup::stopPreview() {
    if (_isPlaying && _channel != 0)
        _player.stop(_channel);
    _channel = 0;
    setIsPlaying(false);
}

void SaveRecordingPopup::onPlayClicked() {
    clearKeyboardFocus();
    if (_isPlaying) {
        stopPreview();
        _playButton.setCurrentState(ToggleImageButton::UNSELECTED);
        return;
    }
    if (!hasSound()) {
        // The toggle stays "selected" while the owner renders behind its modal progress popup.
        dispatchEvent(Event(RENDER_REQUEST));
        return;
    }
    previewSound();
}

void SaveRecordingPopup::previewSound() {
    clearKeyboardFocus();
    stopPreview();
    if (!hasSound()) {
        _playButton.setCurrentState(ToggleImageButton::UNSELECTED);
        return;
    }
    // Set even before there is a sound: onDecoded reads this flag to start the preview once the
    // frames arrive. A second press in between reaches stopPreview and calls it off.
    setIsPlaying(true);
    _playButton.setCurrentState(ToggleImageButton::SELECTED);
    if (_sound)
        startPreview();
}

void SaveRecordingPopup::startPreview() {
    _channel = _player.play(_sound);
    // Channel 0 means the sound did not start, so the flag and button that previewSound has
    // already set are taken back.
    if (_channel == 0) {
        setIsPlaying(false);
        _playButton.setCurrentState(ToggleImageButton::UNSELECTED);
        Alert::show(parent(), QStringLiteral("Error: ") + _player.errorString());
        return;
    }
    setIsPlaying(true);
    _playButton.setCurrentState(ToggleImageButton::SELECTED);
}

void SaveRecordingPopup::onSoundComplete(std::uint64_t channel) {
    // Should a replaced preview still report its end, with 4 stopped and 5 playing, the report for
    // 4 must not reset the button. _channel is kept after a matching end, so previewChannel still
    // answers 5.
    if (channel != _channel)
        return;
    setIsPlaying(false);
    _player.stop(channel);
    _playButton.setCurrentState(ToggleImageButton::UNSELECTED);
}

void SaveRecordingPopup::onCloseClicked() {
    clearKeyboardFocus();
    stopPreview();
    dispatchEvent(Event(CLOSE_SAVE_RECORDING_VIEW));
}

void SaveRecordingPopup::onSaveClicked(const QString& type) {
    clearKeyboardFocus();
    SaveEvent event(type);
    event.fileFormat = QStringLiteral("mp3");
    event.fileName = _fileNameText;
    dispatchEvent(event);
}

void SaveRecordingPopup::setVerticalPosition(int y) {
    if (y == _verticalPosition)
        return;
    _verticalPosition = y;
    emit verticalPositionChanged();
}

void SaveRecordingPopup::softKeyboardActivated(int currentY) {
    _centeredY = currentY;
    if (_device.os != QLatin1String(Environment::OS_IOS))
        return;
    // A tablet's dialog moves from 300 to 150, for example, and softKeyboardDeactivated brings it
    // back to the 300 kept in _centeredY.
    setVerticalPosition(_device.tablet ? currentY / 2 : PHONE_KEYBOARD_Y);
}

void SaveRecordingPopup::softKeyboardDeactivated() {
    // -1 means the dialog was never moved, as on systems other than iOS. After a first move the
    // position stays explicit and does not return to -1.
    if (_verticalPosition != -1)
        setVerticalPosition(_centeredY);
    clearKeyboardFocus();
}

void SaveRecordingPopup::fileNameFocusOut() {
    clearKeyboardFocus();
}

bool SaveRecordingPopup::nameEntered() {
    if (!buttonGroup().contains(&_saveButton))
        return false;
    // Pressing the button, rather than calling onSaveClicked, sends Enter down the same path as a
    // click.
    _saveButton.activate();
    return true;
}

} // namespace app
