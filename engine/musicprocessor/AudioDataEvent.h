#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

/// A streaming sound output's request for more sound: a byte buffer that the engine fills with stereo
/// frames, each frame the left and then the right value as a 32-bit IEEE float in little-endian byte order
/// (8 bytes per frame).
class AudioDataEvent {
public:
    static constexpr std::size_t BYTES_PER_FRAME = 8;

    /// The bytes written so far; frames are appended at the end.
    std::vector<std::byte> data;

    std::size_t getNumFrames() const { return data.size() / BYTES_PER_FRAME; }

    /// Appends one frame.
    void appendFrame(float left, float right);

    /// The value of channel 0 (left) or 1 (right) of a frame the buffer holds.
    float getValue(std::size_t frame, std::uint32_t channel) const;
};

} // namespace engine
