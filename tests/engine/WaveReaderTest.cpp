/*
 * Checks how WaveReader locates the samples in a RIFF/WAVE byte buffer and decodes them to
 * interleaved stereo floats. The files are built in memory, mostly from the header WaveFile
 * writes, and then damaged or extended at fixed offsets. Reading takes two steps: layout walks the
 * chunks and describes the data, then decodeStereo takes the same bytes with that layout. A file
 * can pass the first step and still be refused by the second, so the two kinds of failure are
 * tested apart.
 */
#include "engine/util/WaveReader.h"

#include "engine/util/SampleRate.h"
#include "engine/util/WaveFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using engine::WaveFile;
using engine::WaveFormatError;
using engine::WaveReader;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lowest byte first, as RIFF stores its numbers: put(list, 3, 4) appends 3, 0, 0, 0.
void put(Bytes& bytes, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i)
        bytes.push_back(std::uint8_t(value >> (8 * i)));
}

// Copies exactly four characters, so the tag must have at least that many. The terminating zero is
// not written.
void putTag(Bytes& bytes, const char* tag) {
    bytes.insert(bytes.end(), tag, tag + 4);
}

// A file of the given format whose data chunk holds `data`; `extraChunk` goes between "WAVE" and "fmt ".
Bytes waveOf(std::uint16_t format, std::uint16_t channels, std::uint16_t bits, const Bytes& data,
             const Bytes& extraChunk = {}) {
    const auto head =
        WaveFile::header(format, channels, bits, engine::SAMPLE_RATE, std::uint32_t(data.size()));
    Bytes bytes(head.begin(), head.end());
    // Offset 12 is just past "RIFF", the RIFF size and "WAVE", where the first chunk starts.
    bytes.insert(bytes.begin() + 12, extraChunk.begin(), extraChunk.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    // Computed again because the header was made without knowing of the extra chunk. The RIFF tag
    // and the size field itself, 8 bytes, are not counted.
    const auto riffSize = std::uint32_t(bytes.size() - 8);
    std::memcpy(bytes.data() + 4, &riffSize, 4); // little-endian machine, as the files are
    return bytes;
}

// Gives the message of a WaveFormatError, or an empty string when the layout is read. Any other
// exception passes through and fails the test.
std::string failureOf(const Bytes& bytes, WaveReader::Reading reading) {
    try {
        WaveReader::layout(bytes.data(), bytes.size(), reading);
    } catch (const WaveFormatError& error) {
        return error.what();
    }
    return "";
}

TEST(WaveReaderTest, FindsTheSamplesPastOtherChunksAndPadding) {
    Bytes list;
    putTag(list, "LIST");
    put(list, 3, 4);
    list.insert(list.end(), {'a', 'b', 'c', 0}); // an odd size, padded to even
    const Bytes wave = waveOf(1, 2, 16, {1, 0, 2, 0, 3, 0, 4, 0}, list);
    const auto layout = WaveReader::layout(wave.data(), wave.size(), WaveReader::Reading::Complete);
    EXPECT_EQ(layout.format, WaveReader::FORMAT_PCM);
    EXPECT_EQ(layout.channels, 2);
    EXPECT_EQ(layout.sampleRate, engine::SAMPLE_RATE);
    EXPECT_EQ(layout.blockAlign, 4);
    EXPECT_EQ(layout.byteRate, engine::SAMPLE_RATE * 4);
    // 12 bytes of RIFF head, 12 of the padded LIST chunk, 24 of the format chunk and 8 of the data
    // chunk's tag and size. Without skipping the pad byte, the walk would look for the next tag
    // one byte early.
    EXPECT_EQ(layout.dataOffset, 12u + 12u + 24u + 8u);
    EXPECT_EQ(layout.frames(), 2u);
}

TEST(WaveReaderTest, RefusesWhatIsNotACompleteWaveFile) {
    const Bytes good = waveOf(1, 2, 16, Bytes(16, 0));
    Bytes riffTooLong = good;
    // The file has 60 bytes and a RIFF size of 52. Raising it to 56 promises four bytes more than
    // there are.
    riffTooLong[4] += 4;
    Bytes dataTooLong = good;
    dataTooLong[40] += 4; // the data chunk's size, now past the RIFF chunk's end
    Bytes shortFormat = good;
    // One of the smallest damages possible here: the fixed part of the format chunk takes 16
    // bytes.
    shortFormat[16] = 14;
    Bytes noFormat(good.begin(), good.begin() + 12);
    putTag(noFormat, "junk");
    put(noFormat, 0, 4);
    // The RIFF size is set to match the 20 bytes present, so the missing format chunk is the
    // failure and not a wrong length.
    noFormat[4] = 12;
    Bytes noData = good;
    // Only the tag changes. The chunk stays well formed and is skipped like any unknown one, so
    // the walk ends without having met data.
    std::memcpy(noData.data() + 36, "junk", 4);
    Bytes dataFirst;
    putTag(dataFirst, "RIFF");
    put(dataFirst, 12, 4);
    putTag(dataFirst, "WAVE");
    putTag(dataFirst, "data");
    put(dataFirst, 0, 4);
    struct Case {
        const char* what;
        Bytes bytes;
        const char* complete; // the failure reading it whole
        const char* toTheEnd; // reading what there is; "" when it reads
    };
    // Reading to the end forgives only sizes that promise too much. A missing, short or misplaced
    // chunk gives the same message in both modes.
    const Case cases[] = {
        {"empty", {}, "The sound is not a RIFF/WAVE file.", "The sound is not a RIFF/WAVE file."},
        {"RIFF alone", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '},
         "The sound is not a RIFF/WAVE file.", "The sound is not a RIFF/WAVE file."},
        {"riff size too long", riffTooLong,
         "The wave file is incomplete: its header promises more bytes than it holds.", ""},
        {"data size too long", dataTooLong, "The wave file is incomplete: a chunk runs past its end.", ""},
        {"format too short", shortFormat, "The wave file's format chunk is too short.",
         "The wave file's format chunk is too short."},
        {"no format", noFormat, "The wave file has no format chunk.", "The wave file has no format chunk."},
        {"no data", noData, "The wave file has no data chunk.", "The wave file has no data chunk."},
        {"data first", dataFirst, "The wave file has its data before its format.",
         "The wave file has its data before its format."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf(c.bytes, WaveReader::Reading::Complete), c.complete) << c.what;
        EXPECT_EQ(failureOf(c.bytes, WaveReader::Reading::ToTheEnd), c.toTheEnd) << c.what;
    }
}

TEST(WaveReaderTest, ACutShortFileReadsToTheEndOfItsBytes) {
    Bytes wave = waveOf(1, 2, 16, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0});
    wave.resize(wave.size() - 5); // one whole frame and a half left
    const auto layout = WaveReader::layout(wave.data(), wave.size(), WaveReader::Reading::ToTheEnd);
    // 12 data bytes less the 5 cut off leave 7. At 4 bytes a frame that is one frame, and the 3
    // bytes after it are not decoded.
    EXPECT_EQ(layout.dataBytes, 7u);
    EXPECT_EQ(layout.frames(), 1u);
    EXPECT_EQ(WaveReader::decodeStereo(wave.data(), layout),
              (std::vector<float>{1 / 32768.0f, 2 / 32768.0f}));
}

TEST(WaveReaderTest, DecodesEveryIntegerWidthAndFloatsAsStereo) {
    const float quarter = 0.25f;
    Bytes floatBits(4);
    // Copied in the machine's own byte order, which matches the file's only on a little-endian
    // machine.
    std::memcpy(floatBits.data(), &quarter, 4);
    Bytes extensible;
    struct Case {
        const char* what;
        std::uint16_t format, channels, bits;
        Bytes data;
        std::vector<float> stereo;
    };
    // Integers are divided by 2 to the power of bits - 1, so the lowest value is exactly -1 and
    // the highest stays just below 1. Eight-bit samples are unsigned and have 128 subtracted
    // first: 255 gives 127/128. In the 24-bit case 0xC00000 is -4194304, and divided by 8388608
    // that is -0.5. A mono sample appears twice, once for each side.
    const Case cases[] = {
        {"8-bit mono", 1, 1, 8, {0, 128, 255}, {-1, -1, 0, 0, 127 / 128.0f, 127 / 128.0f}},
        {"16-bit stereo", 1, 2, 16, {0x00, 0x80, 0xff, 0x7f}, {-1, 32767 / 32768.0f}},
        {"24-bit mono", 1, 1, 24, {0x00, 0x00, 0xc0}, {-0.5f, -0.5f}},
        {"32-bit stereo", 1, 2, 32, {0, 0, 0, 0x40, 0, 0, 0, 0x80}, {0.5f, -1}},
        {"float mono", 3, 1, 32, floatBits, {quarter, quarter}},
    };
    for (const Case& c : cases) {
        const Bytes wave = waveOf(c.format, c.channels, c.bits, c.data);
        const auto layout = WaveReader::layout(wave.data(), wave.size(), WaveReader::Reading::Complete);
        // Exact comparison works because each expected value is a small integer over a power of
        // two, which a float holds without rounding.
        EXPECT_EQ(WaveReader::decodeStereo(wave.data(), layout), c.stereo) << c.what;
    }
}

TEST(WaveReaderTest, AnExtensibleFileIsReadByItsSubFormat) {
    Bytes wave = waveOf(0xFFFE, 2, 32, Bytes(8, 0));
    // Grow the format chunk to 40 bytes: size 22 of extension, valid bits, channel mask, then the sub-format.
    Bytes extension(24, 0);
    // The extension's own length, which leaves out these two bytes: 24 - 2 = 22.
    extension[0] = 22;
    // The sub-format follows 2 bytes of length, 2 of valid bits and 4 of channel mask.
    extension[8] = 3; // KSDATAFORMAT_SUBTYPE_IEEE_FLOAT starts with 3, 0
    // 12 bytes of RIFF head, 8 of chunk head and 16 of format fields put the end of the format
    // chunk at 36.
    wave.insert(wave.begin() + 36, extension.begin(), extension.end());
    wave[16] = 40;
    wave[4] += 24;
    const auto layout = WaveReader::layout(wave.data(), wave.size(), WaveReader::Reading::Complete);
    // This check carries the test: the zero samples below would decode to 0 as integers too.
    EXPECT_EQ(layout.format, WaveReader::FORMAT_FLOAT);
    EXPECT_EQ(WaveReader::decodeStereo(wave.data(), layout), (std::vector<float>{0, 0}));
}

TEST(WaveReaderTest, DecodingRefusesWhatItCannotTurnIntoStereoAtTheEngineRate) {
    struct Case {
        std::uint16_t format, channels, bits;
        std::uint32_t rate;
        const char* failure;
    };
    // Each row has one property that decoding refuses, so its message cannot be hidden by another
    // refusal.
    const Case cases[] = {
        {2, 2, 16, engine::SAMPLE_RATE,
         "The wave file holds 16-bit samples of format 2; only integer PCM (8 to 32 bits) or 32-bit float "
         "samples are read."},
        {1, 2, 12, engine::SAMPLE_RATE,
         "The wave file holds 12-bit samples of format 1; only integer PCM (8 to 32 bits) or 32-bit float "
         "samples are read."},
        {3, 2, 64, engine::SAMPLE_RATE,
         "The wave file holds 64-bit samples of format 3; only integer PCM (8 to 32 bits) or 32-bit float "
         "samples are read."},
        {1, 6, 16, engine::SAMPLE_RATE, "The wave file has 6 channels; only mono or stereo sound is read."},
        {1, 2, 16, 48000, "The wave file's sample rate is 48000 Hz, not 44100 Hz."},
    };
    for (const Case& c : cases) {
        // The data chunk is empty, so the refusal has to come from the format fields and not from
        // any sample.
        const auto head = WaveFile::header(c.format, c.channels, c.bits, c.rate, 0);
        const Bytes wave(head.begin(), head.end());
        // Kept outside the try block: reading the layout must succeed even for formats that cannot
        // be decoded.
        const auto layout = WaveReader::layout(wave.data(), wave.size(), WaveReader::Reading::Complete);
        std::string failure;
        try {
            WaveReader::decodeStereo(wave.data(), layout);
        } catch (const WaveFormatError& error) {
            failure = error.what();
        }
        // If decoding did not throw, the string is still empty and differs from every expected
        // message.
        EXPECT_EQ(failure, c.failure);
    }
}

} // namespace
