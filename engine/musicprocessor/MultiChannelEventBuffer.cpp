/*
 * Manages a row of event list slots, where lists made here are owned and lists set from outside
 * are only pointed to.
 */
#include "engine/musicprocessor/MultiChannelEventBuffer.h"

#include "engine/musicprocessor/MusicProcessorError.h"

namespace engine {

MultiChannelEventBuffer::MultiChannelEventBuffer(std::uint32_t count) : channels(count, nullptr) {}

MultiChannelEventBuffer MultiChannelEventBuffer::createEmpty(std::uint32_t count) {
    return MultiChannelEventBuffer(count);
}

void MultiChannelEventBuffer::addChannel() {
    // Reserving first means the final push cannot throw once the new list is owned.
    channels.reserve(channels.size() + 1);
    _ownedLists.push_back(std::make_unique<SortedEventList>());
    channels.push_back(_ownedLists.back().get());
}

void MultiChannelEventBuffer::setChannel(std::uint32_t index, SortedEventList* list) {
    if (index >= channels.size()) {
        throw MusicProcessorError("Trying to set a nonexisting channel of a buffer.");
    }
    // A displaced list that was made here stays owned, so it is not deleted.
    channels[index] = list;
}

void MultiChannelEventBuffer::clear() {
    // Borrowed lists are cleared too, which other holders of the same list will see; the slots
    // themselves stay.
    for (SortedEventList* list : channels) {
        if (list != nullptr) {
            list->clear();
        }
    }
}

} // namespace engine
