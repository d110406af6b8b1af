#pragma once

#include "engine/util/SampleRate.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace platform {

/// Decoded sound, ready to play: interleaved left/right 32-bit float frames at 44100 frames per second.
/// Made once and never changed afterwards, so any number of playbacks can read it at the same time.
struct PcmBuffer {
    static constexpr int SAMPLE_RATE = engine::SAMPLE_RATE;
    static constexpr int CHANNELS = 2;

    std::vector<float> interleaved;

    std::size_t frames() const noexcept { return interleaved.size() / CHANNELS; }
    double durationMs() const noexcept { return 1000.0 * static_cast<double>(frames()) / SAMPLE_RATE; }
};

/// A playable sound is shared by whoever holds it (a catalogue entry, a player) and by its playbacks.
using SharedPcm = std::shared_ptr<const PcmBuffer>;

} // namespace platform
