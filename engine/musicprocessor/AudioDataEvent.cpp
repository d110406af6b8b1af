/*
 * Converts stereo frames to and from little-endian bytes by shifting, so the host's own byte order
 * does not matter.
 */
#include "engine/musicprocessor/AudioDataEvent.h"

#include "engine/util/FloatBits.h"

namespace engine {

namespace {

void appendLittleEndian(std::vector<std::byte>& bytes, float value) {
    const auto bits = floatToBits(value);
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<std::byte>((bits >> shift) & 0xFFu));
    }
}

} // namespace

void AudioDataEvent::appendFrame(float left, float right) {
    appendLittleEndian(data, left);
    appendLittleEndian(data, right);
}

float AudioDataEvent::getValue(std::size_t frame, std::uint32_t channel) const {
    // Frame 2, channel 1 starts at byte 2 * 8 + 1 * 4 = 20.
    const std::size_t offset = frame * BYTES_PER_FRAME + channel * 4;
    std::uint32_t bits = 0;
    // Reads the highest byte first, since each step shifts the earlier ones up; `at` throws
    // std::out_of_range beyond the buffer.
    for (int byte = 3; byte >= 0; --byte) {
        bits = (bits << 8) | std::to_integer<std::uint32_t>(data.at(offset + static_cast<std::size_t>(byte)));
    }
    return floatFromBits(bits);
}

} // namespace engine
