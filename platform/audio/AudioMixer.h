#pragma once

#include "platform/audio/Limiter.h"
#include "platform/audio/PcmBuffer.h"
#include "platform/audio/PcmStream.h"
#include "platform/audio/SpscQueue.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

/// The real-time half of the sound output: sums the sounding playbacks into blocks of stereo frames.
/// One thread (the control side) sends commands; one other thread (the audio side) calls mix() and
/// reports every playback it lets go. The audio side never locks and never allocates; buffers it plays
/// are borrowed and must stay alive until their playback has been reported released.
class AudioMixer {
public:
    static constexpr std::size_t MAX_VOICES = 64;
    /// Playbacks the control side can have started and not yet taken back through nextReleased().
    static constexpr std::size_t MAX_UNREPORTED = 2047;

    /// Why the audio side let go of a playback.
    enum class Release : std::uint8_t { Ended, Stopped, Stolen };

    struct Released {
        std::uint64_t id = 0;
        Release reason = Release::Ended;
    };

    // Control side.

    /// Queues a playback of `buffer` from its first frame at `volume` (0 to 1). Returns false, queuing
    /// nothing, when MAX_UNREPORTED playbacks are still to be taken back through nextReleased().
    bool play(std::uint64_t id, const PcmBuffer* buffer, float volume) noexcept;
    /// The same for sound that arrives while it plays: the playback takes the stream's frames as they come
    /// (silence while none are there yet) and ends once the stream has finished and been read to its end.
    bool play(std::uint64_t id, PcmStream* stream, float volume) noexcept;
    /// Queues the stop of a playback that play() accepted and nextReleased() has not yet returned; at most
    /// one stop per playback. A playback that has ended by the time the audio side sees it is not affected.
    void stop(std::uint64_t id) noexcept;
    /// The next playback the audio side has let go, if any. Every accepted playback comes back exactly once.
    std::optional<Released> nextReleased() noexcept;

    // Audio side.

    /// Applies the queued commands, then writes `frames` interleaved stereo frames to `out`: the sum of
    /// every sounding playback through the limiter (unchanged below -3 dBFS, never reaching full scale).
    /// Playbacks that end inside this block are released.
    void mix(float* out, std::size_t frames) noexcept;

    /// Playbacks sounding after the last mix (any thread).
    std::size_t activeVoices() const noexcept { return _activeCount.load(std::memory_order_relaxed); }

private:
    struct Command {
        enum class Kind : std::uint8_t { Play, Stop } kind = Kind::Play;
        std::uint64_t id = 0;
        const PcmBuffer* buffer = nullptr;
        PcmStream* stream = nullptr;
        float volume = 0;
    };
    struct Voice {
        std::uint64_t id = 0;
        const PcmBuffer* buffer = nullptr;
        PcmStream* stream = nullptr;
        std::size_t position = 0;
        float volume = 0;
        std::uint64_t startOrder = 0;
        bool active = false;
    };

    bool queuePlay(const Command& command) noexcept;
    void startVoice(const Command& command) noexcept;
    void mixBuffer(Voice& voice, float* out, std::size_t frames) noexcept;
    void mixStream(Voice& voice, float* out, std::size_t frames) noexcept;
    void release(Voice& voice, Release reason) noexcept;

    // Each unreported playback owes one report and may have one stop queued, so neither queue can be full
    // when the audio side or the control side pushes: nothing is ever refused or retried.
    using CommandQueue = SpscQueue<Command, 4096>;
    using ReleasedQueue = SpscQueue<Released, 2048>;
    static_assert(ReleasedQueue::USABLE >= MAX_UNREPORTED, "a report could be refused");
    static_assert(CommandQueue::USABLE >= 2 * MAX_UNREPORTED, "a play or stop could be refused");

    CommandQueue _commands;
    ReleasedQueue _released;
    // Control side only.
    std::size_t _unreported = 0;
    // Audio side only.
    std::array<Voice, MAX_VOICES> _voices{};
    std::uint64_t _startCounter = 0;
    std::atomic<std::size_t> _activeCount{0};
    Limiter _limiter;
};

} // namespace platform
