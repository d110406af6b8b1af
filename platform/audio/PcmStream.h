#pragma once

#include "platform/audio/PcmBuffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

/// Sound that arrives while it plays: a ring of interleaved stereo float frames between one producer
/// thread (a decoder) and one consumer thread (the audio thread). Neither side locks or allocates. The
/// producer marks the end with finish(); the consumer sees the sound has ended once it finished() and
/// every frame written before that has been read.
class PcmStream {
public:
    /// Room for at least `capacityFrames` frames (rounded up to a power of two).
    explicit PcmStream(std::size_t capacityFrames) {
        std::size_t capacity = 1;
        while (capacity < capacityFrames)
            capacity <<= 1;
        _mask = capacity - 1;
        _ring.assign(capacity * PcmBuffer::CHANNELS, 0.0f);
    }
    PcmStream(const PcmStream&) = delete;
    PcmStream& operator=(const PcmStream&) = delete;

    std::size_t capacity() const noexcept { return _mask + 1; }

    // Producer side.

    /// Frames write() can take now.
    std::size_t writable() const noexcept {
        return capacity() - static_cast<std::size_t>(_written.load(std::memory_order_relaxed) -
                                                     _read.load(std::memory_order_acquire));
    }
    /// Appends up to `frames` frames; answers how many it took (all of them when they fit in writable()).
    std::size_t write(const float* interleaved, std::size_t frames) noexcept {
        const std::uint64_t written = _written.load(std::memory_order_relaxed);
        const std::size_t count = std::min(frames, writable());
        for (std::size_t i = 0; i < count; ++i) {
            float* slot = _ring.data() + ((written + i) & _mask) * PcmBuffer::CHANNELS;
            slot[0] = interleaved[i * PcmBuffer::CHANNELS];
            slot[1] = interleaved[i * PcmBuffer::CHANNELS + 1];
        }
        _written.store(written + count, std::memory_order_release);
        return count;
    }
    /// No frames follow the ones written so far.
    void finish() noexcept { _finished.store(true, std::memory_order_release); }

    // Consumer side.

    /// Whether finish() was called. Ask it before reading: then every frame of the sound is readable.
    bool finished() const noexcept { return _finished.load(std::memory_order_acquire); }
    std::size_t readable() const noexcept {
        return static_cast<std::size_t>(_written.load(std::memory_order_acquire) -
                                        _read.load(std::memory_order_relaxed));
    }
    /// Takes up to `maxFrames` frames, handing each unbroken run to `use(frames, count, offset)` (offset
    /// counts from the first frame taken by this call). Answers how many frames were taken.
    template <typename Use> std::size_t read(std::size_t maxFrames, Use&& use) noexcept {
        const std::uint64_t read = _read.load(std::memory_order_relaxed);
        const std::size_t count = std::min(maxFrames, readable());
        std::size_t done = 0;
        while (done < count) {
            const std::size_t at = static_cast<std::size_t>((read + done) & _mask);
            const std::size_t run = std::min(count - done, capacity() - at);
            use(_ring.data() + at * PcmBuffer::CHANNELS, run, done);
            done += run;
        }
        _read.store(read + count, std::memory_order_release);
        return count;
    }
    /// The consumer wanted frames that were not there yet (the producer fell behind).
    void countUnderrun() noexcept { _underruns.fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t underruns() const noexcept { return _underruns.load(std::memory_order_relaxed); }

private:
    std::vector<float> _ring;
    std::size_t _mask = 0;
    alignas(64) std::atomic<std::uint64_t> _written{0};
    alignas(64) std::atomic<std::uint64_t> _read{0};
    std::atomic<bool> _finished{false};
    std::atomic<std::uint64_t> _underruns{0};
};

} // namespace platform
