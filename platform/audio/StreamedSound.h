#pragma once

#include "platform/audio/PcmStream.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

/// A long sound decoded in pieces while it plays, so it can start at once whatever its length: the first
/// piece is decoded by start(), the rest on a thread of its own that keeps up to a few seconds ready in
/// its stream. Play it with SoundOutput::play; the output holds it until the playback is let go.
class StreamedSound {
public:
    /// Appends up to `maxFrames` interleaved stereo frames to `out` and answers how many; fewer than asked
    /// means the sound has ended. An exception also ends it, after the frames appended so far.
    using Source = std::function<std::size_t(std::size_t maxFrames, std::vector<float>& out)>;

    /// Frames decoded at a time: about 93 ms of sound, a tenth of a millisecond of decoding.
    static constexpr std::size_t PIECE_FRAMES = 4096;
    /// Frames kept decoded ahead of the playback: about 3 s, so a busy machine never lets it run dry.
    static constexpr std::size_t AHEAD_FRAMES = std::size_t(1) << 17;

    /// Decodes the first piece on the calling thread (where an exception of the source passes through
    /// unchanged), then goes on on a thread of its own.
    static std::shared_ptr<StreamedSound> start(Source source, std::size_t aheadFrames = AHEAD_FRAMES,
                                                std::size_t pieceFrames = PIECE_FRAMES);
    /// Stops the decoding (at the end of the piece in hand) and waits for its thread.
    ~StreamedSound();
    StreamedSound(const StreamedSound&) = delete;
    StreamedSound& operator=(const StreamedSound&) = delete;

    PcmStream& stream() { return _stream; }
    const PcmStream& stream() const { return _stream; }
    /// Frames decoded so far (any thread).
    std::size_t framesDecoded() const { return _decoded.load(std::memory_order_acquire); }
    /// Whether the source has ended: every frame of the sound is in the stream or has been played.
    bool decodingDone() const { return _stream.finished(); }

private:
    StreamedSound(Source source, std::size_t aheadFrames, std::size_t pieceFrames);
    /// Decodes one piece into the stream; false once the source has ended.
    bool decodePiece();
    void run();

    Source _source;
    std::size_t _pieceFrames;
    PcmStream _stream;
    std::vector<float> _piece;
    std::atomic<std::size_t> _decoded{0};
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
    std::thread _thread;
};

using SharedStream = std::shared_ptr<StreamedSound>;

} // namespace platform
