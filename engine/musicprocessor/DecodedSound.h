#pragma once

#include "engine/musicprocessor/IPlatformSound.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace engine {

/// A sound held whole in memory, decoded already (left, right float pairs at 44100 frames per second).
/// The sample player reads it in place; decodeFrames hands it out front to back for any other reader.
class DecodedSound final : public IPlatformSound {
public:
    explicit DecodedSound(std::vector<float> interleaved) : _frames(std::move(interleaved)) {
        _frames.resize(_frames.size() / 2 * 2); // whole frames only
    }

    std::size_t decodeFrames(std::size_t maxFrames, std::vector<float>& interleaved) override {
        const std::size_t count = std::min(maxFrames, frameCount() - _next);
        interleaved.insert(interleaved.end(), _frames.begin() + std::ptrdiff_t(2 * _next),
                           _frames.begin() + std::ptrdiff_t(2 * (_next + count)));
        _next += count;
        return count;
    }

    std::span<const float> decodedFrames() override { return _frames; }

    std::size_t frameCount() const { return _frames.size() / 2; }

private:
    std::vector<float> _frames;
    std::size_t _next = 0;
};

} // namespace engine
