#include "engine/musicprocessor/processors/Voice.h"

#include "engine/musicprocessor/IBufferingSound.h"
#include "engine/musicprocessor/MultiChannelAudioBuffer.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

Voice& Voice::reset(const MusicEvent& event, double gain, double velocity, IBufferingSound* sound,
                    std::uint32_t leftSlot, std::uint32_t rightSlot) {
    _e.copyContentFrom(event);
    _hasEvent = true;
    _position = 0;
    _sound = sound;
    _volL = _volR = velocity * gain;
    _channelLeftIndex = leftSlot;
    _channelRightIndex = rightSlot;
    _volumeMultiplier = 1;
    return *this;
}

void Voice::kill() {
    _volumeMultiplier = 0.99;
}

void Voice::stop() {
    _hasEvent = false;
    _sound = nullptr;
}

bool Voice::process(std::int32_t startFrame, std::int32_t frameCount, MultiChannelAudioBuffer& output) {
    if (!_sound || _sound->isLocked())
        return true;
    const auto data = _sound->extractData(_position, _position + frameCount);
    const auto available = std::int32_t(data.size() / 2);
    std::int32_t frames = std::min(available, frameCount);

    AudioChannel* left =
        _channelLeftIndex < output.getNumChannels() ? output.channels[_channelLeftIndex] : nullptr;
    AudioChannel* right =
        _channelRightIndex < output.getNumChannels() ? output.channels[_channelRightIndex] : nullptr;
    if (!left || !right)
        return true;
    // Never write past the end of a channel, whatever the caller asked for.
    frames = std::max(0, std::min({frames, std::int32_t(left->getLength()) - startFrame,
                                   std::int32_t(right->getLength()) - startFrame}));

    Sample* l = left->getFirst() + startFrame;
    Sample* r = right->getFirst() + startFrame;
    const float* in = data.data();
    if (_volumeMultiplier == 1) {
        const double gainL = _volL, gainR = _volR;
        std::int32_t i = 0;
#if defined(__SSE2__)
        // A frame's two samples in one register: widened, scaled and added as a pair, the same IEEE steps
        // as the loop below, so the sums are the same. It saves about a seventh of the mixing: the cells'
        // loads and stores, one channel array each, are most of the work.
        const __m128d gains = _mm_set_pd(gainR, gainL);
        // (Both sides in one channel would add as two separate sums: that case takes the plain loop.)
        if (l != r) {
            // The test stays outside the loop: GCC (at -O0 too) refuses the unroll hint on a loop whose
            // condition is more than the count.
#pragma GCC unroll 4
            for (; i < frames; ++i) {
                const __m128 pair = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(in + 2 * i)));
                const __m128d cells = _mm_loadh_pd(_mm_load_sd(&l[i].value), &r[i].value);
                const __m128d sum = _mm_add_pd(cells, _mm_mul_pd(_mm_cvtps_pd(pair), gains));
                _mm_storel_pd(&l[i].value, sum);
                _mm_storeh_pd(&r[i].value, sum);
            }
        }
#endif
        for (; i < frames; ++i) {
            l[i].value += double(in[2 * i]) * gainL;
            r[i].value += double(in[2 * i + 1]) * gainR;
        }
    } else {
        for (std::int32_t i = 0; i < frames; ++i) {
            l[i].value += double(in[2 * i]) * _volL;
            r[i].value += double(in[2 * i + 1]) * _volR;
            _volL *= _volumeMultiplier;
            _volR *= _volumeMultiplier;
        }
    }
    _position += frameCount;

    if (available < frameCount || (_volL < END_GAIN && _volR < END_GAIN)) {
        _hasEvent = false;
        return true;
    }
    return false;
}

} // namespace engine
