#pragma once

#include "engine/musicprocessor/IBufferingSound.h"
#include "engine/musicprocessor/IPlatformSound.h"

#include <cstdint>
#include <vector>

namespace engine {

/// Decodes a platform sound on demand, DECODE_FRAMES frames at a time, and keeps every frame it decoded
/// for as long as it lives, so all voices playing the sound share one copy and each frame is decoded once.
/// It must be the only reader of its platform sound. A sound that is already decoded whole
/// (IPlatformSound::decodedFrames) is read in place: no copy, no decoding.
class BufferingSoundWrapped final : public IBufferingSound {
public:
    static constexpr std::int32_t DECODE_FRAMES = 4096;

    /// Borrows `sound`, which must outlive the wrapper.
    explicit BufferingSoundWrapped(IPlatformSound& sound) : _sound(&sound) {}

    std::span<const float> extractData(std::int32_t firstFrame, std::int32_t endFrame) override;
    /// Always false: a decoded sound can always be read.
    bool isLocked() const override { return false; }

    /// Frames decoded so far.
    std::int32_t decodedFrames() const { return _dataSizeInSamples; }
    /// Whether the platform may still deliver frames (false once a request came back short).
    bool hasMoreData() const { return _hasMoreData; }

private:
    std::int32_t _dataSizeInSamples = 0;
    std::vector<float> _data;       // left, right pairs, when this wrapper decodes them itself
    std::span<const float> _frames; // what extractData hands out: _data, or the sound's own decoded frames
    bool _hasMoreData = true;
    IPlatformSound* _sound;
};

} // namespace engine
