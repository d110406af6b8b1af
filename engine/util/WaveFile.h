#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class MultiChannelAudioBuffer;

/// An uncompressed RIFF/WAVE file built in memory: 8-bit or 16-bit integer PCM, any number of channels,
/// at 11025, 22050, 44100, 48000 or 96000 frames per second. Blocks are appended with write(); the two
/// size fields of the header are filled in each time the bytes are taken with getWavefile().
class WaveFile {
public:
    /// Throws MusicProcessorError for 0 channels, a bit depth other than 8 or 16, or another sample rate.
    WaveFile(std::uint32_t numChannels, std::uint32_t numBits, std::uint32_t sampleRate);

    /// Appends the frames from startIndex up to, not including, endIndex (-1: the length of channel 0).
    /// Values beyond -1 and 1 are clipped, not-a-number writes silence, and 16-bit samples never reach
    /// -32768. Throws MusicProcessorError, appending nothing, when the buffer's channel count differs from
    /// the file's, an index is out of range, or a channel is absent or shorter than endIndex.
    WaveFile& write(const MultiChannelAudioBuffer& buffer, std::int32_t startIndex = 0,
                    std::int32_t endIndex = -1);

    /// Reserves room for `frames` more frames, so that writing them allocates nothing.
    void reserveFrames(std::size_t frames);

    /// The file itself, its sizes filled in. Later writes go on appending to the same bytes.
    std::vector<std::uint8_t>& getWavefile();

    std::uint32_t getNumChannels() const { return _numChannels; }
    std::uint32_t getNumBits() const { return _numBits; }
    std::uint32_t getSampleRate() const { return _sampleRate; }

    /// One sample value as the file stores it, at 16 and at 8 bits.
    static std::int16_t toSample16(double value);
    static std::uint8_t toSample8(double value);

    static constexpr std::size_t HEADER_SIZE = 44;

private:
    std::uint32_t _numChannels;
    std::uint32_t _numBits;
    std::uint32_t _sampleRate;
    std::vector<std::uint8_t> _bytes;
};

} // namespace engine
