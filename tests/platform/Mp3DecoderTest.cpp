// The MP3 decoder over libmpg123: exact gapless lengths, piecewise decoding, and clear errors for bad bytes.
#include "platform/mp3/Mp3Decoder.h"
#include "engine/musicprocessor/BufferingSoundWrapped.h"
#include "platform/mp3/Mp3Sound.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

using platform::Mp3Decoder;
using platform::Mp3Error;

namespace {

// The paths start from where this source file was compiled, so the tests need the source tree with
// its assets when they run.
const std::filesystem::path SOURCE_DIR = std::filesystem::path(__FILE__).parent_path();
const std::filesystem::path NOTES_DIR = SOURCE_DIR / "../../app/assets/mp3";

// A file that cannot be opened records a failure but does not stop the test; the caller goes on
// with empty bytes.
QByteArray readFile(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << path;
    return file.readAll();
}

std::vector<std::filesystem::path> noteFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(NOTES_DIR))
        if (entry.path().extension() == ".mp3")
            files.push_back(entry.path());
    // A directory iterator promises no order, so sorting keeps the sequence of notes the same on
    // every run.
    std::sort(files.begin(), files.end());
    return files;
}

/// The audio length LAME records in its tag in the first frame: frames x 1152 minus encoder delay and
/// padding.
long long lameRecordedLength(const QByteArray& mp3) {
    // The tag is marked "Info" for constant and "Xing" for variable bit rate, and it sits near the
    // start of the first frame. A match after byte 64 is taken for chance bytes in the audio and
    // ignored. A file without a usable tag gives -1.
    qsizetype at = mp3.indexOf("Info");
    if (at < 0 || at > 64)
        at = mp3.indexOf("Xing");
    if (at < 0 || at > 64)
        return -1;
    // Bytes go through unsigned char, since a signed char of 0x80 or more would spread its sign
    // over the higher bits. For the same reason be32 widens the top byte to long long before
    // shifting it by 24.
    auto byte = [&mp3](qsizetype i) { return static_cast<unsigned char>(mp3[i]); };
    auto be32 = [&](qsizetype i) {
        return (static_cast<long long>(byte(i)) << 24) | (byte(i + 1) << 16) | (byte(i + 2) << 8) |
               byte(i + 3);
    };
    const long long flags = be32(at + 4);
    qsizetype pos = at + 8;
    long long frames = -1;
    // The flags say which fields follow, in this order: 1 the frame count, 2 the byte count, 4 a
    // seek table of 100 bytes, 8 a quality value. Absent fields take no space, so the position of
    // what comes next depends on them. With all four set, the encoder name starts at at + 8 + 4 +
    // 4 + 100 + 4 = at + 120.
    if (flags & 1) {
        frames = be32(pos);
        pos += 4;
    }
    pos += (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
    if (frames < 0 || mp3.mid(pos, 4) != "LAME")
        return -1;
    // Delay and padding are 12 bits each, packed into three bytes that start 21 bytes after the
    // "L" of "LAME". The bytes 24 04 5c (hex) give a delay of 0x240 = 576 and a padding of 0x45c =
    // 1116; with 10 frames the length is then 11520 - 576 - 1116 = 9828.
    const qsizetype delays = pos + 21;
    const int delay = (byte(delays) << 4) | (byte(delays + 1) >> 4);
    const int padding = ((byte(delays + 1) & 0x0f) << 8) | byte(delays + 2);
    return frames * 1152 - delay - padding;
}

// Decodes with one decoder in steps of the given size and checks its contract on the way: new
// frames are appended to the vector, two samples each, and a count below the step means the end.
// If the sound's length is a multiple of the step, the last full step looks like any other, and
// one more call returning 0 ends the loop.
std::vector<float> decodeInPieces(const QByteArray& mp3, std::size_t piece) {
    Mp3Decoder decoder(mp3);
    std::vector<float> frames;
    std::size_t got = 0;
    do {
        const std::size_t before = frames.size();
        got = decoder.decodeFrames(piece, frames);
        EXPECT_EQ(frames.size() - before, got * 2);
        EXPECT_LE(got, piece);
    } while (got == piece);
    EXPECT_EQ(decoder.decodeFrames(piece, frames), 0u) << "a finished sound stays finished";
    EXPECT_TRUE(decoder.atEnd());
    EXPECT_FALSE(decoder.failed()) << decoder.errorText();
    return frames;
}

// Gives 0 for no samples, so an empty decode fails the check against near silence too.
double peakOf(const std::vector<float>& samples) {
    double peak = 0;
    for (float s : samples)
        peak = std::max(peak, static_cast<double>(std::fabs(s)));
    return peak;
}

struct BadInput {
    const char* what;
    QByteArray bytes;
};

QByteArray riffWave() {
    // The length 16 is passed because the header holds zero bytes, and without it the array would
    // end at the first of them.
    QByteArray wav("RIFF\x24\x10\x00\x00WAVEfmt ", 16);
    wav.append(QByteArray(4096, '\x11'));
    return wav;
}

QByteArray pseudoRandom(int size) {
    QByteArray bytes(size, '\0');
    // The fixed start value makes the noise the same on every run, so a failure can be repeated.
    // The unsigned state wraps around by design, and its top byte is used because the low bits of
    // such a generator repeat after short cycles.
    unsigned state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

} // namespace

TEST(Mp3DecoderTest, BytesThatAreNotAnMp3AreRefusedWithAText) {
    const BadInput cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("this is not an mp3, just some text that goes on for a while")},
        {"wave file", riffWave()},
        {"noise", pseudoRandom(20000)},
        {"zeros", QByteArray(20000, '\0')},
    };
    for (const BadInput& input : cases) {
        SCOPED_TRACE(input.what);
        // All three ways in have to refuse the bytes: the constructor here, then decodeAll and
        // Mp3Sound below. FAIL() is no exception but returns from the test, so an accepted input
        // also ends the remaining cases.
        try {
            Mp3Decoder decoder(input.bytes);
            FAIL() << "accepted";
        } catch (const Mp3Error& error) {
            EXPECT_NE(std::string(error.what()).find("MP3"), std::string::npos) << error.what();
        }
        EXPECT_THROW(Mp3Decoder::decodeAll(input.bytes), Mp3Error);
        EXPECT_THROW(platform::Mp3Sound{input.bytes}, Mp3Error);
    }
}

TEST(Mp3DecoderTest, EveryNoteDecodesToExactlyTheLengthLameRecorded) {
    const auto files = noteFiles();
    // The fixed count guards the loop: with an empty or incomplete folder it would pass having
    // checked few notes or none.
    ASSERT_EQ(files.size(), 37u);
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const QByteArray mp3 = readFile(path);
        // This length comes from the test's own reading of the tag, so it checks the decoder
        // against the file rather than against itself.
        const long long recorded = lameRecordedLength(mp3);
        ASSERT_GT(recorded, 0) << "no LAME tag";
        const std::vector<float> frames = Mp3Decoder::decodeAll(mp3);
        EXPECT_EQ(static_cast<long long>(frames.size() / 2), recorded);
        EXPECT_EQ(Mp3Decoder(mp3).expectedFrames(), recorded);
        EXPECT_GT(peakOf(frames), 0.3) << "decoded to (near) silence";
        EXPECT_LE(peakOf(frames), 1.0);
    }
}

TEST(Mp3DecoderTest, DecodingInPiecesGivesTheSameFramesAsDecodingWhole) {
    for (const char* name : {"G#1 MF STAC.mp3", "C4 MF STAC.mp3", "B7 MF STAC.mp3"}) {
        const QByteArray mp3 = readFile(NOTES_DIR / name);
        const std::vector<float> whole = Mp3Decoder::decodeAll(mp3);
        // Steps of 1 and 7 cut across the MP3's own frames of 1152, and 1152 matches their size.
        // The whole length ends exactly on a step, so the end shows only in an extra empty call.
        // The last is far beyond any sound, yet twice it still fits into size_t, so counting its
        // samples does not overflow.
        for (std::size_t piece :
             {std::size_t{1}, std::size_t{7}, std::size_t{1152}, std::size_t{4096}, whole.size() / 2,
              std::size_t{1} << 20, std::numeric_limits<std::size_t>::max() / 2}) {
            SCOPED_TRACE(std::string(name) + " in pieces of " + std::to_string(piece));
            EXPECT_EQ(decodeInPieces(mp3, piece), whole);
        }
    }
}

// Read a few bytes at a time as decoding needs them (a long saved recording): the same frames as a whole
// decode, the length its header records, and a read that breaks off ends the sound there, as failed.
TEST(Mp3DecoderTest, AnMp3ReadPieceByPieceDecodesAsWhenHeldWhole) {
    const QByteArray mp3 = readFile(NOTES_DIR / "C4 MF STAC.mp3");
    const std::vector<float> whole = Mp3Decoder::decodeAll(mp3);
    struct Case {
        std::size_t readAtMost;
        qsizetype breakAt; // the reader throws once this many bytes are given (-1: never)
    };
    for (const Case c : {Case{1, -1}, Case{333, -1}, Case{1 << 20, -1}, Case{500, mp3.size() / 2}}) {
        SCOPED_TRACE("reads of " + std::to_string(c.readAtMost) + ", breaking at " +
                     std::to_string(c.breakAt));
        qsizetype given = 0;
        // The decoder calls this reader again during decodeFrames, not only while it is
        // constructed, so all that the lambda captures has to outlive the decoder.
        Mp3Decoder decoder([&](std::uint8_t* into, std::size_t max) -> std::size_t {
            if (c.breakAt >= 0 && given >= c.breakAt)
                throw std::runtime_error("the disk went away");
            // A read gives the least of what was asked for, the case's limit, what is left of the
            // file and what is left before the break. Without a break the last term is the full
            // size and never decides. With a limit of 500 and a break at 1250, reads give at most
            // 500, 500 and 250 bytes, and the next one throws. At the end of the file the count is
            // 0.
            const auto count =
                std::min<qsizetype>({static_cast<qsizetype>(std::min(max, c.readAtMost)), mp3.size() - given,
                                     c.breakAt >= 0 ? c.breakAt - given : mp3.size()});
            std::memcpy(into, mp3.constData() + given, static_cast<std::size_t>(count));
            given += count;
            return static_cast<std::size_t>(count);
        });
        // The length has to be known before any audio is decoded, and also in the case whose
        // reader breaks off later.
        EXPECT_EQ(decoder.expectedFrames(), static_cast<long long>(whole.size() / 2));
        std::vector<float> frames;
        while (decoder.decodeFrames(4096, frames) == 4096) {
        }
        if (c.breakAt < 0) {
            EXPECT_FALSE(decoder.failed()) << decoder.errorText();
            EXPECT_EQ(frames, whole);
        } else {
            EXPECT_TRUE(decoder.failed());
            ASSERT_GT(frames.size(), 0u);
            // This has to hold before the comparison below, which walks through whole for as long
            // as frames lasts and would otherwise run past its end.
            ASSERT_LT(frames.size(), whole.size());
            EXPECT_TRUE(std::equal(frames.begin(), frames.end(), whole.begin()));
        }
    }
    // Bytes that are no MP3, more of them than one piece the decoder reads: refused, without reading on to
    // their end.
    std::size_t left = 300'000;
    EXPECT_THROW(Mp3Decoder([&](std::uint8_t* into, std::size_t max) {
                     const std::size_t count = std::min(max, left);
                     std::memset(into, 0x5a, count);
                     left -= count;
                     return count;
                 }),
                 Mp3Error);
    EXPECT_GT(left, 0u);
}

TEST(Mp3DecoderTest, TheSoundsOwnStreamAndItsDecodersReadIndependently) {
    const QByteArray mp3 = readFile(NOTES_DIR / "A5 MF STAC.mp3");
    platform::Mp3Sound sound(mp3);
    // decodeAll comes before the streaming on purpose: the stream below must still begin at frame
    // 0, so decoding whole may not move it.
    const std::vector<float> whole = sound.decodeAll();
    EXPECT_EQ(sound.frameCount(), static_cast<long long>(whole.size() / 2));

    std::vector<float> streamed;
    EXPECT_EQ(sound.decodeFrames(4096, streamed), 4096u);
    // The second decoder is opened and read while the sound's own stream stands at frame 4096. If
    // the two shared a position, the streamed frames would have a gap and differ from whole at the
    // end.
    auto other = sound.openDecoder();
    std::vector<float> fromOther;
    EXPECT_EQ(other->decodeFrames(4096, fromOther), 4096u);
    EXPECT_TRUE(std::equal(fromOther.begin(), fromOther.end(), whole.begin()))
        << "a new decoder starts at frame 0";
    while (sound.decodeFrames(4096, streamed) == 4096) {
    }
    EXPECT_EQ(streamed, whole);
}

TEST(Mp3DecoderTest, TheSamplePlayersWrapperReadsEveryFrameOfANote) {
    platform::Mp3Sound sound(readFile(NOTES_DIR / "D#5 MF STAC.mp3"));
    const std::vector<float> whole = sound.decodeAll();
    const auto length = static_cast<std::int32_t>(whole.size() / 2);
    engine::BufferingSoundWrapped wrapped(sound);
    // A voice reads in slices as it plays; the last slice runs past the end.
    std::vector<float> played;
    // The bound is one slice beyond the length, so a slice wholly past the end is read as well. A
    // length of 10000 gives slices from 0, 8192 and 16384: a full one, a partial one and one with
    // nothing left.
    for (std::int32_t position = 0; position < length + 8192; position += 8192) {
        const std::span<const float> data = wrapped.extractData(position, position + 8192);
        // The span's own size decides how much is taken, up to the 8192 frames asked for. Silence
        // added after the end would therefore show up as extra samples in the comparison with
        // whole.
        const std::size_t frames = std::min<std::size_t>(data.size() / 2, 8192);
        played.insert(played.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(2 * frames));
    }
    EXPECT_EQ(played, whole);
    EXPECT_EQ(wrapped.decodedFrames(), length);
    EXPECT_FALSE(wrapped.hasMoreData());
}

TEST(Mp3DecoderTest, MonoAndOtherRatesComeOutAs44100HzStereo) {
    struct Fixture {
        const char* file;
        std::size_t frames; // the tone's length at 44100 Hz
    };
    // At 44100 Hz, 8820 frames are 0.2 s and 11025 are 0.25 s.
    for (const Fixture& fixture : {Fixture{"mono-22050.mp3", 8820}, Fixture{"mono-44100.mp3", 11025}}) {
        SCOPED_TRACE(fixture.file);
        const std::vector<float> frames = Mp3Decoder::decodeAll(readFile(SOURCE_DIR / "data" / fixture.file));
        ASSERT_EQ(frames.size(), fixture.frames * 2);
        // ASSERT stops at the first frame whose sides differ, instead of reporting thousands of
        // them.
        for (std::size_t i = 0; i < frames.size(); i += 2)
            ASSERT_EQ(frames[i], frames[i + 1]) << "frame " << i / 2;
        EXPECT_NEAR(peakOf(frames), 0.5, 0.05);
        // A 440 Hz tone at 44100 Hz crosses zero upwards every 100.2 frames.
        int rising = 0;
        // Only left samples are compared, each with the one a frame earlier, so the loop starts at
        // the second frame.
        for (std::size_t i = 2; i < frames.size(); i += 2)
            rising += frames[i - 2] < 0 && frames[i] >= 0;
        // 8820 frames hold 88 periods of the tone and 11025 hold 110; the tolerance of 2 covers
        // crossings gained or lost at the two ends.
        EXPECT_NEAR(rising, static_cast<double>(fixture.frames) * 440.0 / 44100.0, 2.0);
    }
}

TEST(Mp3DecoderTest, ADamagedMp3IsReportedNotPassedOffAsSound) {
    const QByteArray good = readFile(NOTES_DIR / "C4 MF STAC.mp3");
    // The damage starts a third of the way in and replaces as many bytes as it removes, so the
    // size of the file and everything after the damage stay as they were.
    const qsizetype third = good.size() / 3;
    QByteArray zeroed = good;
    zeroed.replace(third, 1500, QByteArray(1500, '\0'));
    QByteArray scrambled = good;
    // The noise is computed from the position and so is the same on every run: at i = 1000,
    // 7919000 >> 3 is 989875, whose low byte is 0xb3.
    for (qsizetype i = third; i < third + 1500; ++i)
        scrambled[i] = static_cast<char>((i * 7919) >> 3);
    const BadInput cases[] = {
        {"cut in half", good.left(good.size() / 2)},
        {"cut after its first frames", good.left(1200)},
        {"a stretch of zeros", zeroed},
        {"a stretch of noise", scrambled},
    };
    for (const BadInput& input : cases) {
        SCOPED_TRACE(input.what);
        try {
            Mp3Decoder::decodeAll(input.bytes);
            FAIL() << "decoded without complaint";
        } catch (const Mp3Error& error) {
            EXPECT_NE(std::string(error.what()).find("MP3"), std::string::npos) << error.what();
        }
        // Streaming refuses the bytes at once, or ends the sound early and says why.
        try {
            // Both outcomes are accepted: an exception from the constructor lands in the empty
            // catch below, while a decoder that was made must end with failed() set and a text.
            // Its frames must then be fewer than expectedFrames(), so a caller can tell how much
            // is missing.
            Mp3Decoder decoder(input.bytes);
            std::vector<float> frames;
            while (decoder.decodeFrames(4096, frames) == 4096) {
            }
            EXPECT_TRUE(decoder.failed());
            EXPECT_FALSE(decoder.errorText().empty());
            EXPECT_LT(static_cast<long long>(frames.size() / 2), decoder.expectedFrames());
        } catch (const Mp3Error&) {
        }
    }
}

// The tests themselves use Qt only for files, byte arrays and strings, which need no application
// object.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
