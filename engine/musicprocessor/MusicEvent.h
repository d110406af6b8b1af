#pragma once

#include "engine/musicprocessor/EventText.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

/// One timed message of the engine: a note, a parameter change, a jump of the musical position. An event is
/// its own list node (`next`, `previous`), so it sits in at most one `SortedEventList` at a time, and that
/// list owns it. Its `time` is in bars inside a stored sequence and in frames from the block's first frame
/// inside a block's event channel or a `TimeInfo` list. Its texts are `EventText`s, which cost a pointer
/// until they hold a text: a long performance is built as one event per note before it renders.
class MusicEvent final {
public:
    /// An unlinked event at that time; every other field starts empty, so its type is a note-on.
    explicit MusicEvent(double eventTime) : time(eventTime) {}

    // Links would dangle in a copy; `clone` makes an unlinked one.
    MusicEvent(const MusicEvent&) = delete;
    MusicEvent& operator=(const MusicEvent&) = delete;

    // Events are made and deleted in every block that plays a note; their memory is recycled through
    // MusicEventPool, so once warm that costs no heap allocation.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    MusicEvent* next = nullptr;
    MusicEvent* previous = nullptr;
    double time;
    std::uint32_t type = 0;
    EventText target;
    double number0 = 0;
    double number1 = 0;
    double number2 = 0;
    double number3 = 0;
    std::int32_t int0 = 0;
    std::int32_t int1 = 0;
    std::int32_t int2 = 0;
    std::int32_t int3 = 0;
    bool boolean0 = false;
    bool boolean1 = false;
    bool boolean2 = false;
    bool boolean3 = false;
    EventText string0;
    EventText string1;
    EventText string2;
    EventText string3;

    /// A new, unlinked event with the same time, type, target and general-purpose fields.
    std::unique_ptr<MusicEvent> clone() const;

    /// Copies time, type, target and the general-purpose fields from another event into this one, keeping
    /// this event's links; reuses this event's text storage, so a warmed-up event copies without allocating.
    void copyContentFrom(const MusicEvent& other);

    /// "event:(" time "," int0 ")", numbers in their shortest form: a note-on at 0.25 for sample 3 gives
    /// "event:(0.25,3)".
    std::string toString() const;
};

} // namespace engine
