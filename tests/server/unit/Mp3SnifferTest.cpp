/*
 * Assembles small files in memory from MPEG frames, tags and noise and checks how Mp3Sniffer
 * judges them. One test reads the fields of single frame headers; the other sends whole byte
 * strings through sniff(), which gives the sniffer a size and a read callback instead of the data
 * itself. Accepted files are made of complete frames with well-formed tags before or after them,
 * while the refused ones break that pattern at the start, in the middle or at the tail.
 */
#include "server/Mp3Sniffer.h"

#include <gtest/gtest.h>

#include <string>

using server::Mp3Sniffer;
using namespace std::string_literals;

namespace {

// MPEG 1 layer III, 128 kbps, 44.1 kHz, no padding: 417 bytes a frame.
const std::string MPEG1_L3 = "\xFF\xFB\x90\x00"s;
// MPEG 2 layer III, 64 kbps, 22.05 kHz: 72 * 64000 / 22050 = 208 bytes a frame.
const std::string MPEG2_L3 = "\xFF\xF3\x80\x00"s;

// `frameBytes` counts the four header bytes, so the zero filling is that much shorter and the next
// header lands exactly where the previous one says. A value below 4 would wrap around in the
// unsigned subtraction.
std::string frames(const std::string& header, std::size_t frameBytes, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += header + std::string(frameBytes - 4, '\0');
    return out;
}

// `tagBytes` is the size of the tag's content alone, without the ten header bytes in front of it.
std::string id3(std::size_t tagBytes) {
    std::string out = "ID3\x03"s;
    out += '\0';
    out += '\0';
    // The size is stored as four groups of seven bits, highest first, with the top bit of each
    // byte clear: 300 = 2 * 128 + 44 becomes 0, 0, 2, 44.
    for (int shift : {21, 14, 7, 0})
        out += static_cast<char>((tagBytes >> shift) & 0x7F);
    return out + std::string(tagBytes, 'T');
}

std::string id3v1() {
    return "TAG" + std::string(125, ' ');
}

/// An APEv2 tag: an optional 32-byte header, one item, and the footer whose size counts items and footer.
std::string ape(bool withHeader) {
    // A value length of 5, zero flags, the key with its closing zero, then the value: 19 bytes,
    // which makes the size field 19 + 32 = 51. The s suffix keeps the embedded zeros, where a
    // plain C string would end.
    const std::string item = "\x05\x00\x00\x00\x00\x00\x00\x00Title\0Tune1"s;
    // Header and footer share one 32-byte layout and differ only in the last flags byte.
    auto block = [&](bool isHeader) {
        std::string b = "APETAGEX\xD0\x07\x00\x00"s;
        const std::uint32_t size = static_cast<std::uint32_t>(item.size() + 32);
        // Lowest byte first, the opposite of the ID3 size above.
        for (int i = 0; i < 4; ++i)
            b += static_cast<char>((size >> (8 * i)) & 0xFF);
        b += "\x01\x00\x00\x00"s; // one item
        b += std::string("\x00\x00\x00", 3) + (withHeader ? (isHeader ? "\xA0"s : "\x80"s) : "\x00"s);
        return b + std::string(8, '\0');
    };
    return (withHeader ? block(true) : "") + item + block(false);
}

/// A stand-in for a random tail: bytes from a fixed generator.
std::string noise(std::size_t n) {
    // The fixed seed makes every run see the same bytes, so a failing case can be repeated. The
    // top byte of the state is used because the low bits of such a generator repeat after short
    // periods.
    std::string out(n, '\0');
    std::uint32_t x = 12345;
    for (auto& c : out) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

bool sniff(const std::string& bytes) {
    return Mp3Sniffer::looksLikeMp3(bytes.size(), [&](std::uint64_t offset, std::size_t length) {
        // substr() throws for an offset beyond the end, so such reads return an empty string; a
        // read crossing the end returns just what is there.
        return offset >= bytes.size() ? std::string() : bytes.substr(offset, length);
    });
}

} // namespace

TEST(Mp3SnifferTest, ParsesFrameHeaders) {
    auto h = Mp3Sniffer::parseFrameHeader(MPEG1_L3);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->version, 1);
    EXPECT_EQ(h->layer, 3);
    EXPECT_EQ(h->sampleRate, 44100);
    EXPECT_EQ(h->bitrateKbps, 128);
    EXPECT_EQ(h->frameBytes, 417u);
    // Differs from MPEG1_L3 only in the padding bit, which makes the frame one byte longer, 418
    // instead of 417.
    auto padded = Mp3Sniffer::parseFrameHeader("\xFF\xFB\x92\x00"s);
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->frameBytes, 418u);
    auto m2 = Mp3Sniffer::parseFrameHeader(MPEG2_L3);
    ASSERT_TRUE(m2);
    EXPECT_EQ(m2->sampleRate, 22050);
    EXPECT_EQ(m2->frameBytes, 208u);
}

TEST(Mp3SnifferTest, AcceptsMp3AndRefusesWhatOnlyLooksLikeIt) {
    struct Case {
        const char* what;
        std::string bytes;
        bool mp3;
    };
    // A valid start for many refused rows, so that the refusal must come from what follows the two
    // frames.
    const std::string two = frames(MPEG1_L3, 417, 2);
    // Frame lengths have to match their headers: the row that changes bitrate uses 522 bytes, from
    // 144 * 160000 / 44100 rounded down.
    const Case cases[] = {
        {"frames", frames(MPEG1_L3, 417, 5), true},
        {"MPEG 2 frames", frames(MPEG2_L3, 208, 5), true},
        {"one frame", frames(MPEG1_L3, 417, 1), true},
        {"ID3 tag then frames", id3(300) + frames(MPEG1_L3, 417, 3), true},
        {"ID3 tag, zero padding, frames", id3(20) + std::string(50, '\0') + frames(MPEG1_L3, 417, 3), true},
        {"frame then ID3v1 tag", frames(MPEG1_L3, 417, 1) + "TAG" + std::string(125, ' '), true},
        {"empty", "", false},
        {"text", "hello, this is not audio at all", false},
        {"WAV", "RIFF\x24\x00\x00\x00WAVEfmt "s + std::string(500, '\x01'), false},
        {"ID3 tag alone", id3(100), false},
        {"ID3 tag then text", id3(100) + std::string(1000, 'x'), false},
        {"ID3 bad version", "ID3\x07"s + std::string(2, '\0') + std::string(4, '\0') + two, false},
        {"ID3 size not syncsafe", "ID3\x03"s + std::string(2, '\0') + "\x80\x00\x00\x00"s + two, false},
        {"reserved version", frames("\xFF\xEB\x90\x00"s, 417, 3), false},
        {"reserved layer", frames("\xFF\xF9\x90\x00"s, 417, 3), false},
        {"bad bitrate", frames("\xFF\xFB\xF0\x00"s, 417, 3), false},
        {"free-format bitrate", frames("\xFF\xFB\x00\x00"s, 417, 3), false},
        {"reserved sample rate", frames("\xFF\xFB\x9C\x00"s, 417, 3), false},
        {"reserved emphasis", frames("\xFF\xFB\x90\x02"s, 417, 3), false},
        {"sync then junk", MPEG1_L3 + std::string(413, '\0') + "junkjunk", false},
        {"first frame cut short", MPEG1_L3 + std::string(100, '\0'), false},
        {"second frame differs", MPEG1_L3 + std::string(413, '\0') + frames(MPEG2_L3, 208, 2), false},
        {"bitrate changes between frames", frames(MPEG1_L3, 417, 2) + frames("\xFF\xFB\xA0\x00"s, 522, 2),
         true},
        {"frames, APE tag", frames(MPEG1_L3, 417, 3) + ape(false), true},
        {"frames, APE tag with header, ID3v1 tag", frames(MPEG1_L3, 417, 3) + ape(true) + id3v1(), true},
        {"two frames then an ELF program",
         two +
             "\x7F"
             "ELF\x02\x01\x01"s +
             noise(5000),
         false},
        {"two frames then a zip", two + "PK\x03\x04"s + noise(3000), false},
        {"two frames then random bytes", two + noise(1 << 20), false},
        {"frames, random bytes, ID3v1 tag", frames(MPEG1_L3, 417, 50) + noise(2000) + id3v1(), false},
        {"a frame in the middle goes wrong", two + "\xFF\xFB\xF0\x00"s + std::string(413, '\0') + two, false},
        {"last frame cut short", two + MPEG1_L3 + std::string(200, '\0'), false},
        {"ID3v1 tag, then more", two + id3v1() + two, false},
        {"APE footer claiming more than the file",
         two +
             [] {
                 // The footer is the last 32 bytes and its size field starts at byte 12, hence 20
                 // from the end. The new value, 65535, is far above the 834 + 51 = 885 bytes of
                 // this file.
                 std::string tag = ape(false);
                 return tag.replace(tag.size() - 20, 4, "\xFF\xFF\x00\x00"s); // the footer's size field
             }(),
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sniff(c.bytes), c.mp3) << c.what;
}
