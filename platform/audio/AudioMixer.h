#pragma once

#include "platform/audio/PcmBuffer.h"
#include "platform/audio/SpscQueue.h"

#include <array>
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

    /// Why the audio side let go of a playback.
    enum class Release : std::uint8_t { Ended, Stopped, Stolen };

    struct Released {
        std::uint64_t id = 0;
        Release reason = Release::Ended;
    };

    // Control side.

    /// Queues a playback of `buffer` from its first frame at `volume` (0 to 1). Returns false when the
    /// command queue is full; nothing is queued then.
    bool play(std::uint64_t id, const PcmBuffer* buffer, float volume) noexcept;
    /// Queues the stop of a playback; an unknown or finished id is ignored by the audio side.
    bool stop(std::uint64_t id) noexcept;
    /// The next playback the audio side has let go, if any.
    std::optional<Released> nextReleased() noexcept { return _released.pop(); }

    // Audio side.

    /// Applies the queued commands, then writes `frames` interleaved stereo frames to `out`, the sum of
    /// every sounding playback, clipped to -1..1. Playbacks that end inside this block are released.
    void mix(float* out, std::size_t frames) noexcept;

    /// Playbacks sounding after the last mix (audio side; approximate when read elsewhere).
    std::size_t activeVoices() const noexcept { return _activeCount; }

private:
    struct Command {
        enum class Kind : std::uint8_t { Play, Stop } kind = Kind::Play;
        std::uint64_t id = 0;
        const PcmBuffer* buffer = nullptr;
        float volume = 0;
    };
    struct Voice {
        std::uint64_t id = 0;
        const PcmBuffer* buffer = nullptr;
        std::size_t position = 0;
        float volume = 0;
        std::uint64_t startOrder = 0;
        bool active = false;
        // Finished but not yet reported, because the report queue was full.
        bool pendingRelease = false;
        Release reason = Release::Ended;
    };

    void startVoice(const Command& command) noexcept;
    void release(Voice& voice, Release reason) noexcept;
    void retryPendingReleases() noexcept;

    SpscQueue<Command, 512> _commands;
    SpscQueue<Released, 512> _released;
    std::array<Voice, MAX_VOICES> _voices{};
    std::uint64_t _startCounter = 0;
    std::size_t _activeCount = 0;
    bool _anyPending = false;
};

} // namespace platform
