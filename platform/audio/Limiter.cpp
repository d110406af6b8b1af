#include "platform/audio/Limiter.h"

#include "platform/audio/PcmBuffer.h"

#include <algorithm>
#include <cmath>

namespace platform {

Limiter::Limiter() noexcept
    : _releasePerFrame(static_cast<float>(std::exp(-1000.0 / (RELEASE_MS * PcmBuffer::SAMPLE_RATE)))) {}

void Limiter::process(float* interleaved, std::size_t frames) noexcept {
    constexpr float HEADROOM = 1.0f - THRESHOLD;
    float envelope = _envelope;
    for (std::size_t i = 0; i < frames; ++i) {
        float* frame = interleaved + i * PcmBuffer::CHANNELS;
        const float peak = std::max(std::abs(frame[0]), std::abs(frame[1]));
        envelope = std::max(peak, envelope * _releasePerFrame);
        if (envelope <= THRESHOLD)
            continue;
        // Slope 1 at the threshold, so the knee has no corner; |out| <= limited(envelope) < 1.
        const float limited = THRESHOLD + HEADROOM * std::tanh((envelope - THRESHOLD) / HEADROOM);
        const float gain = limited / envelope;
        frame[0] *= gain;
        frame[1] *= gain;
    }
    // A long silence would otherwise decay into denormal numbers, which are slow.
    _envelope = envelope < 1e-6f ? 0.0f : envelope;
}

} // namespace platform
