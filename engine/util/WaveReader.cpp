/*
 * Finds the samples inside a RIFF/WAVE file held in memory and decodes them to interleaved stereo
 * floats. layout() walks the chunks and records the format and the place of the data without
 * judging whether the format can be decoded; decodeStereo() makes that judgement and then reads
 * each sample through sampleAt(). The two share only the Layout, so decodeStereo() must get the
 * same bytes the layout was taken from.
 */
#include "engine/util/WaveReader.h"

#include "engine/util/SampleRate.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace engine {

namespace {

// Each byte is widened before its shift, since a top byte of 0x80 or more would not fit a signed
// int.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint16_t le16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

bool isTag(const std::uint8_t* p, const char (&tag)[5]) {
    return std::memcmp(p, tag, 4) == 0;
}

constexpr std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;

// Relies on decodeStereo() having checked the format: floats are taken to be 32 bits wide, and the
// default case to be 32-bit integers.
float sampleAt(const std::uint8_t* p, std::uint16_t bits, bool isFloat) {
    if (isFloat) {
        const std::uint32_t raw = le32(p);
        float value = 0;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    switch (bits) {
    case 8:
        // 8-bit samples are unsigned around 128: byte 0 gives -1, 128 gives 0 and 255 gives
        // 0.9921875.
        return (float(p[0]) - 128.0f) / 128.0f;
    case 16:
        return float(std::int16_t(le16(p))) / 32768.0f;
    case 24:
        // The three bytes go to the top of a 32-bit word so that their sign bit becomes its sign;
        // the low byte is zero, so dividing by 256 is exact. Bytes 00 00 80 become -8388608 and
        // then -1.
        return float(std::int32_t(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 |
                                  std::uint32_t(p[2]) << 24) /
                     256) /
               8388608.0f;
    default:
        // Divides as a double, which holds any 32-bit integer exactly, so rounding happens once,
        // in the conversion to float.
        return float(double(std::int32_t(le32(p))) / 2147483648.0);
    }
}

} // namespace

std::size_t WaveReader::Layout::frames() const {
    const std::size_t frameBytes = std::size_t{channels} * (bitsPerSample / 8);
    // The division drops an unfinished last frame: 1003 bytes in frames of 4 give 250.
    return frameBytes == 0 ? 0 : dataBytes / frameBytes;
}

WaveReader::Layout WaveReader::layout(const std::uint8_t* bytes, std::size_t size, Reading reading) {
    if (size < 12 || !isTag(bytes, "RIFF") || !isTag(bytes + 8, "WAVE"))
        throw WaveFormatError("The sound is not a RIFF/WAVE file.");
    const std::size_t riffEnd = 8 + std::size_t{le32(bytes + 4)};
    if (reading == Reading::Complete && riffEnd > size)
        throw WaveFormatError("The wave file is incomplete: its header promises more bytes than it holds.");
    // A complete file ends where its RIFF size says, and bytes after that are ignored; otherwise
    // the RIFF size is ignored and the buffer's end counts.
    const std::size_t end = reading == Reading::Complete ? riffEnd : size;

    Layout layout;
    bool haveFormat = false;
    std::size_t at = 12;
    // A chunk's tag and size must fit before `end`, which also keeps `end - body` below from
    // wrapping around.
    while (at + 8 <= end) {
        const std::size_t chunkSize = le32(bytes + at + 4);
        const std::size_t body = at + 8;
        if (chunkSize > end - body && reading == Reading::Complete)
            throw WaveFormatError("The wave file is incomplete: a chunk runs past its end.");
        const std::size_t available = std::min(chunkSize, end - body);
        if (isTag(bytes + at, "fmt ")) {
            if (available < 16)
                throw WaveFormatError("The wave file's format chunk is too short.");
            const std::uint8_t* p = bytes + body;
            layout.format = le16(p);
            layout.channels = le16(p + 2);
            layout.sampleRate = le32(p + 4);
            layout.byteRate = le32(p + 8);
            layout.blockAlign = le16(p + 12);
            layout.bitsPerSample = le16(p + 14);
            // The sub-format starts at byte 24 of the chunk, so 26 bytes are needed to read its
            // code. In a shorter chunk the extensible code stays, and decodeStereo() refuses it.
            if (layout.format == FORMAT_EXTENSIBLE && available >= 26)
                layout.format = le16(p + 24); // the sub-format's first two bytes
            haveFormat = true;
        } else if (isTag(bytes + at, "data")) {
            if (!haveFormat)
                throw WaveFormatError("The wave file has its data before its format.");
            layout.dataOffset = body;
            layout.dataBytes = available;
            return layout;
        }
        // An odd-sized chunk is followed by a padding byte its size does not count: a body at 20
        // with size 5 puts the next chunk at 26.
        at = body + chunkSize + (chunkSize & 1);
    }
    throw WaveFormatError(haveFormat ? "The wave file has no data chunk."
                                     : "The wave file has no format chunk.");
}

std::vector<float> WaveReader::decodeStereo(const std::uint8_t* bytes, const Layout& layout) {
    const bool isFloat = layout.format == FORMAT_FLOAT;
    const std::uint16_t bits = layout.bitsPerSample;
    // All checks come before the first sample is read; the loop below depends on there being one
    // or two channels and a bit depth sampleAt() knows.
    if (!(layout.format == FORMAT_PCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) &&
        !(isFloat && bits == 32))
        throw WaveFormatError("The wave file holds " + std::to_string(bits) + "-bit samples of format " +
                              std::to_string(layout.format) +
                              "; only integer PCM (8 to 32 bits) or 32-bit float samples are read.");
    if (layout.channels != 1 && layout.channels != 2)
        throw WaveFormatError("The wave file has " + std::to_string(layout.channels) +
                              " channels; only mono or stereo sound is read.");
    if (layout.sampleRate != SAMPLE_RATE)
        throw WaveFormatError("The wave file's sample rate is " + std::to_string(layout.sampleRate) +
                              " Hz, not " + std::to_string(SAMPLE_RATE) + " Hz.");
    const std::size_t sampleBytes = bits / 8;
    const std::size_t frames = layout.frames();
    std::vector<float> out;
    out.reserve(frames * 2);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::uint8_t* p = bytes + layout.dataOffset + f * sampleBytes * layout.channels;
        const float left = sampleAt(p, bits, isFloat);
        out.push_back(left);
        out.push_back(layout.channels == 2 ? sampleAt(p + sampleBytes, bits, isFloat) : left);
    }
    return out;
}

} // namespace engine
