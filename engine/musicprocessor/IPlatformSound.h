#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace engine {

/// A recorded sound that the platform decodes on request, front to back, as stereo frames at 44100 frames
/// per second. The engine draws every frame of a sound through exactly one reader (BufferingSoundWrapped);
/// the sound itself belongs to whoever made it.
class IPlatformSound {
public:
    virtual ~IPlatformSound() = default;

    /// Decodes up to maxFrames more frames, continuing right after the frames the previous call delivered
    /// (the first call starts at the sound's first frame), and appends them to `interleaved` as left, right
    /// 32-bit float pairs. Returns how many frames were appended: fewer than maxFrames, zero included, means
    /// the sound has ended (a decoding failure ends the sound where the failure is).
    virtual std::size_t decodeFrames(std::size_t maxFrames, std::vector<float>& interleaved) = 0;

    /// The whole sound, left, right pairs, when it is already decoded in memory and stays there unchanged
    /// while this sound lives; empty for a sound decoded only on request. A reader given frames here reads
    /// them in place, so live playback and the sample player can share one decoded copy.
    virtual std::span<const float> decodedFrames() { return {}; }
};

} // namespace engine
