#pragma once

#include "engine/musicprocessor/IPlatformSound.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace testsupport {

/// A note for a renderer's synthesizer: a 440 Hz sine at half scale, `frames` frames long, handed out front
/// to back like a platform decoder.
class SineSound final : public engine::IPlatformSound {
public:
    explicit SineSound(std::size_t frames) : _frames(frames) {}

    std::size_t decodeFrames(std::size_t maxFrames, std::vector<float>& interleaved) override {
        std::size_t n = 0;
        for (; n < maxFrames && _next < _frames; ++n, ++_next) {
            const float v = float(0.5 * std::sin(2 * M_PI * 440 * double(_next) / 44100));
            interleaved.push_back(v);
            interleaved.push_back(v);
        }
        return n;
    }

private:
    std::size_t _frames;
    std::size_t _next = 0;
};

} // namespace testsupport
