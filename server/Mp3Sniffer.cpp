#include "server/Mp3Sniffer.h"

#include "server/Utf8.h"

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

// The tags a recording may carry describe it (title, artist, a cover picture); bigger tags, or tags that hold
// anything else, would make the server a host for files that merely wear an MP3's first bytes.
constexpr std::size_t MAX_TAG_BYTES = 128 * 1024;
// Past this size, a tag may be no larger than the audio it describes.
constexpr std::size_t SMALL_TAG_BYTES = 16 * 1024;
constexpr std::size_t MAX_APE_BYTES = 64 * 1024;
// Frames that carry binary data are held to their own small sizes.
constexpr std::size_t MAX_PRIVATE_FRAME_BYTES = 1024;

constexpr const char* NOT_MP3 = "The file is not an MP3 recording.";
constexpr const char* TAG_TOO_LARGE = "The recording's tags are larger than a recording's details need.";
constexpr const char* TAG_FOREIGN = "The recording's tags hold something other than a recording's details.";

/// Signatures of archives, programs, documents and markup: none belongs in a recording's tags.
bool holdsForeignFile(std::string_view bytes) {
    static constexpr std::string_view SIGNATURES[] = {
        std::string_view("PK\x03\x04", 4),
        std::string_view("PK\x05\x06", 4),
        std::string_view("PK\x07\x08", 4),
        std::string_view("Rar!\x1A\x07", 6),
        std::string_view("7z\xBC\xAF\x27\x1C", 6),
        std::string_view("\x1F\x8B\x08", 3),
        std::string_view("\xFD"
                         "7zXZ\0",
                         6),
        std::string_view("\x28\xB5\x2F\xFD", 4),
        std::string_view("BZh91AY&SY", 10),
        std::string_view("%PDF-", 5),
        std::string_view("\x7F"
                         "ELF",
                         4),
        std::string_view("\xCA\xFE\xBA\xBE", 4),
        std::string_view("ustar", 5),
    };
    for (std::string_view s : SIGNATURES)
        if (bytes.find(s) != std::string_view::npos)
            return true;
    static constexpr std::string_view MARKUP[] = {"<html", "<script", "<svg",  "<!doctype",
                                                  "<?xml", "<iframe", "<body", "<?php"};
    std::string lower(bytes.size(), '\0');
    std::transform(bytes.begin(), bytes.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    for (std::string_view m : MARKUP)
        if (lower.find(m) != std::string::npos)
            return true;
    return false;
}

/// Whether `text` in ID3 text encoding `encoding` is text: no control characters but line breaks, tabs
/// and the NUL that separates strings.
bool isTagText(std::uint8_t encoding, std::string_view text) {
    auto allowed = [](std::uint32_t c) {
        return c == 0 || c == '\n' || c == '\t' || c == '\r' ||
               (c >= 0x20 && c != 0x7F && (c < 0x80 || c >= 0xA0));
    };
    switch (encoding) {
    case 0: // Latin-1
        return std::all_of(text.begin(), text.end(),
                           [&](char c) { return allowed(static_cast<std::uint8_t>(c)); });
    case 1: // UTF-16 with a byte order mark
    case 2: // UTF-16 big-endian
    {
        if (text.size() % 2 != 0)
            return false;
        bool little = false;
        for (std::size_t i = 0; i < text.size(); i += 2) {
            std::uint32_t unit = little ? (byteAt(text, i) | byteAt(text, i + 1) << 8)
                                        : (byteAt(text, i) << 8 | byteAt(text, i + 1));
            if (unit == 0xFFFE && encoding == 1) { // a byte order mark read the wrong way round
                little = !little;
                continue;
            }
            if (unit != 0xFEFF && unit < 0xD800 && !allowed(unit))
                return false;
        }
        return true;
    }
    case 3: // UTF-8
        for (std::size_t i = 0; i < text.size();) {
            const Utf8Character ch = utf8CharacterAt(text, i);
            if (!ch.valid || !allowed(ch.codePoint))
                return false;
            i += ch.length;
        }
        return true;
    default:
        return false;
    }
}

/// Where a string in `encoding` ends in `data` from `at`: just past its terminating NUL (two for UTF-16),
/// or npos.
std::size_t pastString(std::string_view data, std::size_t at, std::uint8_t encoding) {
    if (encoding == 1 || encoding == 2) {
        for (std::size_t i = at; i + 1 < data.size(); i += 2)
            if (data[i] == '\0' && data[i + 1] == '\0')
                return i + 2;
        return std::string_view::npos;
    }
    const auto nul = data.find('\0', at);
    return nul == std::string_view::npos ? nul : nul + 1;
}

bool isPicture(std::string_view data) {
    return data.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8) ||
           data.substr(0, 3) == "\xFF\xD8\xFF" || data.substr(0, 4) == "GIF8" ||
           (data.substr(0, 4) == "RIFF" && data.substr(8, 4) == "WEBP");
}

/// Whether one frame's content is what its kind says. `id` is the frame's name in the ID3v2.3 form (the
/// three-letter names of ID3v2.2 are mapped to it).
bool isKnownFrame(std::string_view id, std::string_view data) {
    if (id == "TXXX" || id == "WXXX" || id == "IPLS" || id == "TIPL" || id == "TMCL" ||
        (id.front() == 'T' && id != "TXXX")) {
        return !data.empty() && isTagText(byteAt(data, 0), data.substr(1));
    }
    if (id.front() == 'W') // a link: Latin-1 text
        return isTagText(0, data);
    if (id == "COMM" || id == "USLT") { // encoding, language, description, text
        return data.size() >= 4 && isTagText(byteAt(data, 0), data.substr(4)) &&
               isTagText(0, data.substr(1, 3));
    }
    if (id == "APIC") { // encoding, type (MIME or three letters), picture kind, description, the picture
        if (data.size() < 2)
            return false;
        const std::uint8_t encoding = byteAt(data, 0);
        const std::size_t type = pastString(data, 1, 0);
        if (type == std::string_view::npos || type + 1 > data.size())
            return false;
        const std::size_t description = pastString(data, type + 1, encoding);
        return description != std::string_view::npos &&
               isTagText(encoding, data.substr(type + 1, description - type - 1)) &&
               isPicture(data.substr(description));
    }
    if (id == "PIC2") { // ID3v2.2: encoding, three letters of format, picture kind, description, the picture
        if (data.size() < 5)
            return false;
        const std::uint8_t encoding = byteAt(data, 0);
        const std::size_t description = pastString(data, 5, encoding);
        return description != std::string_view::npos && isPicture(data.substr(description));
    }
    if (id == "PRIV" || id == "UFID") // an owner and a little binary data
        return data.size() <= MAX_PRIVATE_FRAME_BYTES && pastString(data, 0, 0) != std::string_view::npos;
    if (id == "PCNT" || id == "POPM" || id == "MCDI")
        return data.size() <= MAX_PRIVATE_FRAME_BYTES;
    return false;
}

/// Maps an ID3v2.2 frame name to the ID3v2.3 one for the kinds checked; others keep a name no kind has.
std::string_view frameKind(std::string_view id22) {
    static constexpr std::pair<std::string_view, std::string_view> NAMES[] = {
        {"TXX", "TXXX"}, {"WXX", "WXXX"}, {"COM", "COMM"}, {"ULT", "USLT"}, {"PIC", "PIC2"},
        {"UFI", "UFID"}, {"CNT", "PCNT"}, {"POP", "POPM"}, {"MCI", "MCDI"}, {"IPL", "IPLS"},
    };
    for (const auto& [from, to] : NAMES)
        if (from == id22)
            return to;
    if (id22.front() == 'T')
        return "TIT2"; // any text frame
    if (id22.front() == 'W')
        return "WOAR"; // any link frame
    return "????";
}

std::uint32_t bigEndian(std::string_view b, std::size_t at, std::size_t count, bool syncsafe) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < count; ++i)
        v = syncsafe ? (v << 7) | (byteAt(b, at + i) & 0x7F) : (v << 8) | byteAt(b, at + i);
    return v;
}

/// Why the body of an ID3v2 tag (what follows its 10-byte header) is not a recording's details, or nothing.
const char* id3Problem(std::string_view tag, std::uint8_t major, std::uint8_t flags) {
    if (flags & 0x80) // unsynchronised: its frames cannot be read as they stand
        return TAG_FOREIGN;
    if (holdsForeignFile(tag))
        return TAG_FOREIGN;
    std::size_t at = 0;
    if (flags & 0x40) { // an extended header, skipped
        if (tag.size() < 4)
            return NOT_MP3;
        const std::uint32_t size = bigEndian(tag, 0, 4, major == 4);
        at = major == 4 ? size : size + 4;
        if (at > tag.size())
            return NOT_MP3;
    }
    const std::size_t idBytes = major == 2 ? 3 : 4, headerBytes = major == 2 ? 6 : 10;
    while (at < tag.size()) {
        if (tag[at] == '\0') { // padding to the end
            const std::string_view rest = tag.substr(at);
            if (rest.find_first_not_of('\0') != std::string_view::npos)
                return TAG_FOREIGN;
            return nullptr;
        }
        if (at + headerBytes > tag.size())
            return NOT_MP3;
        const std::string_view id = tag.substr(at, idBytes);
        if (!std::all_of(id.begin(), id.end(),
                         [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }))
            return TAG_FOREIGN;
        const std::uint32_t size = bigEndian(tag, at + idBytes, major == 2 ? 3 : 4, major == 4);
        if (size > tag.size() - at - headerBytes)
            return NOT_MP3;
        if (major != 2) {
            // Compressed, encrypted or unsynchronised frames cannot be looked into.
            const std::uint8_t format = byteAt(tag, at + 9);
            if (format & (major == 3 ? 0xC0 : 0x0F))
                return TAG_FOREIGN;
        }
        const std::string_view data = tag.substr(at + headerBytes, size);
        if (!isKnownFrame(major == 2 ? frameKind(id) : id, data))
            return TAG_FOREIGN;
        at += headerBytes + size;
    }
    return nullptr;
}

/// Where the audio ends: before an ID3v1 tag (the last 128 bytes, "TAG") and an APEv2 tag (a 32-byte
/// footer "APETAGEX" holding the tag's size, with an optional header of 32 more), in either order.
std::optional<std::uint64_t> audioEnd(std::uint64_t fileSize, WindowReader& reader, std::uint64_t& apeBytes) {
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
                apeBytes = whole;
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
    return !problem(fileSize, read);
}

std::optional<std::string> Mp3Sniffer::problem(std::uint64_t fileSize, const ByteReader& read) {
    if (fileSize < 4)
        return NOT_MP3;
    WindowReader reader(read);
    std::uint64_t offset = 0;
    std::uint64_t tagBytes = 0;
    const std::string_view head = reader.at(0, 10);
    if (head.size() >= 3 && head.substr(0, 3) == "ID3") {
        if (head.size() < 10)
            return NOT_MP3;
        const std::uint8_t major = byteAt(head, 3), minor = byteAt(head, 4), flags = byteAt(head, 5);
        if (major < 2 || major > 4 || minor == 0xFF)
            return NOT_MP3;
        std::uint64_t size = 0;
        for (std::size_t i = 6; i < 10; ++i) {
            if (byteAt(head, i) & 0x80)
                return NOT_MP3; // the size is "syncsafe": 7 bits a byte
            size = (size << 7) | byteAt(head, i);
        }
        offset = 10 + size + ((major == 4 && (flags & 0x10)) ? 10 : 0);
        if (offset + 4 > fileSize)
            return NOT_MP3; // a tag and no audio
        if (size > MAX_TAG_BYTES)
            return TAG_TOO_LARGE;
        if (const char* why =
                id3Problem(std::string(reader.at(10, static_cast<std::size_t>(size))), major, flags))
            return why;
        tagBytes = offset;
        // After the tag the first frame may sit behind some zero padding.
        const std::uint64_t limit = std::min<std::uint64_t>(fileSize, offset + FIRST_FRAME_WINDOW);
        while (offset < limit && reader.at(offset, 1) == std::string_view("\0", 1))
            ++offset;
    }
    std::uint64_t apeBytes = 0;
    const auto end = audioEnd(fileSize, reader, apeBytes);
    if (!end || *end <= offset)
        return NOT_MP3;
    if (apeBytes > MAX_APE_BYTES)
        return TAG_TOO_LARGE;
    if (apeBytes > 0 && holdsForeignFile(std::string(reader.at(*end, static_cast<std::size_t>(apeBytes)))))
        return TAG_FOREIGN;
    const std::uint64_t audioBytes = *end - offset;
    if (tagBytes + apeBytes > SMALL_TAG_BYTES && tagBytes + apeBytes > audioBytes)
        return TAG_TOO_LARGE;

    // Every byte up to the tags at the end must belong to a frame like the first: same version, layer and
    // sample rate (the bitrate may change from frame to frame), each whole.
    const auto first = parseFrameHeader(reader.at(offset, 4));
    if (!first)
        return NOT_MP3;
    while (offset < *end) {
        const auto frame = parseFrameHeader(reader.at(offset, 4));
        if (!frame || frame->version != first->version || frame->layer != first->layer ||
            frame->sampleRate != first->sampleRate)
            return NOT_MP3;
        offset += frame->frameBytes;
    }
    if (offset != *end)
        return NOT_MP3;
    return std::nullopt;
}

} // namespace server
