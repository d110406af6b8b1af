#include "app/views/popups/LibCalloutItemRenderer.h"

#include "app/assets/images/icons/Icons.h"
#include "app/util/Alert.h"
#include "app/vo/FileWithDescription.h"

#include "platform/audio/ISoundOutput.h"
#include "platform/mp3/Mp3Decoder.h"

#include <QFile>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>

namespace app {

namespace {
// Frames decoded between two looks at the cancel flag: a second of sound, about a millisecond of work.
constexpr std::size_t DECODE_PIECE_FRAMES = 44100;

// Reads and decodes a saved recording; runs on a worker thread. Throws with the failure's text. Gives
// up (no sound) once `cancelled` is set.
platform::SharedPcm decodeFile(const QString& path, const std::atomic<bool>& cancelled) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(file.errorString().toStdString());
    std::optional<platform::Mp3Decoder> opened;
    try {
        opened.emplace(bytes);
    } catch (const platform::Mp3Error&) {
        throw platform::Mp3Error(LibCalloutItemRenderer::NOT_A_RECORDING.toStdString());
    }
    platform::Mp3Decoder& decoder = *opened;
    auto sound = std::make_shared<platform::PcmBuffer>();
    // A damaged header may claim any length: trust it for the reservation only where the bytes could hold it.
    if (decoder.expectedFrames() > 0 && decoder.expectedFrames() < 100LL * bytes.size())
        sound->interleaved.reserve(static_cast<std::size_t>(decoder.expectedFrames()) *
                                   platform::PcmBuffer::CHANNELS);
    while (!cancelled &&
           decoder.decodeFrames(DECODE_PIECE_FRAMES, sound->interleaved) == DECODE_PIECE_FRAMES) {
    }
    if (cancelled)
        return {};
    // The decoder's own account (frame counts, library codes) means nothing to the user.
    if (decoder.failed())
        throw platform::Mp3Error(LibCalloutItemRenderer::DAMAGED.toStdString());
    if (decoder.framesDecoded() == 0)
        throw platform::Mp3Error(LibCalloutItemRenderer::NOT_A_RECORDING.toStdString());
    return sound;
}
} // namespace

LibCalloutItemRenderer::LibCalloutItemRenderer(platform::ISoundOutput& output, QObject* alertOwner,
                                               QObject* parent)
    : QObject(parent), _output(output), _alertOwner(alertOwner) {
    updateToggleImages();
    // The toggle has switched its state before this runs.
    connect(&_togglePlayButton, &ImageButton::pressed, this, &LibCalloutItemRenderer::onTogglePressed);
}

LibCalloutItemRenderer::~LibCalloutItemRenderer() {
    if (_loading)
        *_loading = true; // the worker may stop early; its result is dropped either way
    if (_channel != 0)
        _output.stop(_channel);
}

void LibCalloutItemRenderer::setMyFile(FileWithDescription* file) {
    if (file == _myFile)
        return;
    stop();
    _myFile = file;
    emit myFileChanged();
}

void LibCalloutItemRenderer::setIsPlaying(bool playing) {
    _togglePlayButton.setCurrentState(playing ? ToggleImageButton::SELECTED : ToggleImageButton::UNSELECTED);
    if (playing == _isPlaying)
        return;
    _isPlaying = playing;
    emit isPlayingChanged();
}

void LibCalloutItemRenderer::setCurrentState(const QString& state) {
    if (state != NORMAL && state != SELECTED)
        return;
    const bool selected = state == SELECTED;
    if (selected == _selected)
        return;
    _selected = selected;
    updateToggleImages();
    emit currentStateChanged();
    if (!_selected && _isPlaying)
        stop();
}

void LibCalloutItemRenderer::updateToggleImages() {
    _togglePlayButton.setUpImage(_selected ? Icons::itemPlayOffIcon() : Icons::itemPlayUnselectedIcon());
    _togglePlayButton.setSelectedImage(Icons::itemPlayOnIcon());
}

void LibCalloutItemRenderer::onTogglePressed() {
    if (!_togglePlayButton.isSelected()) {
        if (_isPlaying)
            stop();
        return;
    }
    startPlayback();
}

void LibCalloutItemRenderer::startPlayback() {
    if (_isPlaying)
        stop();
    if (!_myFile) {
        setIsPlaying(false);
        return;
    }
    // The row plays from the press on; the sound joins in when its frames are ready.
    setIsPlaying(true);
    _loading = platform::BackgroundDecode::start(
        this,
        [path = _myFile->file()](const std::atomic<bool>& cancelled) { return decodeFile(path, cancelled); },
        [this](platform::DecodedSound result) { onLoaded(std::move(result)); });
    emit isLoadingChanged();
}

void LibCalloutItemRenderer::onLoaded(platform::DecodedSound result) {
    _loading.reset();
    emit isLoadingChanged();
    if (!result.sound) {
        loadFailed(result.error);
        return;
    }
    const std::uint64_t channel = _output.play(std::move(result.sound), 1.0F);
    if (channel == 0) {
        loadFailed(_output.errorString());
        return;
    }
    _channel = channel;
    _completeListener =
        connect(&_output, &platform::ISoundOutput::finished, this, &LibCalloutItemRenderer::onSoundComplete);
}

void LibCalloutItemRenderer::cancelLoading() {
    if (!_loading)
        return;
    *_loading = true;
    _loading.reset();
    emit isLoadingChanged();
}

void LibCalloutItemRenderer::stop() {
    cancelLoading();
    setIsPlaying(false);
    if (_channel != 0) {
        _output.stop(_channel);
        disconnect(_completeListener);
        _channel = 0;
    }
}

void LibCalloutItemRenderer::onSoundComplete(std::uint64_t channel) {
    if (channel != _channel)
        return;
    disconnect(_completeListener);
    _channel = 0;
    setIsPlaying(false);
}

void LibCalloutItemRenderer::loadFailed(const QString& why) {
    // Nothing plays, so the row goes back to idle and a second press tries again.
    setIsPlaying(false);
    Alert::show(_alertOwner, LOAD_ERROR_PREFIX + why);
}

} // namespace app
