#include "server/Mp3Sniffer.h"

#include <algorithm>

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

namespace {

/// Reads the file forwards through a window, so that walking thousands of frames costs a few large reads.
class WindowReader {
public:
    WindowReader(const Mp3Sniffer::ByteReader& read) : _read(read) {}

    /// Up to `length` bytes at `offset` (fewer at the end of the file); valid until the next call.
    std::string_view at(std::uint64_t offset, std::size_t length) {
        if (offset < _start || offset + length > _start + _window.size()) {
            _start = offset;
            _window = _read(offset, std::max(length, WINDOW));
        }
        const std::size_t from = static_cast<std::size_t>(offset - _start);
        return std::string_view(_window).substr(std::min(from, _window.size()), length);
    }

private:
    static constexpr std::size_t WINDOW = 256 * 1024;
    const Mp3Sniffer::ByteReader& _read;
    std::uint64_t _start = 0;
    std::string _window;
};

std::uint32_t littleEndian32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(byteAt(b, at)) | static_cast<std::uint32_t>(byteAt(b, at + 1)) << 8 |
           static_cast<std::uint32_t>(byteAt(b, at + 2)) << 16 |
           static_cast<std::uint32_t>(byteAt(b, at + 3)) << 24;
}

/// Where the audio ends: before an ID3v1 tag (the last 128 bytes, "TAG") and an APEv2 tag (a 32-byte
/// footer "APETAGEX" holding the tag's size, with an optional header of 32 more), in either order.
std::optional<std::uint64_t> audioEnd(std::uint64_t fileSize, WindowReader& reader) {
    std::uint64_t end = fileSize;
    bool id3v1 = false, ape = false;
    for (int round = 0; round < 2; ++round) {
        if (!id3v1 && end >= 128 && reader.at(end - 128, 3) == "TAG") {
            end -= 128;
            id3v1 = true;
            continue;
        }
        if (!ape && end >= 32) {
            const std::string_view footer = reader.at(end - 32, 32);
            if (footer.size() == 32 && footer.substr(0, 8) == "APETAGEX") {
                const std::uint64_t size = littleEndian32(footer, 12); // items and footer
                const bool hasHeader = (littleEndian32(footer, 20) & 0x80000000u) != 0;
                const std::uint64_t whole = size + (hasHeader ? 32 : 0);
                if (size < 32 || whole > end)
                    return std::nullopt;
                end -= whole;
                ape = true;
                continue;
            }
        }
        break;
    }
    return end;
}

} // namespace

bool Mp3Sniffer::looksLikeMp3(std::uint64_t fileSize, const ByteReader& read) {
    if (fileSize < 4)
        return false;
    WindowReader reader(read);
    std::uint64_t offset = 0;
    const std::string_view head = reader.at(0, 10);
    if (head.size() >= 3 && head.substr(0, 3) == "ID3") {
        if (head.size() < 10)
            return false;
        const std::uint8_t major = byteAt(head, 3), minor = byteAt(head, 4), flags = byteAt(head, 5);
        if (major < 2 || major > 4 || minor == 0xFF)
            return false;
        std::uint64_t size = 0;
        for (std::size_t i = 6; i < 10; ++i) {
            if (byteAt(head, i) & 0x80)
                return false; // the size is "syncsafe": 7 bits a byte
            size = (size << 7) | byteAt(head, i);
        }
        offset = 10 + size + ((major == 4 && (flags & 0x10)) ? 10 : 0);
        if (offset + 4 > fileSize)
            return false; // a tag and no audio
        // After the tag the first frame may sit behind some zero padding.
        const std::uint64_t limit = std::min<std::uint64_t>(fileSize, offset + FIRST_FRAME_WINDOW);
        while (offset < limit && reader.at(offset, 1) == std::string_view("\0", 1))
            ++offset;
    }
    const auto end = audioEnd(fileSize, reader);
    if (!end || *end <= offset)
        return false;

    // Every byte up to the tags at the end must belong to a frame like the first: same version, layer and
    // sample rate (the bitrate may change from frame to frame), each whole.
    const auto first = parseFrameHeader(reader.at(offset, 4));
    if (!first)
        return false;
    while (offset < *end) {
        const auto frame = parseFrameHeader(reader.at(offset, 4));
        if (!frame || frame->version != first->version || frame->layer != first->layer ||
            frame->sampleRate != first->sampleRate)
            return false;
        offset += frame->frameBytes;
    }
    return offset == *end;
}

} // namespace server
