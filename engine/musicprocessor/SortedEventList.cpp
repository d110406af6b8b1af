/*
 * Keeps events in ascending time by threading them through their own next and previous pointers,
 * so linking an event neither copies nor moves it. The public pushes check or find the position,
 * then hand the released pointer to one of two private link steps, which check nothing and keep
 * head, tail and count in agreement. Order is tested only on entry, so changing the time of a
 * linked event can break it unnoticed.
 */
#include "engine/musicprocessor/SortedEventList.h"

#include "engine/musicprocessor/SortedEventListError.h"
#include "engine/util/NumberText.h"

#include <cmath>
#include <utility>

namespace engine {

SortedEventList::~SortedEventList() {
    clear();
}

// Emptying the source matters: its destructor would otherwise delete the events that now belong
// here.
SortedEventList::SortedEventList(SortedEventList&& other) noexcept
    : _head(std::exchange(other._head, nullptr)), _tail(std::exchange(other._tail, nullptr)),
      _numNodes(std::exchange(other._numNodes, 0)) {}

SortedEventList& SortedEventList::operator=(SortedEventList&& other) noexcept {
    // Without this test a self-move would delete the list's own events.
    if (this != &other) {
        clear();
        _head = std::exchange(other._head, nullptr);
        _tail = std::exchange(other._tail, nullptr);
        _numNodes = std::exchange(other._numNodes, 0);
    }
    return *this;
}

void SortedEventList::clear() {
    MusicEvent* event = _head;
    _head = nullptr;
    _tail = nullptr;
    _numNodes = 0;
    while (event != nullptr) {
        // The link lives inside the event, so it must be read before the delete.
        MusicEvent* following = event->next;
        delete event;
        event = following;
    }
}

namespace {

// Comparisons with NaN are false, so the order checks in pushHead and pushTail would let one
// through.
void requireTimeIsANumber(const MusicEvent& event) {
    if (std::isnan(event.time)) {
        throw SortedEventListError("Trying to push an event whose time is not a number.");
    }
}

} // namespace

void SortedEventList::pushHead(std::unique_ptr<MusicEvent>&& event) {
    requireTimeIsANumber(*event);
    if (_head != nullptr && event->time > _head->time) {
        throw SortedEventListError(
            "Trying to push an event in front of the list but its time is not in order.");
    }
    // Release comes after the checks, so a throw leaves the caller's pointer filled. On an empty
    // list the null head sends this to linkAtTail.
    linkBefore(event.release(), _head);
}

void SortedEventList::pushTail(std::unique_ptr<MusicEvent>&& event) {
    requireTimeIsANumber(*event);
    if (_tail != nullptr && event->time < _tail->time) {
        throw SortedEventListError(
            "Trying to push an event in back of the list but its time is not in order.");
    }
    linkAtTail(event.release());
}

void SortedEventList::push(std::unique_ptr<MusicEvent>&& event) {
    requireTimeIsANumber(*event);
    MusicEvent* successor = _head;
    // The strict comparison stops at the first equal time: pushing 2 into 1, 2, 3 lands between 1
    // and the old 2. The walk starts at the head, so late events cost the most steps.
    while (successor != nullptr && successor->time < event->time) {
        successor = successor->next;
    }
    if (successor == nullptr) {
        linkAtTail(event.release());
    } else {
        linkBefore(event.release(), successor);
    }
}

std::unique_ptr<MusicEvent> SortedEventList::pop(MusicEvent& event) {
    if (event.previous != nullptr) {
        event.previous->next = event.next;
    } else {
        _head = event.next;
    }
    if (event.next != nullptr) {
        event.next->previous = event.previous;
    } else {
        _tail = event.previous;
    }
    // Cleared only after both neighbours have been joined through these links.
    event.next = nullptr;
    event.previous = nullptr;
    --_numNodes;
    return std::unique_ptr<MusicEvent>(&event);
}

std::unique_ptr<MusicEvent> SortedEventList::popHead() {
    return _head == nullptr ? nullptr : pop(*_head);
}

std::unique_ptr<MusicEvent> SortedEventList::popTail() {
    return _tail == nullptr ? nullptr : pop(*_tail);
}

// Both inputs are already sorted, so appending the smaller front needs no check. With a = 1, 3 and
// b = 1, 2 the result is b's 1, a's 1, 2, 3.
SortedEventList SortedEventList::merge(const SortedEventList& a, const SortedEventList& b) {
    SortedEventList merged;
    const MusicEvent* fromA = a._head;
    const MusicEvent* fromB = b._head;
    while (fromA != nullptr && fromB != nullptr) {
        if (fromA->time < fromB->time) {
            merged.linkAtTail(fromA->clone().release());
            fromA = fromA->next;
        } else {
            merged.linkAtTail(fromB->clone().release());
            fromB = fromB->next;
        }
    }
    for (; fromA != nullptr; fromA = fromA->next) {
        merged.linkAtTail(fromA->clone().release());
    }
    for (; fromB != nullptr; fromB = fromB->next) {
        merged.linkAtTail(fromB->clone().release());
    }
    return merged;
}

std::string SortedEventList::toString() const {
    std::string text;
    for (const MusicEvent* event = _head; event != nullptr; event = event->next) {
        if (event != _head) {
            text += ", ";
        }
        text += formatReal(event->time, RealTextForm::ShortestUnsignedZero);
    }
    return text;
}

void SortedEventList::linkBefore(MusicEvent* event, MusicEvent* successor) {
    if (successor == nullptr) {
        linkAtTail(event);
        return;
    }
    event->next = successor;
    // Must be read before the successor's back link is overwritten below.
    event->previous = successor->previous;
    if (successor->previous != nullptr) {
        successor->previous->next = event;
    } else {
        _head = event;
    }
    successor->previous = event;
    ++_numNodes;
}

// Overwrites both links, so old values in the event do no harm; on an empty list the event becomes
// head and tail.
void SortedEventList::linkAtTail(MusicEvent* event) {
    event->next = nullptr;
    event->previous = _tail;
    if (_tail != nullptr) {
        _tail->next = event;
    } else {
        _head = event;
    }
    _tail = event;
    ++_numNodes;
}

} // namespace engine
