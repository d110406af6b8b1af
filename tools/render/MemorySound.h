#pragma once

#include "engine/musicprocessor/IPlatformSound.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tools {

/// A sound already decoded into memory (left, right float pairs at 44100 frames per second), handed out
/// front to back like a platform decoder would.
class MemorySound final : public engine::IPlatformSound {
public:
    explicit MemorySound(std::vector<float> interleaved) : _frames(std::move(interleaved)) {}

    std::size_t decodeFrames(std::size_t maxFrames, std::vector<float>& interleaved) override {
        const std::size_t total = _frames.size() / 2;
        const std::size_t count = std::min(maxFrames, total - _next);
        interleaved.insert(interleaved.end(), _frames.begin() + 2 * _next,
                           _frames.begin() + 2 * (_next + count));
        _next += count;
        return count;
    }

    std::size_t frameCount() const { return _frames.size() / 2; }

private:
    std::vector<float> _frames;
    std::size_t _next = 0;
};

} // namespace tools
