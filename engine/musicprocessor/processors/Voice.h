#pragma once

#include "engine/musicprocessor/MusicEvent.h"

#include <cstdint>

namespace engine {

class IBufferingSound;
class MultiChannelAudioBuffer;

/// One sounding sample of the SimpleSynth: plays a decoded sound from its first frame at a fixed gain into
/// two output channels, block after block, until the sound runs out.
class Voice {
public:
    Voice() = default;

    /// Starts playing `sound` from its first frame at gain velocity x gain on both sides, into output slots
    /// `leftSlot` and `rightSlot`. The voice keeps its own copy of `event`. Returns this voice.
    Voice& reset(const MusicEvent& event, double gain, double velocity, IBufferingSound* sound,
                 std::uint32_t leftSlot, std::uint32_t rightSlot);

    /// Fades the voice out: both gains shrink by 1% per frame until they fall below the end threshold.
    void kill();

    /// The note-on this voice plays, or nullptr once it has ended.
    const MusicEvent* getEvent() const { return _hasEvent ? &_e : nullptr; }

    /// Adds the next `frameCount` frames of the sound into the output channels from frame `startFrame` on.
    /// Returns true when the voice has ended (sound over, locked or missing, output absent, gain gone).
    bool process(std::int32_t startFrame, std::int32_t frameCount, MultiChannelAudioBuffer& output);

    /// Ends the voice at once, without a fade.
    void stop();

    static constexpr double END_GAIN = 1e-10;

private:
    IBufferingSound* _sound = nullptr;
    std::int32_t _position = 0;
    double _volL = 0;
    double _volR = 0;
    std::uint32_t _channelLeftIndex = 0;
    std::uint32_t _channelRightIndex = 1;
    double _volumeMultiplier = 1;
    MusicEvent _e{0};
    bool _hasEvent = false;
};

} // namespace engine
