#pragma once

#include "engine/musicprocessor/AudioChannel.h"
#include "engine/musicprocessor/AudioDataEvent.h"
#include "engine/musicprocessor/Sample.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

/// A block of audio: a row of channel slots, each holding a channel or absent (nullptr). Channels are
/// shared, never copied: `setChannel` stores the channel itself, so the same channel can sit in several
/// buffers. A buffer owns the channels it makes itself (`init`, `initVariable`, `addChannel`) and keeps
/// them until it is destroyed or `init` again; channels put in with `setChannel` are borrowed and must
/// outlive their use here. The per-sample operations walk each channel by its cell links from position 0,
/// visit every cell once (a circular channel like a plain one) and allocate nothing.
class MultiChannelAudioBuffer {
public:
    /// Calls `init` with these values; the default is a buffer without slots.
    explicit MultiChannelAudioBuffer(std::uint32_t length = 0, std::uint32_t channelCount = 0,
                                     bool circular = false);

    MultiChannelAudioBuffer(MultiChannelAudioBuffer&&) = default;
    MultiChannelAudioBuffer& operator=(MultiChannelAudioBuffer&&) = default;
    MultiChannelAudioBuffer(const MultiChannelAudioBuffer&) = delete;
    MultiChannelAudioBuffer& operator=(const MultiChannelAudioBuffer&) = delete;

    /// The slots in order; slot k holds channel k or nullptr. The count of slots is their number.
    std::vector<AudioChannel*> channels;

    /// Shortcuts to slots 0 to 19, read from the slots on every call so they always agree with them:
    /// the channel, or nullptr when the slot is absent or does not exist.
    AudioChannel* chan0() const { return shortcut(0); }
    AudioChannel* chan1() const { return shortcut(1); }
    AudioChannel* chan2() const { return shortcut(2); }
    AudioChannel* chan3() const { return shortcut(3); }
    AudioChannel* chan4() const { return shortcut(4); }
    AudioChannel* chan5() const { return shortcut(5); }
    AudioChannel* chan6() const { return shortcut(6); }
    AudioChannel* chan7() const { return shortcut(7); }
    AudioChannel* chan8() const { return shortcut(8); }
    AudioChannel* chan9() const { return shortcut(9); }
    AudioChannel* chan10() const { return shortcut(10); }
    AudioChannel* chan11() const { return shortcut(11); }
    AudioChannel* chan12() const { return shortcut(12); }
    AudioChannel* chan13() const { return shortcut(13); }
    AudioChannel* chan14() const { return shortcut(14); }
    AudioChannel* chan15() const { return shortcut(15); }
    AudioChannel* chan16() const { return shortcut(16); }
    AudioChannel* chan17() const { return shortcut(17); }
    AudioChannel* chan18() const { return shortcut(18); }
    AudioChannel* chan19() const { return shortcut(19); }

    /// Replaces all slots by `channelCount` new channels of `length` cells, all 0. Channels this buffer made
    /// earlier are deleted: other buffers must no longer hold them.
    MultiChannelAudioBuffer& init(std::uint32_t length, std::uint32_t channelCount = 2,
                                  bool circular = false);

    /// Replaces all slots by one new channel per entry, of that entry's length.
    MultiChannelAudioBuffer& initVariable(const std::vector<std::uint32_t>& lengths, bool circular = false);

    /// A buffer with `count` slots, all absent.
    static MultiChannelAudioBuffer createEmpty(std::uint32_t count);

    /// The cell at that position of that channel, or nullptr when the slot does not exist, is absent, or
    /// the position is not below the channel's length.
    Sample* getSample(std::uint32_t channelIndex, std::uint32_t position) const;

    /// Appends a slot holding a new channel of `length` cells.
    void addChannel(std::uint32_t length, bool circular = false);

    /// Puts the channel (nullptr: none) into an existing slot. Raises MusicProcessorError "Trying to set a
    /// nonexisting channel of a buffer." when the index is not below the count.
    void setChannel(std::uint32_t index, AudioChannel* channel = nullptr);

    std::uint32_t getNumChannels() const { return static_cast<std::uint32_t>(channels.size()); }

    /// Sets every cell of every present channel to 0.
    MultiChannelAudioBuffer& clear();

    /// Adds the other buffer's values into this one's, slot by slot and position by position. The other
    /// buffer must have at least as many slots, present where this one's are, with channels at least as
    /// long; otherwise it raises MusicProcessorError "Trying to add a buffer with fewer or shorter channels."
    /// and changes nothing. Adding a buffer into itself doubles it.
    MultiChannelAudioBuffer& add(const MultiChannelAudioBuffer& other);

    /// Like `add`, adding the other's values times the factor.
    MultiChannelAudioBuffer& multiplyAdd(const MultiChannelAudioBuffer& other, double factor);

    /// Values below `low` become `low`, values above `high` become `high`; the rest, not-a-number included,
    /// stay.
    MultiChannelAudioBuffer& clip(double low = -1, double high = 1);

    /// Multiplies every value by the factor.
    MultiChannelAudioBuffer& scale(double factor);

    /// Clips this stereo buffer in place to -1..1 and appends one frame per position that both channels
    /// have (an absent channel has none) to the request, as 32-bit floats. Raises MusicProcessorError
    /// "Buffers written to audio data events should always have 2 channels." and writes nothing unless the
    /// buffer has exactly 2 slots.
    void clipAndWriteToAudioDataEvent(AudioDataEvent& request);

private:
    AudioChannel* shortcut(std::uint32_t index) const {
        return index < channels.size() ? channels[index] : nullptr;
    }
    void checkAddable(const MultiChannelAudioBuffer& other) const;

    std::vector<std::unique_ptr<AudioChannel>> _ownedChannels;
};

} // namespace engine
