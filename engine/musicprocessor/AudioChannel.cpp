/*
 * Builds a channel's cells in one block and links them in position order.
 */
#include "engine/musicprocessor/AudioChannel.h"

namespace engine {

AudioChannel::AudioChannel(std::uint32_t length, bool circular)
    : _cells(length == 0 ? nullptr : std::make_unique<Sample[]>(length)), _length(length),
      _circular(circular) {
    // Compares `position + 1` because `length - 1` would wrap around at length 0.
    for (std::uint32_t position = 0; position + 1 < length; ++position) {
        _cells[position].next = &_cells[position + 1];
    }
    if (length > 0) {
        _cells[length - 1].next = circular ? &_cells[0] : nullptr;
    }
}

} // namespace engine
