/*
 * Builds MP3 files byte by byte and checks how they are judged: whether a frame header parses,
 * whether the bytes look like MP3 at all, and which complaint, if any, their tags draw. Small
 * builders for frames, ID3 and APE tags and repeatable noise are joined into whole files held in
 * strings. Tables of cases then go through a reader callback that serves bytes by offset and
 * length, as a file would.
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

// The frame size includes the 4 header bytes, so it must be at least 4, or the unsigned
// subtraction wraps. The body is zeros, which cannot be taken for the sync of another frame.
std::string frames(const std::string& header, std::size_t frameBytes, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += header + std::string(frameBytes - 4, '\0');
    return out;
}

// Packs the low 28 bits, big-endian and 7 to a byte, so the top bit of each byte stays clear. 300
// = 2 * 128 + 44 becomes 00 00 02 2C.
std::string syncsafe(std::size_t n) {
    std::string out;
    for (int shift : {21, 14, 7, 0})
        out += static_cast<char>((n >> shift) & 0x7F);
    return out;
}

/// An ID3v2 frame: its name, its size (plain in version 3, syncsafe in 4), flags, then `data`.
std::string frame(const std::string& id, const std::string& data, int major = 3, char format = '\0') {
    // In both forms the size counts the data alone, without the 10 bytes of name, size and flags.
    std::string size;
    if (major == 4) {
        size = syncsafe(data.size());
    } else {
        for (int shift : {24, 16, 8, 0})
            size += static_cast<char>((data.size() >> shift) & 0xFF);
    }
    return id + size + '\0' + format + data;
}

/// An ID3v2 tag of version `major` around `frames`, with `padding` zero bytes after them.
std::string tag(const std::string& frames, std::size_t padding = 0, int major = 3, char flags = '\0') {
    // The tag size is syncsafe in either version and leaves out the 10-byte tag header. Zero bytes
    // are added as single characters, since a plain C string would end at the first one.
    return "ID3"s + static_cast<char>(major) + '\0' + flags + syncsafe(frames.size() + padding) + frames +
           std::string(padding, '\0');
}

/// A tag with a title of `titleBytes` letters.
std::string id3(std::size_t titleBytes) {
    // The leading 3 is the text encoding byte, so the data is one byte longer than the title:
    // id3(300) comes to 10 + 10 + 301 = 321 bytes.
    return tag(frame("TIT2", "\x03" + std::string(titleBytes, 'T')));
}

// An ID3v1 tag has a fixed size of 128 bytes: the 3 of its mark and 125 more.
std::string id3v1() {
    return "TAG" + std::string(125, ' ');
}

/// An APEv2 tag: an optional 32-byte header, one item, and the footer whose size counts items and footer.
std::string ape(bool withHeader) {
    // The item is its value size (5, little-endian), 4 flag bytes, the key with its closing zero,
    // then the value: 4 + 4 + 6 + 5 = 19 bytes.
    const std::string item = "\x05\x00\x00\x00\x00\x00\x00\x00Title\0Tune1"s;
    auto block = [&](bool isHeader) {
        std::string b = "APETAGEX\xD0\x07\x00\x00"s;
        // 19 + 32 = 51. The header is left out of this count even when there is one.
        const std::uint32_t size = static_cast<std::uint32_t>(item.size() + 32);
        for (int i = 0; i < 4; ++i)
            b += static_cast<char>((size >> (8 * i)) & 0xFF);
        b += "\x01\x00\x00\x00"s; // one item
        // The flags are little-endian, so the telling bits sit in the last byte: 0x80 says that
        // the tag has a header, and 0x20 on top of it marks this block as that header. The
        // explicit length of 3 keeps the zeros.
        b += std::string("\x00\x00\x00", 3) + (withHeader ? (isHeader ? "\xA0"s : "\x80"s) : "\x00"s);
        return b + std::string(8, '\0');
    };
    return (withHeader ? block(true) : "") + item + block(false);
}

/// A stand-in for a random tail: bytes from a fixed generator.
std::string noise(std::size_t n) {
    // The seed is fixed, so runs are repeatable and a shorter result is the beginning of a longer
    // one.
    std::string out(n, '\0');
    std::uint32_t x = 12345;
    for (auto& c : out) {
        x = x * 1664525u + 1013904223u;
        // The high byte is taken because the low bits of such a generator repeat after a few
        // steps.
        c = static_cast<char>(x >> 24);
    }
    return out;
}

bool sniff(const std::string& bytes) {
    return Mp3Sniffer::looksLikeMp3(bytes.size(), [&](std::uint64_t offset, std::size_t length) {
        // A read at or past the end gives nothing, since substr throws for an offset beyond the
        // size; a read that runs over the end comes back short.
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
    // 0x92 sets the padding bit, which adds one byte: 417 + 1.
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
    // A good start, so that what follows it has to decide the verdict.
    const std::string two = frames(MPEG1_L3, 417, 2);
    // The reserved and bad headers each spoil one field of the good one. Neighbouring frames may
    // change bitrate, 0xA0 being 160 kbps with 144 * 160000 / 44100 = 522 bytes, but a switch to
    // MPEG 2 is refused. Whole frames must reach the end of the file or a closing tag, so a last
    // frame with 204 of its 417 bytes fails, as does more data after an ID3v1 tag.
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
                 // The size field starts 12 bytes into the 32-byte footer, so 20 from the end. It
                 // now claims 65535 bytes, while the file has 834 + 51 = 885.
                 std::string apeTag = ape(false);
                 return apeTag.replace(apeTag.size() - 20, 4, "\xFF\xFF\x00\x00"s); // the footer's size field
             }(),
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sniff(c.bytes), c.mp3) << c.what;
}

TEST(Mp3SnifferTest, TagsMustDescribeTheRecordingAndHoldNoOtherFile) {
    // At 40 * 417 = 16680 bytes this outweighs the tags of 3 to 4 KB below; the cases that must be
    // called too large use a single frame instead.
    const std::string audio = frames(MPEG1_L3, 417, 40); // about a second
    // Behind the signature is only noise, yet it passes as a cover: a picture is known by its
    // opening bytes, not by decoding it. The zip below carries the same noise, so the signature is
    // what separates the two.
    const std::string png = "\x89PNG\r\n\x1A\n"s + noise(3000);
    const std::string zip = "PK\x03\x04"s + noise(3000);
    // The text needs a literal of its own, because a hex escape takes every hex digit after it and
    // would swallow the A. With the encoding byte it is 17 bytes long, the 0x11 of the ID3v2.2
    // case.
    const std::string text = "\x03"s + "A prepared piano";
    struct Case {
        const char* what;
        std::string bytes;
        const char* problem; ///< nullptr: accepted; else a word of the refusal
    };
    // The compressed frame and the unsynchronised tag carry the same text that the first case gets
    // accepted, so the flag alone is what has them refused.
    const Case cases[] = {
        {"texts, a comment, a link, a small private frame",
         tag(frame("TIT2", text) + frame("TPE1", "\x00Someone"s) +
                 frame("COMM", "\x03"
                               "eng\0A note"s) +
                 frame("WOAR", "https://example.org/") + frame("PRIV", "owner\0\x01\x02\x03"s) +
                 frame("TXXX", "\x01\xFF\xFE"
                               "A\0\0\0B\0"s),
             100) +
             audio,
         nullptr},
        {"a cover picture", tag(frame("APIC", "\x00image/png\0\x03\0"s + png)) + audio, nullptr},
        {"ID3v2.4 with syncsafe frame sizes",
         tag(frame("TIT2", text, 4) + frame("TALB", text, 4), 10, 4) + audio, nullptr},
        {"ID3v2.2", "ID3\x02\0\0"s + syncsafe(6 + 17) + "TT2" + "\0\0\x11"s + text + audio, nullptr},
        {"2 MB of archive in a tag before one frame",
         tag(frame("TXXX", "\x00zip\0"s + "PK\x03\x04"s + noise(2 << 20))) + frames(MPEG1_L3, 417, 1),
         "larger"},
        {"a 20 KB tag before a single frame",
         tag(frame("TIT2", "\x03"s + std::string(20000, 'a'))) + frames(MPEG1_L3, 417, 1), "larger"},
        {"an archive in a text frame",
         tag(frame("TXXX", "\x00"
                           "d\0"s +
                               zip)) +
             audio,
         "something other"},
        {"an archive as the picture", tag(frame("APIC", "\x00image/png\0\x03\0"s + zip)) + audio,
         "something other"},
        {"a picture that is no picture", tag(frame("APIC", "\x00image/png\0\x03\0"s + noise(500))) + audio,
         "something other"},
        {"markup in a comment",
         tag(frame("COMM", "\x00"
                           "eng\0<script>alert(1)</script>"s)) +
             audio,
         "something other"},
        {"binary bytes in a text frame", tag(frame("TIT2", "\x00"s + noise(500))) + audio, "something other"},
        {"a general object frame",
         tag(frame("GEOB", "\x00"
                           "a\0b\0c\0"s +
                               noise(200))) +
             audio,
         "something other"},
        {"a compressed frame", tag(frame("TIT2", text, 3, '\x80')) + audio, "something other"},
        {"an unsynchronised tag", tag(frame("TIT2", text), 0, 3, '\x80') + audio, "something other"},
        {"bytes hidden after the padding", tag(frame("TIT2", text) + std::string(50, '\0') + "data") + audio,
         "something other"},
        {"a private frame of 4 KB", tag(frame("PRIV", "o\0"s + noise(4000))) + audio, "something other"},
        {"an APE tag", audio + ape(true), nullptr},
        {"an archive in an APE tag",
         audio +
             [] {
                 std::string t = ape(false);
                 // Five bytes replace five, so the item and tag sizes still hold and only the
                 // content can be the reason for the refusal.
                 return t.replace(t.find("Tune1"), 5, "PK\x03\x04x"s);
             }(),
         "something other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto problem =
            Mp3Sniffer::problem(c.bytes.size(), [&](std::uint64_t offset, std::size_t length) {
                return offset >= c.bytes.size() ? std::string() : c.bytes.substr(offset, length);
            });
        if (!c.problem) {
            // The message is evaluated only on failure, when there is a problem to dereference.
            EXPECT_FALSE(problem) << *problem;
        } else {
            // ASSERT leaves the test here if there is no problem, as the lines below dereference
            // it.
            ASSERT_TRUE(problem);
            EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
            EXPECT_EQ(problem->back(), '.');
        }
    }
}
