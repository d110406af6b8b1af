#pragma once

#include <cstdint>
#include <span>

namespace engine {

/// A decoded sound that voices read from: stereo frames of 32-bit floats, left then right.
class IBufferingSound {
public:
    virtual ~IBufferingSound() = default;

    /// The decoded frames from `firstFrame` on, interleaved left, right, holding at least the frames up to
    /// `endFrame` when the sound is that long; fewer when the sound ends earlier (empty past its end). The
    /// view stays valid until the next call.
    virtual std::span<const float> extractData(std::int32_t firstFrame, std::int32_t endFrame) = 0;

    /// Whether the sound cannot be read now; a voice whose sound is locked ends.
    virtual bool isLocked() const = 0;
};

} // namespace engine
