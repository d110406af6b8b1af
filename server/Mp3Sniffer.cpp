#include "server/Mp3Sniffer.h"

namespace server {

namespace {

// Bitrates in kbps by [row][index]; index 0 (free format) and 15 (bad) are refused before lookup.
constexpr int BITRATES[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}, // MPEG 1, layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},    // MPEG 1, layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},     // MPEG 1, layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},    // MPEG 2 and 2.5, layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}, // MPEG 2 and 2.5, layers II, III
};
constexpr int SAMPLE_RATES_MPEG1[3] = {44100, 48000, 32000};

// After a tag the first frame may sit behind some zero padding; this is how far the check looks for it.
constexpr std::size_t FIRST_FRAME_WINDOW = 64 * 1024;

std::uint8_t byteAt(std::string_view s, std::size_t i) {
    return static_cast<std::uint8_t>(s[i]);
}

} // namespace

std::optional<MpegFrameHeader> Mp3Sniffer::parseFrameHeader(std::string_view bytes) {
    if (bytes.size() < 4)
        return std::nullopt;
    const std::uint8_t b0 = byteAt(bytes, 0), b1 = byteAt(bytes, 1), b2 = byteAt(bytes, 2),
                       b3 = byteAt(bytes, 3);
    if (b0 != 0xFF || (b1 & 0xE0) != 0xE0)
        return std::nullopt;
    const int versionBits = (b1 >> 3) & 3;
    const int layerBits = (b1 >> 1) & 3;
    const int bitrateIndex = b2 >> 4;
    const int rateIndex = (b2 >> 2) & 3;
    const int padding = (b2 >> 1) & 1;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 ||
        (b3 & 3) == 2)
        return std::nullopt;

    MpegFrameHeader h;
    h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    h.layer = 4 - layerBits;
    h.sampleRate = SAMPLE_RATES_MPEG1[rateIndex] / (h.version == 1 ? 1 : h.version == 2 ? 2 : 4);
    const int row = h.version == 1 ? h.layer - 1 : (h.layer == 1 ? 3 : 4);
    h.bitrateKbps = BITRATES[row][bitrateIndex];
    const long bitrate = h.bitrateKbps * 1000L;
    if (h.layer == 1) {
        h.frameBytes = static_cast<std::size_t>((12 * bitrate / h.sampleRate + padding) * 4);
    } else {
        const long coefficient = (h.layer == 3 && h.version != 1) ? 72 : 144;
        h.frameBytes = static_cast<std::size_t>(coefficient * bitrate / h.sampleRate + padding);
    }
    return h;
}

bool Mp3Sniffer::looksLikeMp3(std::uint64_t fileSize, const ByteReader& read) {
    if (fileSize < 4)
        return false;
    std::uint64_t offset = 0;
    const std::string head = read(0, 10);
    if (head.size() >= 3 && head.compare(0, 3, "ID3") == 0) {
        if (head.size() < 10)
            return false;
        const std::uint8_t major = byteAt(head, 3), minor = byteAt(head, 4), flags = byteAt(head, 5);
        if (major < 2 || major > 4 || minor == 0xFF)
            return false;
        std::uint64_t size = 0;
        for (int i = 6; i < 10; ++i) {
            if (byteAt(head, i) & 0x80)
                return false; // the size is "syncsafe": 7 bits a byte
            size = (size << 7) | byteAt(head, i);
        }
        offset = 10 + size + ((major == 4 && (flags & 0x10)) ? 10 : 0);
        if (offset + 4 > fileSize)
            return false; // a tag and no audio
    }

    const std::string window = read(offset, FIRST_FRAME_WINDOW);
    std::size_t at = 0;
    if (offset > 0) {
        while (at < window.size() && window[at] == '\0')
            ++at;
    }
    auto first = parseFrameHeader(std::string_view(window).substr(at));
    if (!first)
        return false;

    const std::uint64_t next = offset + at + first->frameBytes;
    if (next == fileSize)
        return true; // a single frame
    if (next > fileSize)
        return false; // the first frame is cut short
    const std::string after = read(next, 4);
    if (after.size() >= 3 && after.compare(0, 3, "TAG") == 0 && fileSize - next == 128)
        return true;
    auto second = parseFrameHeader(after);
    return second && second->version == first->version && second->layer == first->layer &&
           second->sampleRate == first->sampleRate;
}

} // namespace server
