#include "engine/util/WaveFile.h"

#include "engine/musicprocessor/MultiChannelAudioBuffer.h"
#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/Sample.h"

#include <cmath>
#include <string>

namespace engine {
namespace {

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

void appendLe16(std::vector<std::uint8_t>& bytes, std::uint32_t v) {
    bytes.insert(bytes.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
}

void appendText(std::vector<std::uint8_t>& bytes, const char (&text)[5]) {
    bytes.insert(bytes.end(), text, text + 4);
}

} // namespace

WaveFile::WaveFile(std::uint32_t numChannels, std::uint32_t numBits, std::uint32_t sampleRate)
    : _numChannels(numChannels), _numBits(numBits), _sampleRate(sampleRate) {
    if (numChannels == 0)
        throw MusicProcessorError("Trying to create a zero channel wave file.");
    if (numBits != 8 && numBits != 16)
        throw MusicProcessorError("Problematic bitdepth in wave file creation.");
    if (sampleRate != 11025 && sampleRate != 22050 && sampleRate != 44100 && sampleRate != 48000 &&
        sampleRate != 96000)
        throw MusicProcessorError("Problematic samplerate in wave file creation.");
    const std::uint32_t blockAlign = numChannels * numBits / 8;
    _bytes.reserve(HEADER_SIZE);
    appendText(_bytes, "RIFF");
    appendLe32(_bytes, 0); // filled in by getWavefile
    appendText(_bytes, "WAVE");
    appendText(_bytes, "fmt ");
    appendLe32(_bytes, 16);
    appendLe16(_bytes, 1);
    appendLe16(_bytes, numChannels);
    appendLe32(_bytes, sampleRate);
    appendLe32(_bytes, sampleRate * blockAlign);
    appendLe16(_bytes, blockAlign);
    appendLe16(_bytes, numBits);
    appendText(_bytes, "data");
    appendLe32(_bytes, 0); // filled in by getWavefile
}

std::int16_t WaveFile::toSample16(double value) {
    // Within -1..1 this is value x 32767 truncated toward zero; beyond, the clamp gives the end values, and
    // not-a-number gives silence. Written without branches, so whole blocks convert quickly.
    double scaled = value * 32767;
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
    return std::uint8_t(128 + int(value * 127));
}

void WaveFile::reserveFrames(std::size_t frames) {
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
    const std::size_t at = _bytes.size();
    _bytes.resize(at + frames * channels * _numBits / 8);
    std::uint8_t* out = _bytes.data() + at;
    // Channels are contiguous cell arrays, so each is read straight through; the file interleaves them.
    const std::size_t stride = channels * _numBits / 8;
    if (_numBits == 16 && channels == 2) {
        const Sample* left = buffer.channels[0]->getFirst() + startIndex;
        const Sample* right = buffer.channels[1]->getFirst() + startIndex;
        for (std::size_t i = 0; i < frames; ++i, out += 4) {
            const auto l = std::uint16_t(toSample16(left[i].value));
            const auto r = std::uint16_t(toSample16(right[i].value));
            out[0] = std::uint8_t(l);
            out[1] = std::uint8_t(l >> 8);
            out[2] = std::uint8_t(r);
            out[3] = std::uint8_t(r >> 8);
        }
        return *this;
    }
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
    return *this;
}

std::vector<std::uint8_t>& WaveFile::getWavefile() {
    const auto length = std::uint32_t(_bytes.size());
    putLe32(_bytes.data() + 4, length - 8);
    putLe32(_bytes.data() + 40, length - 44);
    return _bytes;
}

} // namespace engine
