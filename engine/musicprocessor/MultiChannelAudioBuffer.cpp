/*
 * Makes the channels behind a buffer's slots and runs the per-sample arithmetic over them.
 * Ownership and slots are kept in two vectors: one holds the channels made here, the other the
 * plain pointers that all operations go through, so made and borrowed channels are treated alike.
 * The operations change cells in place, and those that return the buffer can be chained. Output
 * ends in `clipAndWriteToAudioDataEvent`, which limits the values and turns them into bytes.
 */
#include "engine/musicprocessor/MultiChannelAudioBuffer.h"

#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/util/FloatBits.h"

#include <algorithm>
#include <cstdint>

namespace engine {

MultiChannelAudioBuffer::MultiChannelAudioBuffer(std::uint32_t length, std::uint32_t channelCount,
                                                 bool circular) {
    init(length, channelCount, circular);
}

MultiChannelAudioBuffer& MultiChannelAudioBuffer::init(std::uint32_t length, std::uint32_t channelCount,
                                                       bool circular) {
    return initVariable(std::vector<std::uint32_t>(channelCount, length), circular);
}

MultiChannelAudioBuffer& MultiChannelAudioBuffer::initVariable(const std::vector<std::uint32_t>& lengths,
                                                               bool circular) {
    // Both vectors are built aside first: if an allocation throws, the buffer still has its old
    // slots and channels.
    std::vector<std::unique_ptr<AudioChannel>> made;
    made.reserve(lengths.size());
    std::vector<AudioChannel*> slots;
    slots.reserve(lengths.size());
    for (std::uint32_t length : lengths) {
        made.push_back(std::make_unique<AudioChannel>(length, circular));
        slots.push_back(made.back().get());
    }
    // This assignment deletes the channels made earlier, so the old slots dangle until the next
    // line replaces them; nothing may read `channels` in between.
    _ownedChannels = std::move(made);
    channels = std::move(slots);
    return *this;
}

MultiChannelAudioBuffer MultiChannelAudioBuffer::createEmpty(std::uint32_t count) {
    MultiChannelAudioBuffer buffer;
    buffer.channels.assign(count, nullptr);
    return buffer;
}

Sample* MultiChannelAudioBuffer::getSample(std::uint32_t channelIndex, std::uint32_t position) const {
    const AudioChannel* channel = shortcut(channelIndex);
    return channel == nullptr ? nullptr : channel->getCell(position);
}

void MultiChannelAudioBuffer::addChannel(std::uint32_t length, bool circular) {
    // Room for the slot is reserved before the channel is made, so the last push cannot throw and
    // leave an owned channel without a slot.
    channels.reserve(channels.size() + 1);
    _ownedChannels.push_back(std::make_unique<AudioChannel>(length, circular));
    channels.push_back(_ownedChannels.back().get());
}

void MultiChannelAudioBuffer::setChannel(std::uint32_t index, AudioChannel* channel) {
    if (index >= channels.size()) {
        throw MusicProcessorError("Trying to set a nonexisting channel of a buffer.");
    }
    // Only the slot changes. A channel this buffer made stays owned after being displaced, so
    // pointers to it held elsewhere remain valid.
    channels[index] = channel;
}

MultiChannelAudioBuffer& MultiChannelAudioBuffer::clear() {
    for (const AudioChannel* channel : channels) {
        if (channel == nullptr) {
            continue;
        }
        Sample* cell = channel->getFirst();
        // Counts cells instead of waiting for nullptr, which a circular channel never reaches.
        // With length 0 the first cell is nullptr and the loop body does not run.
        for (std::uint32_t i = channel->getLength(); i > 0; --i) {
            cell->value = 0;
            cell = cell->next;
        }
    }
    return *this;
}

// Goes through all slots before `multiplyAdd` writes a cell, which is what keeps a refused add
// from changing anything. Surplus slots and cells in the other buffer are ignored: 2 channels of
// 64 cells accept 3 channels of 128. A slot absent here accepts anything opposite it.
void MultiChannelAudioBuffer::checkAddable(const MultiChannelAudioBuffer& other) const {
    bool addable = other.channels.size() >= channels.size();
    for (std::size_t k = 0; addable && k < channels.size(); ++k) {
        if (channels[k] != nullptr) {
            addable =
                other.channels[k] != nullptr && other.channels[k]->getLength() >= channels[k]->getLength();
        }
    }
    if (!addable) {
        throw MusicProcessorError("Trying to add a buffer with fewer or shorter channels.");
    }
}

// A sample times 1.0 is that sample exactly, so adding is the factor-1 case of multiplyAdd.
MultiChannelAudioBuffer& MultiChannelAudioBuffer::add(const MultiChannelAudioBuffer& other) {
    return multiplyAdd(other, 1.0);
}

MultiChannelAudioBuffer& MultiChannelAudioBuffer::multiplyAdd(const MultiChannelAudioBuffer& other,
                                                              double factor) {
    checkAddable(other);
    for (std::size_t k = 0; k < channels.size(); ++k) {
        if (channels[k] == nullptr) {
            continue;
        }
        Sample* cell = channels[k]->getFirst();
        const Sample* from = other.channels[k]->getFirst();
        for (std::uint32_t i = channels[k]->getLength(); i > 0; --i) {
            // When both buffers share a channel, `from` and `cell` are the same cell, read before
            // it is written: 0.5 with factor 1 becomes 1.0.
            cell->value += from->value * factor;
            cell = cell->next;
            from = from->next;
        }
    }
    return *this;
}

MultiChannelAudioBuffer& MultiChannelAudioBuffer::clip(double low, double high) {
    for (const AudioChannel* channel : channels) {
        if (channel == nullptr) {
            continue;
        }
        Sample* cell = channel->getFirst();
        for (std::uint32_t i = channel->getLength(); i > 0; --i) {
            if (cell->value < low) {
                cell->value = low;
            } else if (cell->value > high) {
                cell->value = high;
            }
            cell = cell->next;
        }
    }
    return *this;
}

MultiChannelAudioBuffer& MultiChannelAudioBuffer::scale(double factor) {
    for (const AudioChannel* channel : channels) {
        if (channel == nullptr) {
            continue;
        }
        Sample* cell = channel->getFirst();
        for (std::uint32_t i = channel->getLength(); i > 0; --i) {
            cell->value *= factor;
            cell = cell->next;
        }
    }
    return *this;
}

void MultiChannelAudioBuffer::clipAndWriteToAudioDataEvent(AudioDataEvent& request) {
    if (channels.size() != 2) {
        throw MusicProcessorError("Buffers written to audio data events should always have 2 channels.");
    }
    // Clipping comes before the check for absent channels, so with one slot absent the other
    // channel is still clipped although no frame is appended.
    clip();
    const AudioChannel* left = channels[0];
    const AudioChannel* right = channels[1];
    if (left == nullptr || right == nullptr) {
        return;
    }
    // Channels of 128 and 100 cells give 100 frames; the longer one's remaining cells are clipped
    // but not written.
    const std::uint32_t frames = std::min(left->getLength(), right->getLength());
    std::size_t offset = request.data.size();
    // Grows the request once for all frames, 800 bytes for 100 of them, keeping what it already
    // holds. The write pointer is taken only afterwards, because resizing may move the bytes.
    request.data.resize(offset + std::size_t{frames} * AudioDataEvent::BYTES_PER_FRAME);
    std::byte* out = request.data.data() + offset;
    // Writes the same byte order as `AudioDataEvent::appendFrame` and moves `out` on by 4, so the
    // calls must alternate left and right.
    auto put = [&out](double value) {
        const auto bits = floatToBits(static_cast<float>(value));
        out[0] = static_cast<std::byte>(bits & 0xFFu);
        out[1] = static_cast<std::byte>((bits >> 8) & 0xFFu);
        out[2] = static_cast<std::byte>((bits >> 16) & 0xFFu);
        out[3] = static_cast<std::byte>(bits >> 24);
        out += 4;
    };
    const Sample* l = left->getFirst();
    const Sample* r = right->getFirst();
    for (std::uint32_t i = frames; i > 0; --i) {
        put(l->value);
        put(r->value);
        l = l->next;
        r = r->next;
    }
}

} // namespace engine
