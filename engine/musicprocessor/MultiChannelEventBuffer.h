#pragma once

#include "engine/musicprocessor/SortedEventList.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

/// A block of events: a row of slots, each holding a `SortedEventList` or absent (nullptr). Lists are shared
/// by reference like audio channels: a buffer owns the lists it makes with `addChannel` and borrows those
/// put in with `setChannel`.
class MultiChannelEventBuffer {
public:
    /// `count` slots, all absent.
    explicit MultiChannelEventBuffer(std::uint32_t count = 0);

    MultiChannelEventBuffer(MultiChannelEventBuffer&&) = default;
    MultiChannelEventBuffer& operator=(MultiChannelEventBuffer&&) = default;
    MultiChannelEventBuffer(const MultiChannelEventBuffer&) = delete;
    MultiChannelEventBuffer& operator=(const MultiChannelEventBuffer&) = delete;

    /// The slots in order; slot k holds list k or nullptr. The count of slots is their number.
    std::vector<SortedEventList*> channels;

    /// Shortcuts to slots 0 to 19, read from the slots on every call: the list, or nullptr when the slot is
    /// absent or does not exist.
    SortedEventList* chan0() const { return shortcut(0); }
    SortedEventList* chan1() const { return shortcut(1); }
    SortedEventList* chan2() const { return shortcut(2); }
    SortedEventList* chan3() const { return shortcut(3); }
    SortedEventList* chan4() const { return shortcut(4); }
    SortedEventList* chan5() const { return shortcut(5); }
    SortedEventList* chan6() const { return shortcut(6); }
    SortedEventList* chan7() const { return shortcut(7); }
    SortedEventList* chan8() const { return shortcut(8); }
    SortedEventList* chan9() const { return shortcut(9); }
    SortedEventList* chan10() const { return shortcut(10); }
    SortedEventList* chan11() const { return shortcut(11); }
    SortedEventList* chan12() const { return shortcut(12); }
    SortedEventList* chan13() const { return shortcut(13); }
    SortedEventList* chan14() const { return shortcut(14); }
    SortedEventList* chan15() const { return shortcut(15); }
    SortedEventList* chan16() const { return shortcut(16); }
    SortedEventList* chan17() const { return shortcut(17); }
    SortedEventList* chan18() const { return shortcut(18); }
    SortedEventList* chan19() const { return shortcut(19); }

    /// The same as the constructor.
    static MultiChannelEventBuffer createEmpty(std::uint32_t count);

    /// Appends a slot holding a new, empty list.
    void addChannel();

    /// Puts the list (nullptr: none) into an existing slot. Raises MusicProcessorError "Trying to set a
    /// nonexisting channel of a buffer." when the index is not below the count.
    void setChannel(std::uint32_t index, SortedEventList* list = nullptr);

    std::uint32_t getNumChannels() const { return static_cast<std::uint32_t>(channels.size()); }

    /// Empties every present list, deleting its events; absent slots are skipped.
    void clear();

private:
    SortedEventList* shortcut(std::uint32_t index) const {
        return index < channels.size() ? channels[index] : nullptr;
    }

    std::vector<std::unique_ptr<SortedEventList>> _ownedLists;
};

} // namespace engine
