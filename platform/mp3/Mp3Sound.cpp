/*
 * Decodes kept MP3 bytes in two independent ways: a stream opened at the first read, and a whole
 * decode cached for sharing.
 */
#include "platform/mp3/Mp3Sound.h"

namespace platform {

Mp3Sound::Mp3Sound(QByteArray mp3) : _mp3(std::move(mp3)) {
    _frameCount = Mp3Decoder(_mp3).expectedFrames();
}

std::size_t Mp3Sound::decodeFrames(std::size_t maxFrames, std::vector<float>& interleaved) {
    if (!_stream)
        _stream = openDecoder();
    return _stream->decodeFrames(maxFrames, interleaved);
}

std::unique_ptr<Mp3Decoder> Mp3Sound::openDecoder() const {
    return std::make_unique<Mp3Decoder>(_mp3);
}

std::vector<float> Mp3Sound::decodeAll() const {
    return Mp3Decoder::decodeAll(_mp3);
}

SharedPcm Mp3Sound::decoded() const {
    if (!_decoded) {
        auto pcm = std::make_shared<PcmBuffer>();
        pcm->interleaved = decodeAll();
        // Set only once decodeAll() has returned, so after a throw the next call decodes again.
        _decoded = std::move(pcm);
    }
    return _decoded;
}

std::span<const float> Mp3Sound::decodedFrames() {
    try {
        // The span outlives the returned pointer because _decoded still owns the buffer.
        return decoded()->interleaved;
    } catch (const Mp3Error&) {
        return {};
    }
}

} // namespace platform
