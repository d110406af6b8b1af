#pragma once

#include <cstddef>

namespace platform {

/// A peak limiter for the live mix, so that many notes at once bend into full scale instead of clipping.
/// Below THRESHOLD (-3 dBFS) it changes nothing, bit for bit, once earlier peaks have died away. Above it,
/// a stereo-linked envelope (instant attack, RELEASE_MS release) sets one gain for both sides that maps
/// the envelope onto a soft knee approaching, never reaching, full scale. There is no look-ahead, so it
/// adds no delay to a touch. Audio thread only: no locks, no allocation.
class Limiter {
public:
    static constexpr float THRESHOLD = 0.70794578f; // -3 dBFS
    static constexpr double RELEASE_MS = 80;

    Limiter() noexcept;

    /// Limits `frames` interleaved stereo frames in place.
    void process(float* interleaved, std::size_t frames) noexcept;

private:
    float _envelope = 0;
    float _releasePerFrame;
};

} // namespace platform
