#pragma once

#include "engine/musicprocessor/Sample.h"

#include <cstdint>
#include <memory>

namespace engine {

/// A channel: a fixed-length, contiguous array of `Sample` cells in which each cell's `next` is the cell at
/// the following position. The last cell's `next` is nullptr, or the first cell for a circular channel.
/// Cells never move, so pointers to them stay valid for the channel's lifetime.
class AudioChannel {
public:
    /// `length` cells, all 0.
    explicit AudioChannel(std::uint32_t length, bool circular = false);

    AudioChannel(const AudioChannel&) = delete;
    AudioChannel& operator=(const AudioChannel&) = delete;

    std::uint32_t getLength() const { return _length; }
    bool isCircular() const { return _circular; }

    /// The cell at position 0, or nullptr for a channel of length 0.
    Sample* getFirst() const { return _length == 0 ? nullptr : _cells.get(); }

    /// The cell at that position, or nullptr when the position is not below the length.
    Sample* getCell(std::uint32_t position) const {
        return position < _length ? _cells.get() + position : nullptr;
    }

    /// The cell at a position the caller knows to be below the length.
    Sample& operator[](std::uint32_t position) const { return _cells[position]; }

private:
    std::unique_ptr<Sample[]> _cells;
    std::uint32_t _length;
    bool _circular;
};

} // namespace engine
