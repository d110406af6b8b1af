#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class MultiChannelAudioBuffer;

/// Where a wave file puts its bytes when it streams them instead of holding them: the header first, then
/// each written block as it is converted, and at the end the header's two size fields over their
/// placeholders. A sink reports a failure by throwing; the wave file passes it on.
class WaveSink {
public:
    virtual ~WaveSink() = default;
    /// Appends `count` bytes after everything appended so far.
    virtual void append(const std::uint8_t* bytes, std::size_t count) = 0;
    /// Writes `count` bytes over those at `offset`, which were appended earlier.
    virtual void overwrite(std::size_t offset, const std::uint8_t* bytes, std::size_t count) = 0;
};

/// An uncompressed RIFF/WAVE file: 8-bit or 16-bit integer PCM, any number of channels, at 11025, 22050,
/// 44100, 48000 or 96000 frames per second. Blocks are appended with write(). Built in memory, the two
/// size fields of the header are filled in each time the bytes are taken with getWavefile(); streamed
/// into a sink, the file holds no more than one block at a time and finish() fills the sizes in.
class WaveFile {
public:
    /// A file built in memory. Throws MusicProcessorError for 0 channels, a bit depth other than 8 or 16,
    /// another sample rate, or more channels than the header's fields can hold at that depth and rate
    /// (65,535 at most, fewer where the bytes per second would pass 32 bits).
    WaveFile(std::uint32_t numChannels, std::uint32_t numBits, std::uint32_t sampleRate);
    /// A file streamed into `sink` (borrowed; it must outlive this file), which receives the header now.
    WaveFile(std::uint32_t numChannels, std::uint32_t numBits, std::uint32_t sampleRate, WaveSink& sink);

    /// Appends the frames from startIndex up to, not including, endIndex (-1: the length of channel 0).
    /// Values beyond -1 and 1 are clipped, not-a-number writes silence, and 16-bit samples never reach
    /// -32768. Throws MusicProcessorError, appending nothing, when the buffer's channel count differs from
    /// the file's, an index is out of range, a channel is absent or shorter than endIndex, or the sample
    /// data would pass MAX_DATA_BYTES, which the header's 32-bit sizes cannot state.
    WaveFile& write(const MultiChannelAudioBuffer& buffer, std::int32_t startIndex = 0,
                    std::int32_t endIndex = -1);

    /// Reserves room for `frames` more frames, so that writing them allocates nothing.
    void reserveFrames(std::size_t frames);

    /// The file itself, its sizes filled in. Later writes go on appending to the same bytes. Throws
    /// MusicProcessorError for a file streamed into a sink, which holds no bytes to give.
    std::vector<std::uint8_t>& getWavefile();

    /// Fills in the two size fields for the length written so far: in the bytes held, or over the header
    /// in the sink. Later writes go on appending; a later finish() fills the sizes in again.
    void finish();

    /// The file's length in bytes so far, header included.
    std::size_t size() const { return _length; }

    std::uint32_t getNumChannels() const { return _numChannels; }
    std::uint32_t getNumBits() const { return _numBits; }
    std::uint32_t getSampleRate() const { return _sampleRate; }

    /// The 44 bytes of a canonical RIFF/WAVE header (a 16-byte format chunk, then the data chunk's head)
    /// for `dataBytes` bytes of samples: `format` 1 for integer PCM, 3 for 32-bit floats. Every wave file
    /// the app and its tools write starts with it. Throws MusicProcessorError for a channel count, depth
    /// and rate its fields cannot hold, or more than MAX_DATA_BYTES.
    static std::array<std::uint8_t, 44> header(std::uint16_t format, std::uint32_t numChannels,
                                               std::uint32_t numBits, std::uint32_t sampleRate,
                                               std::uint32_t dataBytes);

    /// One sample value as the file stores it, at 16 and at 8 bits.
    static std::int16_t toSample16(double value);
    static std::uint8_t toSample8(double value);

    static constexpr std::size_t HEADER_SIZE = 44;
    /// The most bytes of sample data a file holds: its RIFF size (the data and 36 bytes of header) is a
    /// 32-bit field.
    static constexpr std::uint64_t MAX_DATA_BYTES = 0xFFFFFFFFu - 36;

private:
    static void requireHeaderHolds(std::uint32_t numChannels, std::uint32_t numBits,
                                   std::uint32_t sampleRate);
    void convert(const MultiChannelAudioBuffer& buffer, std::size_t startIndex, std::size_t frames,
                 std::uint8_t* out) const;

    std::uint32_t _numChannels;
    std::uint32_t _numBits;
    std::uint32_t _sampleRate;
    // The whole file when it is built in memory; with a sink, the block being converted.
    std::vector<std::uint8_t> _bytes;
    WaveSink* _sink = nullptr;
    std::size_t _length = 0;
};

} // namespace engine
