#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace engine {

/// Raised when bytes are not a RIFF/WAVE file that can be read; what() says what is wrong, in a sentence.
class WaveFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads RIFF/WAVE files held in memory: where their samples are and how they are stored (layout), and
/// their samples as stereo floats (decodeStereo). The one reader of wave files; WaveFile writes them.
class WaveReader {
public:
    static constexpr std::uint16_t FORMAT_PCM = 1;
    static constexpr std::uint16_t FORMAT_FLOAT = 3;

    /// What the format chunk says, and where the data chunk's samples are.
    struct Layout {
        /// FORMAT_PCM, FORMAT_FLOAT, or another format code; for an extensible file, its sub-format's.
        std::uint16_t format = 0;
        std::uint16_t channels = 0;
        std::uint32_t sampleRate = 0;
        std::uint32_t byteRate = 0;
        std::uint16_t blockAlign = 0;
        std::uint16_t bitsPerSample = 0;
        /// Byte offset of the first sample in the file.
        std::size_t dataOffset = 0;
        /// Bytes of samples there are: all the data chunk holds, or, when the file is cut short (Reading
        /// ToTheEnd), what of it the bytes hold.
        std::size_t dataBytes = 0;

        /// Whole frames in dataBytes (0 when the format's frame size is 0).
        std::size_t frames() const;
    };

    /// How a file whose chunks promise more bytes than it holds is read.
    enum class Reading {
        /// Refused: the file is incomplete.
        Complete,
        /// Its data chunk is read as far as the bytes go, as players of cut-short files do.
        ToTheEnd,
    };

    /// The layout of the file in `bytes`. Chunks are walked in order, padded to even sizes; the format chunk
    /// must come before the data chunk. Throws WaveFormatError when the bytes are not RIFF/WAVE, the format
    /// chunk is missing or shorter than 16 bytes, the data comes before the format or is missing, or (with
    /// Reading::Complete) the file is shorter than its RIFF size or a chunk runs past it.
    static Layout layout(const std::uint8_t* bytes, std::size_t size, Reading reading);

    /// The samples of a file of integer PCM (8, 16, 24 or 32 bits) or 32-bit floats, mono or stereo, at the
    /// engine's SAMPLE_RATE, as interleaved left, right floats (mono on both sides; integers scaled so that
    /// full scale is -1). Throws WaveFormatError for anything else, naming what the file holds.
    static std::vector<float> decodeStereo(const std::uint8_t* bytes, const Layout& layout);
};

} // namespace engine
