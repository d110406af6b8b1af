#include "engine/musicprocessor/BufferingSoundWrapped.h"

#include <algorithm>

namespace engine {

std::span<const float> BufferingSoundWrapped::extractData(std::int32_t firstFrame, std::int32_t endFrame) {
    if (_frames.empty() && _hasMoreData) {
        // Only before the first request: a sound that has begun streaming goes on streaming.
        const std::span<const float> whole = _sound->decodedFrames();
        if (!whole.empty()) {
            _frames = whole.first(whole.size() / 2 * 2);
            _dataSizeInSamples = std::int32_t(_frames.size() / 2);
            _hasMoreData = false;
        }
    }
    while (_hasMoreData && _dataSizeInSamples < endFrame) {
        const std::int32_t before = _dataSizeInSamples;
        _data.resize(std::size_t(before) * 2); // drop a half frame a platform might have left
        _sound->decodeFrames(DECODE_FRAMES, _data);
        _frames = _data;
        _dataSizeInSamples = std::int32_t(_data.size() / 2);
        if (_dataSizeInSamples - before < DECODE_FRAMES)
            _hasMoreData = false;
    }
    const std::size_t first = std::size_t(std::clamp(firstFrame, 0, _dataSizeInSamples)) * 2;
    return _frames.subspan(first, std::size_t(_dataSizeInSamples) * 2 - first);
}

} // namespace engine
