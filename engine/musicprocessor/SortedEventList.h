#pragma once

#include "engine/musicprocessor/MusicEvent.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

/// A time-ordered list of events in which the events themselves are the nodes. The list owns every event
/// linked into it: the pushes take the event over, the pops hand it back, and `clear` and the destructor
/// delete what is left. Pushing and popping allocate nothing. Every push refuses an event whose time is not
/// a number with SortedEventListError "Trying to push an event whose time is not a number.": such a time
/// has no place in the order, and one of them would send every later sorted insertion and every walk by
/// time astray. A refused event stays with the caller and the list is unchanged.
class SortedEventList {
public:
    SortedEventList() = default;
    ~SortedEventList();
    SortedEventList(SortedEventList&& other) noexcept;
    SortedEventList& operator=(SortedEventList&& other) noexcept;
    SortedEventList(const SortedEventList&) = delete;
    SortedEventList& operator=(const SortedEventList&) = delete;

    /// Deletes every event of the list; afterwards there is no head, no tail and the count is 0.
    void clear();

    MusicEvent* getHead() const { return _head; }
    MusicEvent* getTail() const { return _tail; }
    std::uint32_t getNumNodes() const { return _numNodes; }
    bool empty() const { return _head == nullptr; }

    /// Links the event in front. Raises SortedEventListError when the list is not empty and the event is
    /// later than the head; the event then stays with the caller and the list is unchanged.
    void pushHead(std::unique_ptr<MusicEvent>&& event);

    /// Links the event at the back. Raises SortedEventListError when the list is not empty and the event is
    /// earlier than the tail; the event then stays with the caller and the list is unchanged.
    void pushTail(std::unique_ptr<MusicEvent>&& event);

    /// Sorted insertion: in front of the first event whose time is equal or later, else at the back. Among
    /// equal times the most recently pushed event comes first.
    void push(std::unique_ptr<MusicEvent>&& event);

    /// Unlinks an event that is in this list and hands it back with its links cleared. The caller
    /// guarantees that the event is in this list.
    std::unique_ptr<MusicEvent> pop(MusicEvent& event);

    /// Removes and hands back the first or last event, or nullptr when the list is empty.
    std::unique_ptr<MusicEvent> popHead();
    std::unique_ptr<MusicEvent> popTail();

    /// A new list of clones of the events of both lists in time order; among equal times the event of `b`
    /// comes first. Both lists stay as they are.
    static SortedEventList merge(const SortedEventList& a, const SortedEventList& b);

    /// The times of all events from head to tail, joined by ", "; empty for an empty list.
    std::string toString() const;

private:
    void linkBefore(MusicEvent* event, MusicEvent* successor);
    void linkAtTail(MusicEvent* event);

    MusicEvent* _head = nullptr;
    MusicEvent* _tail = nullptr;
    std::uint32_t _numNodes = 0;
};

} // namespace engine
