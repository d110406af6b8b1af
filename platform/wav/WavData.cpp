#include "platform/wav/WavData.h"

#include <string>

namespace platform {

namespace {

std::uint32_t readU32(const QByteArray& bytes, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t readU16(const QByteArray& bytes, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

bool tagAt(const QByteArray& bytes, qsizetype at, const char* tag) {
    return bytes.size() >= at + 4 && bytes.mid(at, 4) == QByteArray(tag, 4);
}

} // namespace

WavData WavData::parse(const QByteArray& wav) {
    if (wav.size() < 12 || !tagAt(wav, 0, "RIFF") || !tagAt(wav, 8, "WAVE"))
        throw WavFormatError("The sound is not a RIFF/WAVE file.");
    const qsizetype riffEnd = 8 + static_cast<qsizetype>(readU32(wav, 4));
    if (riffEnd > wav.size())
        throw WavFormatError("The wave file is incomplete: its header promises more bytes than it holds.");

    bool haveFormat = false;
    qsizetype at = 12;
    while (at + 8 <= riffEnd) {
        const qsizetype size = static_cast<qsizetype>(readU32(wav, at + 4));
        const qsizetype body = at + 8;
        if (size > riffEnd - body)
            throw WavFormatError("The wave file is incomplete: a chunk runs past its end.");
        if (tagAt(wav, at, "fmt ")) {
            if (size < 16)
                throw WavFormatError("The wave file's format chunk is too short.");
            const auto format = readU16(wav, body);
            const auto channels = readU16(wav, body + 2);
            const auto rate = readU32(wav, body + 4);
            const auto byteRate = readU32(wav, body + 8);
            const auto blockAlign = readU16(wav, body + 12);
            const auto bits = readU16(wav, body + 14);
            if (format != 1)
                throw WavFormatError("The wave file is not plain PCM (format " + std::to_string(format) +
                                     ").");
            if (channels != CHANNELS || bits != BITS_PER_SAMPLE || rate != SAMPLE_RATE)
                throw WavFormatError("The wave file is " + std::to_string(channels) + " channel(s), " +
                                     std::to_string(bits) + "-bit, " + std::to_string(rate) +
                                     " Hz; only 16-bit stereo at 44100 Hz is supported.");
            if (blockAlign != BYTES_PER_FRAME ||
                byteRate != static_cast<std::uint32_t>(SAMPLE_RATE) * BYTES_PER_FRAME)
                throw WavFormatError("The wave file's format chunk is inconsistent.");
            haveFormat = true;
        } else if (tagAt(wav, at, "data")) {
            if (!haveFormat)
                throw WavFormatError("The wave file has its data before its format.");
            if (size % BYTES_PER_FRAME != 0)
                throw WavFormatError("The wave file's data does not hold whole frames.");
            WavData data;
            data.dataOffset = body;
            data.frames = size / BYTES_PER_FRAME;
            return data;
        }
        at = body + size + (size & 1); // chunks are padded to even sizes
    }
    throw WavFormatError(haveFormat ? "The wave file has no data chunk."
                                    : "The wave file has no format chunk.");
}

} // namespace platform
