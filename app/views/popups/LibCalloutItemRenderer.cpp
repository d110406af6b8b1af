#include "app/views/popups/LibCalloutItemRenderer.h"

#include "app/assets/images/icons/Icons.h"
#include "app/views/popups/Alert.h"
#include "app/vo/FileWithDescription.h"

#include "platform/audio/ISoundOutput.h"
#include "platform/mp3/Mp3Decoder.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

namespace app {

namespace {
// A saved recording read as it plays: the file stays open and is read a piece at a time by its decoder.
struct OpenRecording {
    std::FILE* file = nullptr;
    std::optional<platform::Mp3Decoder> decoder; // goes before the file it reads
    ~OpenRecording() {
        decoder.reset();
        if (file != nullptr)
            std::fclose(file);
    }
};

// Opens a saved recording and decodes its first piece; runs on a worker thread. The rest is read and
// decoded while it plays, so the start costs the same whatever the length. Throws with the failure's text
// when nothing of it can be played; a recording cut short or damaged further on plays up to where its
// frames stop.
platform::SharedStream openFile(const QString& path, const std::atomic<bool>& cancelled) {
    auto recording = std::make_shared<OpenRecording>();
    recording->file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (recording->file == nullptr)
        throw std::runtime_error(std::strerror(errno));
    if (cancelled)
        return {};
    std::FILE* file = recording->file;
    try {
        recording->decoder.emplace([file](std::uint8_t* into, std::size_t max) {
            const std::size_t got = std::fread(into, 1, max, file);
            if (got == 0 && std::ferror(file))
                throw std::runtime_error(std::strerror(errno));
            return got;
        });
    } catch (const platform::Mp3Error&) {
        throw platform::Mp3Error(LibCalloutItemRenderer::NOT_A_RECORDING.toStdString());
    }
    auto sound = platform::StreamedSound::start([recording](std::size_t maxFrames, std::vector<float>& out) {
        return recording->decoder->decodeFrames(maxFrames, out);
    });
    // The decoder's own account (frame counts, library codes) means nothing to the user.
    if (sound->framesDecoded() == 0)
        throw platform::Mp3Error(recording->decoder->failed()
                                     ? LibCalloutItemRenderer::DAMAGED.toStdString()
                                     : LibCalloutItemRenderer::NOT_A_RECORDING.toStdString());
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
    _loading = platform::BackgroundDecode::startStream(
        this,
        [path = _myFile->file()](const std::atomic<bool>& cancelled) { return openFile(path, cancelled); },
        [this](platform::OpenedStream result) { onLoaded(std::move(result)); });
    emit isLoadingChanged();
}

void LibCalloutItemRenderer::onLoaded(platform::OpenedStream result) {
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
