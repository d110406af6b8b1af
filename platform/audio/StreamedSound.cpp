#include "platform/audio/StreamedSound.h"

#include <chrono>

namespace platform {

StreamedSound::StreamedSound(Source source, std::size_t aheadFrames, std::size_t pieceFrames)
    : _source(std::move(source)), _pieceFrames(pieceFrames), _stream(std::max(aheadFrames, pieceFrames)) {
    _piece.reserve(_pieceFrames * PcmBuffer::CHANNELS);
}

std::shared_ptr<StreamedSound> StreamedSound::start(Source source, std::size_t aheadFrames,
                                                    std::size_t pieceFrames) {
    std::shared_ptr<StreamedSound> sound(new StreamedSound(std::move(source), aheadFrames, pieceFrames));
    sound->_piece.clear();
    const std::size_t first = sound->_source(sound->_pieceFrames, sound->_piece);
    sound->_stream.write(sound->_piece.data(), first);
    sound->_decoded.store(first, std::memory_order_release);
    if (first < sound->_pieceFrames) {
        sound->_stream.finish();
        sound->_source = nullptr;
    } else {
        sound->_thread = std::thread([raw = sound.get()] { raw->run(); });
    }
    return sound;
}

StreamedSound::~StreamedSound() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_thread.joinable())
        _thread.join();
}

bool StreamedSound::decodePiece() {
    _piece.clear();
    std::size_t frames = 0;
    bool ended = false;
    try {
        frames = _source(_pieceFrames, _piece);
        ended = frames < _pieceFrames;
    } catch (...) {
        // A damaged stretch: what decoded before it plays, and the sound ends there.
        frames = _piece.size() / PcmBuffer::CHANNELS;
        ended = true;
    }
    _stream.write(_piece.data(), frames);
    _decoded.fetch_add(frames, std::memory_order_release);
    if (ended)
        _stream.finish();
    return !ended;
}

void StreamedSound::run() {
    bool more = true;
    while (more) {
        {
            std::unique_lock<std::mutex> lock(_mutex);
            // The audio thread cannot wake this one (it never locks): look for room every 20 ms, a small
            // part of the seconds kept ahead.
            _wake.wait_for(lock, std::chrono::milliseconds(20),
                           [this] { return _stopping || _stream.writable() >= _pieceFrames; });
            if (_stopping)
                break;
            if (_stream.writable() < _pieceFrames)
                continue;
        }
        more = decodePiece();
    }
    _source = nullptr; // the decoder and its bytes go with this thread's work
}

} // namespace platform
