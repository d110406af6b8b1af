/*
 * Checks the bytes a WaveFile produces, both when it builds them in memory and when it streams
 * them into a WaveSink. le16, le32 and sample16 read header fields and samples back out of the raw
 * bytes. The header comes first and each write appends frames; the size fields are brought up to
 * date by getWavefile in memory or by finish on a sink. The later tests go to the limits of the
 * 16-bit and 32-bit header fields, where a format or a write must be refused rather than wrap.
 */
#include "engine/util/WaveFile.h"

#include "tests/engine/EngineTestHelpers.h"

#include "engine/musicprocessor/MultiChannelAudioBuffer.h"
#include "engine/musicprocessor/MusicProcessorError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using engine::MultiChannelAudioBuffer;
using engine::MusicProcessorError;
using engine::WaveFile;

namespace {

using enginetest::failureOf;

// Least significant byte first. The bytes become int before the shift, so the top one is cast to
// keep a value of 128 or more out of the sign bit.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint16_t(b[at] | b[at + 1] << 8);
}
std::int16_t sample16(const std::vector<std::uint8_t>& b, std::size_t frame, std::size_t channel,
                      std::size_t channels = 2) {
    // The samples start behind the 44-byte header, with the channels of a frame side by side.
    // Frame 8191, channel 1 of a stereo file is at 44 + 2 * (8191 * 2 + 1) = 32810.
    return std::int16_t(le16(b, 44 + 2 * (frame * channels + channel)));
}

// A mono buffer holding the given values.
MultiChannelAudioBuffer monoOf(const std::vector<double>& values) {
    MultiChannelAudioBuffer buffer(std::uint32_t(values.size()), 1);
    for (std::size_t i = 0; i < values.size(); ++i)
        (*buffer.channels[0])[std::uint32_t(i)].value = values[i];
    return buffer;
}

} // namespace

TEST(WaveFileTest, HeaderOfAnEmptyStereoFile) {
    WaveFile file(2, 16, 44100);
    const auto& b = file.getWavefile();
    ASSERT_EQ(b.size(), 44u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36 without sample data.
    EXPECT_EQ(le32(b, 4), 36u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(b, 16), 16u);
    EXPECT_EQ(le16(b, 20), 1u);
    EXPECT_EQ(le16(b, 22), 2u);
    EXPECT_EQ(le32(b, 24), 44100u);
    EXPECT_EQ(le32(b, 28), 176400u);
    EXPECT_EQ(le16(b, 32), 4u);
    EXPECT_EQ(le16(b, 34), 16u);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(le32(b, 40), 0u);
}

TEST(WaveFileTest, BlocksAppendAndSizesFollowEveryTake) {
    WaveFile file(2, 16, 44100);
    MultiChannelAudioBuffer block(8192, 2);
    (*block.channels[0])[0].value = 0.5;
    (*block.channels[1])[0].value = -0.5;
    (*block.channels[1])[8191].value = 1;
    for (int i = 0; i < 3; ++i)
        file.write(block);
    auto& b = file.getWavefile();
    ASSERT_EQ(b.size(), 44u + 3 * 32768);
    // 3 blocks of 8192 frames at 4 bytes are 98304 bytes of samples; the RIFF size is 36 more.
    EXPECT_EQ(le32(b, 40), 98304u);
    EXPECT_EQ(le32(b, 4), 98340u);
    // 0.5 * 32767 = 16383.5 is cut toward zero, so -0.5 gives -16383 and not -16384.
    EXPECT_EQ(sample16(b, 0, 0), 16383);
    EXPECT_EQ(sample16(b, 0, 1), -16383);
    EXPECT_EQ(sample16(b, 8191, 1), 32767);
    EXPECT_EQ(sample16(b, 8192, 0), 16383);

    // Writing after a take goes on appending to the same bytes; the next take fills the sizes in again.
    file.write(block, 10, 20);
    // This call has to come before the size fields are read: it fills them in and returns the same
    // vector, so b sees them. The end index is exclusive: 10 to 20 is ten frames or 40 bytes, and
    // 5 to 5 below is none.
    EXPECT_EQ(&file.getWavefile(), &b);
    EXPECT_EQ(b.size(), 44u + 3 * 32768 + 40);
    EXPECT_EQ(le32(b, 40), 98344u);
    file.write(block, 5, 5);
    EXPECT_EQ(file.getWavefile().size(), 44u + 3 * 32768 + 40);
}

TEST(WaveFileTest, SampleValuesTruncateAndClipAtBothDepths) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> values = {1, 1.5, -1, -3, 0.5, -0.5, 0, nan, 0.99999, -0.99999, 1e-9};
    WaveFile wide(1, 16, 22050);
    wide.write(monoOf(values));
    const auto& w = wide.getWavefile();
    // Full scale is 32767 both ways, so -3 clips to -32767, not -32768; 0.99999 * 32767 = 32766.67
    // loses its fraction, and NaN becomes 0.
    const std::vector<int> expected16 = {32767, 32767, -32767, -32767, 16383, -16383, 0, 0, 32766, -32766, 0};
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(sample16(w, i, 0, 1), expected16[i]) << "value " << values[i];

    const std::vector<double> values8 = {-1, 0, 1, 0.5, -2, 3, nan, -0.5};
    // 8-bit samples are unsigned around 128 with 127 steps each way: 0.5 gives 128 + 63 = 191 and
    // -0.5 gives 128 - 63 = 65. Below -1 the result is 0, one under what -1 gives, and NaN is 0
    // too, not the 128 of silence.
    const std::vector<int> expected8 = {1, 128, 255, 191, 0, 255, 0, 65};
    WaveFile narrow(1, 8, 96000);
    narrow.write(monoOf(values8));
    const auto& n = narrow.getWavefile();
    EXPECT_EQ(le16(n, 34), 8u);
    EXPECT_EQ(le32(n, 28), 96000u);
    for (std::size_t i = 0; i < values8.size(); ++i)
        EXPECT_EQ(int(n[44 + i]), expected8[i]) << "value " << values8[i];
}

TEST(WaveFileTest, RefusesBadFormatsAndBadWritesWithoutWritingAnything) {
    EXPECT_EQ(failureOf([] { WaveFile(2, 24, 44100); }), "Problematic bitdepth in wave file creation.");
    EXPECT_EQ(failureOf([] { WaveFile(2, 16, 32000); }), "Problematic samplerate in wave file creation.");
    // None of the three arguments is acceptable, and the message shows that the channel count is
    // tested first.
    EXPECT_EQ(failureOf([] { WaveFile(0, 24, 32000); }), "Trying to create a zero channel wave file.");
    for (const unsigned rate : {11025u, 22050u, 44100u, 48000u, 96000u})
        EXPECT_NO_THROW(WaveFile(1, 8, rate));

    WaveFile file(2, 16, 44100);
    MultiChannelAudioBuffer mono(16, 1), stereo(16, 2);
    EXPECT_EQ(failureOf([&] { file.write(mono); }),
              "Trying to write 1 channel(s) into a wave file created with 2 channel(s)");
    EXPECT_EQ(failureOf([&] { file.write(stereo, 0, -2); }), "Illegal startIndex or endIndex");
    EXPECT_EQ(failureOf([&] { file.write(stereo, -1); }), "Illegal startIndex or endIndex");
    // Beyond a channel's end, or with a slot absent: refused whole rather than half written.
    EXPECT_EQ(failureOf([&] { file.write(stereo, 0, 17); }), "Illegal startIndex or endIndex");
    // Two slots match the file's channel count, so that check passes; the second slot stays unset,
    // and that is what must be refused.
    MultiChannelAudioBuffer holey = MultiChannelAudioBuffer::createEmpty(2);
    holey.setChannel(0, stereo.channels[0]);
    EXPECT_EQ(failureOf([&] { file.write(holey); }), "Trying to write an absent channel into a wave file");
    EXPECT_EQ(file.getWavefile().size(), 44u);
}

TEST(WaveFileTest, StereoBlocksConvertLikeSingleSamples) {
    // The stereo 16-bit path converts several frames at once: every value, at every place of a group and in
    // the frames left over after the last whole group, must come out as toSample16 gives it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> values = {
        1,           1.5,          -1,      -3,       0.5,  -0.5,    0,     -0.0,   nan,       -nan,
        inf,         -inf,         0.99999, -0.99999, 1e-9, -1e-300, 1e300, -1e300, 1 + 1e-16, 0.999999999999,
        1.0 / 32767, -2.0 / 32767, 0.7,     -0.3};
    for (std::size_t frames : {std::size_t(1), std::size_t(3), values.size(), values.size() + 5}) {
        MultiChannelAudioBuffer block(std::uint32_t(frames + 7), 2);
        // The right channel steps through the same 24 values seven at a time; 7 and 24 share no
        // factor, so a run of 24 frames meets each of them there too, in another order.
        for (std::size_t i = 0; i < frames + 7; ++i) {
            (*block.channels[0])[std::uint32_t(i)].value = values[i % values.size()];
            (*block.channels[1])[std::uint32_t(i)].value = values[(i * 7 + 3) % values.size()];
        }
        WaveFile file(2, 16, 44100);
        // The range starts at 7 - frames % 4, so 29 frames run from 6 to 35 and 3 frames from 4 to
        // 7; the length is still frames. cell below is this start plus i.
        file.write(block, 7 - int(frames % 4),
                   int(frames + 7 - frames % 4)); // groups start off the first frame
        const auto& b = file.getWavefile();
        ASSERT_EQ(b.size(), 44 + 4 * frames);
        for (std::size_t i = 0; i < frames; ++i) {
            const std::size_t cell = i + 7 - frames % 4;
            EXPECT_EQ(sample16(b, i, 0), WaveFile::toSample16(values[cell % values.size()]))
                << frames << "/" << i;
            EXPECT_EQ(sample16(b, i, 1), WaveFile::toSample16(values[(cell * 7 + 3) % values.size()]))
                << frames << "/" << i;
        }
    }
    // The loop measures against toSample16 itself, so its results at the extremes are pinned to
    // plain numbers here.
    EXPECT_EQ(WaveFile::toSample16(inf), 32767);
    EXPECT_EQ(WaveFile::toSample16(-inf), -32767);
    EXPECT_EQ(WaveFile::toSample16(-nan), 0);
}

namespace {

// A sink that keeps what it is given, and can be told to fail.
struct MemorySink : engine::WaveSink {
    std::vector<std::uint8_t> bytes;
    bool failAppend = false;
    void append(const std::uint8_t* data, std::size_t count) override {
        // Throws before inserting, so bytes keeps exactly what was accepted up to then.
        if (failAppend)
            throw std::runtime_error("disk full");
        bytes.insert(bytes.end(), data, data + count);
    }
    void overwrite(std::size_t offset, const std::uint8_t* data, std::size_t count) override {
        ASSERT_LE(offset + count, bytes.size());
        std::copy(data, data + count, bytes.begin() + std::ptrdiff_t(offset));
    }
};

} // namespace

TEST(WaveFileTest, StreamedFileHasTheBytesOfTheFileBuiltInMemory) {
    MultiChannelAudioBuffer block(8192, 2);
    for (std::uint32_t i = 0; i < 8192; ++i) {
        (*block.channels[0])[i].value = std::sin(i * 0.01);
        (*block.channels[1])[i].value = 1.3 * std::cos(i * 0.003);
    }
    WaveFile memory(2, 16, 44100);
    MemorySink sink;
    WaveFile streamed(2, 16, 44100, sink);
    EXPECT_EQ(sink.bytes.size(), 44u); // the header goes out at once
    for (WaveFile* file : {&memory, &streamed}) {
        file->write(block);
        file->write(block, 100, 333);
        file->write(block, 5, 5);
    }
    // The header went out before any sample, so its sizes have to be overwritten afterwards;
    // without finish the two files would differ in those fields.
    streamed.finish();
    EXPECT_EQ(sink.bytes, memory.getWavefile());
    EXPECT_EQ(streamed.size(), memory.getWavefile().size());
    // Writing on after a finish, and finishing again, keeps the two alike.
    memory.write(block, 0, 10);
    streamed.write(block, 0, 10);
    streamed.finish();
    EXPECT_EQ(sink.bytes, memory.getWavefile());
    EXPECT_EQ(failureOf([&] { streamed.getWavefile(); }),
              "A wave file streamed into a sink holds no bytes to take");

    // A sink's failure reaches the writer, and the file's length stays what the sink holds.
    sink.failAppend = true;
    // By now 8192 + 233 + 10 frames are out, which makes 44 + 4 * 8435 = 33784 bytes. size may
    // count a block once the sink has accepted it, not before.
    EXPECT_THROW(streamed.write(block), std::runtime_error);
    EXPECT_EQ(streamed.size(), sink.bytes.size());
}

TEST(WaveFileTest, RefusesWhatItsHeaderCannotHold) {
    // The channel count and a frame's bytes are 16-bit fields, the bytes per second a 32-bit one: 65,536
    // channels used to give a header of 0 channels, and 32,767 at 16 bits and 96 kHz a wrapped byte rate.
    struct Format {
        std::uint32_t channels, bits, rate;
    };
    // 32768 channels * 2 bytes = 65536 is too much for the frame size, and 32767 * 2 * 96000 =
    // 6291264000 for the byte rate. The last format has so many channels that a product taken in
    // 32 bits would wrap before it could be compared.
    for (const Format& f : {Format{65536, 8, 11025}, Format{32768, 16, 11025}, Format{32767, 16, 96000},
                            Format{65535, 8, 96000}, Format{4294967295u, 16, 44100}}) {
        EXPECT_EQ(failureOf([&] { WaveFile(f.channels, f.bits, f.rate); }),
                  "Trying to create a wave file of " + std::to_string(f.channels) + " channels at " +
                      std::to_string(f.bits) + " bits and " + std::to_string(f.rate) +
                      " Hz, more than its header can hold.");
    }
    // Both are just inside the limits: 65535 * 48000 = 3145680000 bytes per second, and a frame of
    // 32767 * 2 = 65534 bytes.
    for (const Format& f : {Format{65535, 8, 48000}, Format{32767, 16, 44100}}) {
        WaveFile file(f.channels, f.bits, f.rate);
        const std::vector<std::uint8_t>& bytes = file.getWavefile();
        const std::uint32_t blockAlign = f.channels * f.bits / 8;
        EXPECT_EQ(le16(bytes, 22), f.channels);
        EXPECT_EQ(le32(bytes, 28), f.rate * blockAlign);
        EXPECT_EQ(le16(bytes, 32), blockAlign);
    }
    // 0xFFFFFFFF - 35 + 36 is 2^32, one more than the RIFF size can state; one byte less,
    // MAX_DATA_BYTES, is the largest that fits.
    EXPECT_EQ(failureOf([] { WaveFile::header(1, 2, 16, 44100, 0xFFFFFFFFu - 35); }),
              "Trying to write more sample data than a wave file can hold (4 GiB).");
    const auto largest = WaveFile::header(1, 2, 16, 44100, std::uint32_t(WaveFile::MAX_DATA_BYTES));
    EXPECT_EQ(le32(std::vector<std::uint8_t>(largest.begin(), largest.end()), 4), 0xFFFFFFFFu);
}

// Keeps the header and whatever is written over it, and only counts the rest.
struct CountingSink : engine::WaveSink {
    std::vector<std::uint8_t> header;
    std::uint64_t appended = 0;
    void append(const std::uint8_t* data, std::size_t count) override {
        // The file sends its whole header as the first append, so that call is the one to keep.
        if (header.empty())
            header.assign(data, data + count);
        appended += count;
    }
    void overwrite(std::size_t offset, const std::uint8_t* data, std::size_t count) override {
        ASSERT_LE(offset + count, header.size());
        std::copy(data, data + count, header.begin() + std::ptrdiff_t(offset));
    }
};

TEST(WaveFileTest, AStreamedFileStopsAtTheLargestSizeItsHeaderCanState) {
    // The RIFF size (the sample data and 36 bytes) is a 32-bit field: a file of 4 GiB or more used to get
    // wrapped sizes and be reported written.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "converts 4 GiB of samples: a second or two optimised, most of a minute instrumented";
#endif
    constexpr std::uint32_t FRAMES = 1 << 20;
    MultiChannelAudioBuffer block(FRAMES, 2);
    CountingSink sink;
    WaveFile file(2, 16, 44100, sink);
    // A block is 4 * 2^20 = 4194304 bytes, so 1023 whole ones fit. That leaves 4194267 bytes:
    // 1048566 frames and 3 bytes over, too few for another frame.
    const std::uint64_t fullBlocks = WaveFile::MAX_DATA_BYTES / (4 * FRAMES);
    for (std::uint64_t i = 0; i < fullBlocks; ++i)
        file.write(block);
    const auto lastFrames = std::int32_t((WaveFile::MAX_DATA_BYTES - fullBlocks * 4 * FRAMES) / 4);
    file.write(block, 0, lastFrames);
    const std::uint64_t data = fullBlocks * 4 * FRAMES + std::uint64_t(lastFrames) * 4;
    ASSERT_LE(WaveFile::MAX_DATA_BYTES - data, 3u) << "no room left for another frame";

    EXPECT_EQ(failureOf([&] { file.write(block, 0, 1); }),
              "Trying to write more sample data than a wave file can hold (4 GiB).");
    // 44 + data is 4294967300, past what 32 bits hold, so the length is compared in 64; the RIFF
    // size, 36 + data = 4294967292, still fits its field.
    EXPECT_EQ(file.size(), 44 + data);
    EXPECT_EQ(sink.appended, 44 + data);
    file.finish();
    EXPECT_EQ(le32(sink.header, 4), 36 + data);
    EXPECT_EQ(le32(sink.header, 40), data);
}
