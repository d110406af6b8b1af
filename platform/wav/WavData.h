#pragma once

#include "engine/util/SampleRate.h"

#include <QByteArray>

#include <cstdint>
#include <stdexcept>

namespace platform {

/// Raised when bytes are not a RIFF/WAVE file this app can use; what() says what is wrong, in a sentence.
class WavFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Where the samples of a RIFF/WAVE file held in memory are. The app makes and reads only 16-bit PCM stereo
/// at 44100 Hz, so parse() accepts exactly that, and checks every size against the bytes really there.
struct WavData {
    static constexpr std::uint32_t SAMPLE_RATE = engine::SAMPLE_RATE;
    static constexpr int CHANNELS = 2;
    static constexpr int BITS_PER_SAMPLE = 16;
    static constexpr int BYTES_PER_FRAME = CHANNELS * BITS_PER_SAMPLE / 8;

    /// Byte offset of the first sample in the file.
    qsizetype dataOffset = 0;
    /// Whole frames in the data chunk.
    qsizetype frames = 0;

    /// Reads the header of `wav`. Throws WavFormatError when it is not a complete 16-bit stereo 44100 Hz
    /// PCM RIFF/WAVE file (a shorter data chunk than its header claims is refused, not cut).
    static WavData parse(const QByteArray& wav);

    /// The little-endian 16-bit sample `index` (counting samples, not frames) of the data chunk.
    static std::int16_t sampleAt(const QByteArray& wav, const WavData& data, qsizetype index) {
        const auto* p = reinterpret_cast<const unsigned char*>(wav.constData() + data.dataOffset + 2 * index);
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
    }
};

} // namespace platform
