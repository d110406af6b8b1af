#include "tools/render/WavDecoder.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tools {
namespace {

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

float sampleAt(const unsigned char* p, unsigned bits, bool isFloat) {
    if (isFloat) {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    switch (bits) {
    case 8:
        return (float(p[0]) - 128.0f) / 128.0f;
    case 16:
        return float(std::int16_t(le16(p))) / 32768.0f;
    case 24: {
        const std::int32_t v =
            std::int32_t(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 24);
        return float(v / 256) / 8388608.0f;
    }
    default:
        return float(double(std::int32_t(le32(p))) / 2147483648.0);
    }
}

} // namespace

std::vector<float> WavDecoder::decodeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SoundFileError("cannot open " + path);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decode(bytes, path);
}

std::vector<float> WavDecoder::decode(const std::vector<unsigned char>& bytes, const std::string& name) {
    const auto bad = [&](const std::string& why) { return SoundFileError(name + ": " + why); };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        throw bad("not a RIFF/WAVE file");
    unsigned format = 0, channels = 0, rate = 0, bits = 0;
    bool haveFormat = false;
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + pos;
        const std::size_t size = le32(chunk + 4);
        const std::size_t body = pos + 8;
        const std::size_t available = std::min(size, bytes.size() - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            format = le16(chunk + 8);
            channels = le16(chunk + 10);
            rate = le32(chunk + 12);
            bits = le16(chunk + 22);
            if (format == 0xFFFE && available >= 26)
                format = le16(chunk + 32); // WAVE_FORMAT_EXTENSIBLE: the sub-format's first two bytes
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                throw bad("data before its format");
            const bool isFloat = format == 3;
            if (!(format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) &&
                !(isFloat && bits == 32))
                throw bad("only integer PCM or 32-bit float samples are read");
            if (channels != 1 && channels != 2)
                throw bad("only mono or stereo sounds are read");
            if (rate != 44100)
                throw bad("the sample rate is " + std::to_string(rate) + " Hz, not 44100 Hz");
            const std::size_t bytesPerSample = bits / 8;
            const std::size_t frames = available / (bytesPerSample * channels);
            std::vector<float> out;
            out.reserve(frames * 2);
            for (std::size_t f = 0; f < frames; ++f) {
                const unsigned char* p = bytes.data() + body + f * bytesPerSample * channels;
                const float left = sampleAt(p, bits, isFloat);
                out.push_back(left);
                out.push_back(channels == 2 ? sampleAt(p + bytesPerSample, bits, isFloat) : left);
            }
            return out;
        }
        pos = body + size + (size & 1);
    }
    throw bad("no data chunk");
}

} // namespace tools
