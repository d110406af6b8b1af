#include "engine/util/WaveFile.h"

#include "engine/musicprocessor/MultiChannelAudioBuffer.h"
#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/Sample.h"

#include <algorithm>
#include <cmath>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace engine {
namespace {

// Stores the low byte first whatever the byte order of the machine; `at` must have room for four
// bytes.
void putLe32(std::uint8_t* at, std::uint32_t v) {
    at[0] = std::uint8_t(v);
    at[1] = std::uint8_t(v >> 8);
    at[2] = std::uint8_t(v >> 16);
    at[3] = std::uint8_t(v >> 24);
}

void appendLe32(std::vector<std::uint8_t>& bytes, std::uint32_t v) {
    bytes.insert(bytes.end(),
                 {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
}

// Keeps only the low 16 bits of v, so a value has to be below 65536 to be stored whole.
void appendLe16(std::vector<std::uint8_t>& bytes, std::uint32_t v) {
    bytes.insert(bytes.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
}

// The application's format, 16-bit stereo, a block at a time. GCC does not vectorise the clamp of
// WaveFile::toSample16 (it keeps the IEEE selects as masks and blends, slower than the scalar loop), so
// on x86 the same steps are spelled out for SSE2, and in WebAssembly for its 128-bit SIMD: multiply,
// not-a-number to 0, clamp, truncate, pack. Each step is the exact IEEE operation of the scalar form, so the
// bytes are the same.
void convertStereo16(const Sample* left, const Sample* right, std::size_t frames, std::uint8_t* out) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128d scale = _mm_set1_pd(32767.0);
    const __m128d low = _mm_set1_pd(-32767.0);
    const __m128d high = _mm_set1_pd(32767.0);
    // Converts one frame: left and right are loaded side by side into one register, so the result
    // is already in the order the file wants.
    auto frameOf = [&](std::size_t at) {
        __m128d v =
            _mm_mul_pd(_mm_unpacklo_pd(_mm_load_sd(&left[at].value), _mm_load_sd(&right[at].value)), scale);
        // The comparison gives all ones where v equals itself and all zeros for not-a-number, so
        // the AND turns not-a-number into 0. It has to come before the clamp: _mm_max_pd returns
        // its second operand for not-a-number, which would give -32767 instead of silence.
        v = _mm_and_pd(v, _mm_cmpord_pd(v, v));
        return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(v, low), high)); // left, right in the low half
    };
    // Four stereo frames are eight 16-bit samples, exactly one 16-byte register. With 10 frames
    // this loop converts 8 and leaves i at 8 for the scalar loop below.
    for (; i + 4 <= frames; i += 4) {
        // Joins the low halves of two frames into left, right, left, right as 32-bit integers.
        const __m128i first = _mm_unpacklo_epi64(frameOf(i), frameOf(i + 1));
        const __m128i second = _mm_unpacklo_epi64(frameOf(i + 2), frameOf(i + 3));
        // The pack saturates, but the clamp has already brought the values within 16 bits. A frame
        // takes 4 bytes, hence 4 * i, and the store is the unaligned one because `out` may start
        // at any byte.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packs_epi32(first, second));
    }
#elif defined(__wasm_simd128__)
    const v128_t scale = wasm_f64x2_splat(32767.0);
    const v128_t low = wasm_f64x2_splat(-32767.0);
    const v128_t high = wasm_f64x2_splat(32767.0);
    auto frameOf = [&](std::size_t at) {
        v128_t v = wasm_f64x2_mul(wasm_f64x2_make(left[at].value, right[at].value), scale);
        // Not-a-number is unequal to itself, so its mask is zero and the value becomes 0.
        v = wasm_v128_and(v, wasm_f64x2_eq(v, v));
        // pmax(low, v) is v < low ? low : v, pmin(high, v) is high < v ? high : v: the scalar clamp.
        return wasm_i32x4_trunc_sat_f64x2_zero(wasm_f64x2_pmin(high, wasm_f64x2_pmax(low, v)));
    };
    for (; i + 4 <= frames; i += 4) {
        // Lanes 0 and 1 come from the first frame, 4 and 5 from the second; the zeroed upper lanes
        // of both are left out.
        const v128_t first = wasm_i32x4_shuffle(frameOf(i), frameOf(i + 1), 0, 1, 4, 5);
        const v128_t second = wasm_i32x4_shuffle(frameOf(i + 2), frameOf(i + 3), 0, 1, 4, 5);
        wasm_v128_store(out + 4 * i, wasm_i16x8_narrow_i32x4(first, second));
    }
#endif
    // Converts the up to three frames left over by the SIMD loop, or all of them when neither SIMD
    // branch is compiled in.
    for (; i < frames; ++i) {
        // Going through an unsigned type keeps the two's complement bits for the byte split:
        // -32767 becomes 0x8001 and is stored as 01 80.
        const auto l = std::uint16_t(WaveFile::toSample16(left[i].value));
        const auto r = std::uint16_t(WaveFile::toSample16(right[i].value));
        out[4 * i] = std::uint8_t(l);
        out[4 * i + 1] = std::uint8_t(l >> 8);
        out[4 * i + 2] = std::uint8_t(r);
        out[4 * i + 3] = std::uint8_t(r >> 8);
    }
}

// The array type accepts four-character literals with their terminator, and the terminator is not
// copied.
void appendText(std::vector<std::uint8_t>& bytes, const char (&text)[5]) {
    bytes.insert(bytes.end(), text, text + 4);
}

constexpr const char* DATA_TOO_LONG = "Trying to write more sample data than a wave file can hold (4 GiB).";

} // namespace

void WaveFile::requireHeaderHolds(std::uint32_t numChannels, std::uint32_t numBits,
                                  std::uint32_t sampleRate) {
    // The channel count and a frame's bytes are 16-bit fields, the bytes per second a 32-bit one.
    const std::uint64_t blockAlign = std::uint64_t(numChannels) * numBits / 8;
    if (numChannels > 0xFFFF || blockAlign > 0xFFFF || blockAlign * sampleRate > 0xFFFFFFFF)
        throw MusicProcessorError("Trying to create a wave file of " + std::to_string(numChannels) +
                                  " channels at " + std::to_string(numBits) + " bits and " +
                                  std::to_string(sampleRate) + " Hz, more than its header can hold.");
}

namespace {} // namespace

WaveFile::WaveFile(std::uint32_t numChannels, std::uint32_t numBits, std::uint32_t sampleRate)
    : _numChannels(numChannels), _numBits(numBits), _sampleRate(sampleRate) {
    if (numChannels == 0)
        throw MusicProcessorError("Trying to create a zero channel wave file.");
    if (numBits != 8 && numBits != 16)
        throw MusicProcessorError("Problematic bitdepth in wave file creation.");
    if (sampleRate != 11025 && sampleRate != 22050 && sampleRate != 44100 && sampleRate != 48000 &&
        sampleRate != 96000)
        throw MusicProcessorError("Problematic samplerate in wave file creation.");
    const auto head = header(1, numChannels, numBits, sampleRate, 0); // sizes filled in by finish
    _bytes.assign(head.begin(), head.end());
    // Starts at 44, the header, so that size() and finish() count from the start of the file.
    _length = _bytes.size();
}

WaveFile::WaveFile(std::uint32_t numChannels, std::uint32_t numBits, std::uint32_t sampleRate, WaveSink& sink)
    : WaveFile(numChannels, numBits, sampleRate) {
    // The delegated constructor has checked the format and built the header in _bytes. After the
    // sink takes it the buffer is emptied, but _length stays 44 because it counts what the file
    // holds, not what is in memory.
    sink.append(_bytes.data(), _bytes.size());
    _bytes.clear();
    _sink = &sink;
}

std::array<std::uint8_t, 44> WaveFile::header(std::uint16_t format, std::uint32_t numChannels,
                                              std::uint32_t numBits, std::uint32_t sampleRate,
                                              std::uint32_t dataBytes) {
    requireHeaderHolds(numChannels, numBits, sampleRate);
    if (dataBytes > MAX_DATA_BYTES)
        throw MusicProcessorError(DATA_TOO_LONG);
    const std::uint32_t blockAlign = numChannels * numBits / 8;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(HEADER_SIZE);
    appendText(bytes, "RIFF");
    appendLe32(bytes, 36 + dataBytes);
    appendText(bytes, "WAVE");
    appendText(bytes, "fmt ");
    appendLe32(bytes, 16);
    appendLe16(bytes, format);
    appendLe16(bytes, numChannels);
    appendLe32(bytes, sampleRate);
    appendLe32(bytes, sampleRate * blockAlign);
    appendLe16(bytes, blockAlign);
    appendLe16(bytes, numBits);
    appendText(bytes, "data");
    appendLe32(bytes, dataBytes);
    std::array<std::uint8_t, 44> head{};
    std::copy(bytes.begin(), bytes.end(), head.begin());
    return head;
}

std::int16_t WaveFile::toSample16(double value) {
    // Within -1..1 this is value x 32767 truncated toward zero; beyond, the clamp gives the end values, and
    // not-a-number gives silence. Written without branches, so whole blocks convert quickly.
    double scaled = value * 32767;
    // Comparisons with not-a-number are false, so it passes through both clamps and is replaced in
    // the last step, before the cast, which would be undefined for it. For ordinary values, 0.5
    // scales to 16383.5 and gives 16383, and -0.5 gives -16383.
    scaled = scaled < -32767.0 ? -32767.0 : scaled;
    scaled = scaled > 32767.0 ? 32767.0 : scaled;
    return std::int16_t(scaled == scaled ? scaled : 0.0);
}

std::uint8_t WaveFile::toSample8(double value) {
    if (std::isnan(value))
        return 0;
    if (value < -1)
        return 0;
    if (value > 1)
        return 255;
    // 8-bit wave samples are unsigned with their middle at 128, so 0 gives 128, 1 gives 255 and -1
    // gives 1. The cast truncates toward zero: 0.5 scales to 63.5 and gives 191.
    return std::uint8_t(128 + int(value * 127));
}

void WaveFile::reserveFrames(std::size_t frames) {
    if (!_sink) // a streamed file holds one block at a time
        _bytes.reserve(_bytes.size() + frames * _numChannels * _numBits / 8);
}

WaveFile& WaveFile::write(const MultiChannelAudioBuffer& buffer, std::int32_t startIndex,
                          std::int32_t endIndex) {
    const std::uint32_t channels = buffer.getNumChannels();
    if (channels != _numChannels)
        throw MusicProcessorError("Trying to write " + std::to_string(channels) +
                                  " channel(s) into a wave file created with " +
                                  std::to_string(_numChannels) + " channel(s)");
    if (startIndex < 0 || endIndex < -1)
        throw MusicProcessorError("Illegal startIndex or endIndex");
    for (std::uint32_t c = 0; c < channels; ++c)
        if (!buffer.channels[c])
            throw MusicProcessorError("Trying to write an absent channel into a wave file");
    if (endIndex == -1)
        endIndex = std::int32_t(buffer.channels[0]->getLength());
    for (std::uint32_t c = 0; c < channels; ++c)
        if (std::size_t(endIndex) > buffer.channels[c]->getLength())
            throw MusicProcessorError("Illegal startIndex or endIndex");
    if (startIndex >= endIndex)
        return *this;

    const std::size_t frames = std::size_t(endIndex - startIndex);
    // In 64 bits: with many channels, or in WebAssembly's 32-bit size_t, the product could wrap.
    const std::uint64_t bytes = std::uint64_t(frames) * channels * _numBits / 8;
    if (std::uint64_t(_length) - HEADER_SIZE + bytes > MAX_DATA_BYTES)
        throw MusicProcessorError(DATA_TOO_LONG);
    const auto count = std::size_t(bytes);
    if (_sink)
        _bytes.clear();
    const std::size_t at = _bytes.size();
    _bytes.resize(at + count);
    convert(buffer, std::size_t(startIndex), frames, _bytes.data() + at);
    if (_sink) {
        try {
            _sink->append(_bytes.data(), count);
        } catch (...) {
            _bytes.clear();
            throw;
        }
    }
    _length += count;
    return *this;
}

// Expects ranges already checked by write() and room at `out` for `frames` whole frames.
void WaveFile::convert(const MultiChannelAudioBuffer& buffer, std::size_t startIndex, std::size_t frames,
                       std::uint8_t* out) const {
    // Channels are contiguous cell arrays, so each is read straight through; the file interleaves them.
    const std::uint32_t channels = _numChannels;
    const std::size_t stride = channels * _numBits / 8;
    if (_numBits == 16 && channels == 2) {
        convertStereo16(buffer.channels[0]->getFirst() + startIndex,
                        buffer.channels[1]->getFirst() + startIndex, frames, out);
        return;
    }
    // One pass per channel: it starts at the channel's place within the first frame and steps a
    // whole frame at a time. With 3 channels of 16 bits, channel 1 starts at byte 2 and advances
    // by 6.
    for (std::uint32_t c = 0; c < channels; ++c) {
        const Sample* cell = buffer.channels[c]->getFirst() + startIndex;
        std::uint8_t* o = out + c * _numBits / 8;
        if (_numBits == 16) {
            for (std::size_t i = 0; i < frames; ++i, o += stride) {
                const auto s = std::uint16_t(toSample16(cell[i].value));
                o[0] = std::uint8_t(s);
                o[1] = std::uint8_t(s >> 8);
            }
        } else {
            for (std::size_t i = 0; i < frames; ++i, o += stride)
                o[0] = toSample8(cell[i].value);
        }
    }
}

void WaveFile::finish() {
    // write() keeps the data within MAX_DATA_BYTES, so both sizes fit their 32-bit fields.
    const auto length = std::uint32_t(_length);
    if (_sink) {
        std::uint8_t riffSize[4], dataSize[4];
        // For 1000 bytes of samples the length is 1044, giving a RIFF size of 1036 and a data size
        // of 1000. The fields sit at offsets 4 and 40, right after the "RIFF" and "data" tags.
        putLe32(riffSize, length - 8);
        putLe32(dataSize, length - 44);
        _sink->overwrite(4, riffSize, 4);
        _sink->overwrite(40, dataSize, 4);
        return;
    }
    putLe32(_bytes.data() + 4, length - 8);
    putLe32(_bytes.data() + 40, length - 44);
}

std::vector<std::uint8_t>& WaveFile::getWavefile() {
    if (_sink)
        throw MusicProcessorError("A wave file streamed into a sink holds no bytes to take");
    // Runs on every call, so the sizes also cover blocks written since the last one. The caller
    // gets the live buffer, not a copy.
    finish();
    return _bytes;
}

} // namespace engine
