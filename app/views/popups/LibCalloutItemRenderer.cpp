#include "views/popups/LibCalloutItemRenderer.h"

#include "assets/images/icons/Icons.h"
#include "util/Alert.h"
#include "vo/FileWithDescription.h"

#include "audio/SoundOutput.h"
#include "mp3/Mp3Decoder.h"

#include <QFile>

#include <memory>

namespace app {

LibCalloutItemRenderer::LibCalloutItemRenderer(platform::SoundOutput& output, QObject* alertOwner, QObject* parent)
    : QObject(parent), _output(output), _alertOwner(alertOwner) {
    updateToggleImages();
    // The toggle has switched its state before this runs.
    connect(&_togglePlayButton, &ImageButton::pressed, this, &LibCalloutItemRenderer::onTogglePressed);
}

LibCalloutItemRenderer::~LibCalloutItemRenderer() {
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
    QFile file(_myFile->file());
    if (!file.open(QIODevice::ReadOnly)) {
        loadFailed(file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        loadFailed(file.errorString());
        return;
    }
    auto sound = std::make_shared<platform::PcmBuffer>();
    try {
        sound->interleaved = platform::Mp3Decoder::decodeAll(bytes);
    } catch (const platform::Mp3Error& error) {
        loadFailed(QString::fromUtf8(error.what()));
        return;
    }
    const std::uint64_t channel = _output.play(std::move(sound), 1.0F);
    if (channel == 0) {
        loadFailed(_output.errorString());
        return;
    }
    _channel = channel;
    _completeListener = connect(&_output, &platform::SoundOutput::finished, this, &LibCalloutItemRenderer::onSoundComplete);
    setIsPlaying(true);
}

void LibCalloutItemRenderer::stop() {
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
