// Runs tackpiano-render as a user would: on performance files and sound folders made here.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The status is the tool's exit code, or -1 when it did not exit normally, for example when a
// signal ended it.
struct ToolRun {
    int status;
    std::string output; // stdout and stderr
};

// Wraps a string in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The arguments reach the shell as they stand, so callers pass paths through quoted() first.
ToolRun runTool(const std::string& args) {
    const std::string command = quoted(TACKPIANO_RENDER_PATH) + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buf[4096];
    // Reads to the end of the output before pclose() waits for the tool, which could otherwise
    // block on a full pipe.
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe))
        output.append(buf, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

void writeText(const fs::path& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // tool run opens it.
    std::ofstream(path) << text;
}

std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // The top byte is widened before its shift because a byte promotes to int, where a shift by 24
    // could reach the sign bit. Bytes 00 00 08 00 give 8 << 16 = 524288.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
std::int16_t sampleAt(const std::vector<std::uint8_t>& b, std::size_t frame, int channel) {
    // Skips a 44-byte header, then 4 bytes a frame and 2 a channel: the right sample of frame 1
    // starts at 44 + 4 + 2 = 50.
    const std::size_t at = 44 + 4 * frame + 2 * std::size_t(channel);
    return std::int16_t(b[at] | b[at + 1] << 8);
}

// A 16-bit stereo 44100 Hz wave file of `frames` frames: left a ramp, right its negative.
std::vector<std::int16_t> writeRampWav(const fs::path& path, int frames) {
    std::vector<std::int16_t> left;
    std::ofstream out(path, std::ios::binary);
    // Both helpers write the value in the machine's own byte order, which matches the wave format
    // on a little-endian host.
    const auto put32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 100 frames give 36 + 400 = 436 in a
    // file of 444 bytes.
    put32(36 + 4 * std::uint32_t(frames));
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(2);
    put32(44100);
    // Bytes per second: 44100 frames of 4 bytes.
    put32(176400);
    put16(4);
    put16(16);
    out.write("data", 4);
    put32(4 * std::uint32_t(frames));
    for (int i = 0; i < frames; ++i) {
        // Climbs by 7 a frame from -15000 and wraps before 15000, so both the value and its
        // negative fit in 16 bits.
        const auto v = std::int16_t((i * 7) % 30000 - 15000);
        left.push_back(v);
        put16(std::uint16_t(v));
        put16(std::uint16_t(std::int16_t(-v)));
    }
    return left;
}

// Gives each test a folder of its own with an empty sounds folder in it, and removes it afterwards
// whether or not the test passed.
class RenderToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() / ("tackpiano-render-test-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "sounds");
    }
    void TearDown() override { fs::remove_all(dir); }
    // Nothing but the inputs is left in the folder: no output and no temporary file.
    void expectNoOutput() {
        EXPECT_FALSE(fs::exists(dir / "out.wav"));
        // Looks at the top level alone, which is where a temporary file made beside out.wav would
        // show up.
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_TRUE(entry.path().filename() == "sounds" || entry.path().extension() == ".csv")
                << entry.path();
    }
    fs::path dir;
};

} // namespace

TEST_F(RenderToolTest, OneNoteRendersTheWorkedExampleAndMixesExactly) {
    const auto ramp = writeRampWav(dir / "sounds" / "3.wav", 50000);
    writeText(dir / "one.csv", "offsetMs,sampleIndex,volume\n0,3,0.5\n");
    const ToolRun run =
        runTool("--sounds " + quoted((dir / "sounds").string()) + " " + quoted((dir / "one.csv").string()) +
                " -o " + quoted((dir / "out.wav").string()));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("100%"), std::string::npos) << run.output;

    const auto wav = readBytes(dir / "out.wav");
    // The length is 16 blocks of 8192 frames: 132300 / 8192 is 16.15, rounded up to 17, less one.
    // That is 131072 frames or 524288 data bytes, plus the 44-byte header.
    ASSERT_EQ(wav.size(), 524332u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(le32(wav, 4), 524324u);
    EXPECT_EQ(le32(wav, 24), 44100u);
    EXPECT_EQ(le32(wav, 40), 524288u);
    EXPECT_EQ(wav[22], 2);
    EXPECT_EQ(wav[34], 16);
    // Each frame is the sound's value (as decoded, /32768) times the volume, times 32767, truncated.
    for (std::size_t f : {0u, 1u, 4095u, 4096u, 8191u, 8192u, 49999u}) {
        // The frames lie on both sides of 4096 and 8192, where a block border could go wrong, and
        // at both ends of the sound. Frame 0 holds -15000, which gives -7499.77 and truncates
        // towards zero to -7499.
        const double value = double(float(ramp[f]) / 32768.0f) * 0.5;
        EXPECT_EQ(sampleAt(wav, f, 0), std::int16_t(value * 32767)) << "frame " << f;
        EXPECT_EQ(sampleAt(wav, f, 1), std::int16_t(double(float(-ramp[f]) / 32768.0f) * 0.5 * 32767))
            << "frame " << f;
    }
    // The sound has 50000 frames, so this is the first one after it; the next check takes the last
    // frame of the file. Both must be silent.
    EXPECT_EQ(sampleAt(wav, 50000, 0), 0);
    EXPECT_EQ(sampleAt(wav, 131071, 1), 0);
}

TEST_F(RenderToolTest, BadInputStopsNamingTheLineAndWritesNothing) {
    // With a sound for index 0 alone, the last case below parses correctly and is refused later,
    // when index 5 has no sound.
    writeRampWav(dir / "sounds" / "0.wav", 100);
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"0,0,1\n250,zero,1\n", "line 2: sampleIndex \"zero\" is not a number"},
        {"0,0,1\n500,0,1\n# later\n400,0,1\n", "line 4: offsetMs 400 is earlier than the note before it"},
        {"0,37,1\n", "line 1: sampleIndex 37 is not a whole number from 0 to 36"},
        {"", "line 1: the file holds no notes"},
        {"0,0,1.5\n", "line 1: volume 1.5 is outside 0 to 1"},
        {"0,0,1\n10,5,1\n", "note 2 (sampleIndex 5): no sound for this index"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeText(dir / "bad.csv", c.text);
        const ToolRun run =
            runTool("--sounds " + quoted((dir / "sounds").string()) + " " +
                    quoted((dir / "bad.csv").string()) + " -o " + quoted((dir / "out.wav").string()));
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        expectNoOutput();
    }

    // A sound file that is not what its name says stops the render, naming the file.
    writeText(dir / "sounds" / "1.wav", "not a wave file");
    // This performance plays index 0 alone, so the failure shows that 1.wav is read even though no
    // note uses it.
    writeText(dir / "good.csv", "0,0,1\n");
    const ToolRun badSound =
        runTool("--sounds " + quoted((dir / "sounds").string()) + " " + quoted((dir / "good.csv").string()) +
                " -o " + quoted((dir / "out.wav").string()));
    EXPECT_NE(badSound.status, 0);
    EXPECT_NE(badSound.output.find("1.wav: The sound is not a RIFF/WAVE file."), std::string::npos)
        << badSound.output;
    expectNoOutput();
    // With the bad sound gone, the next run can fail over its output path and nothing else.
    fs::remove(dir / "sounds" / "1.wav");

    // An unwritable output (its folder does not exist) fails without leaving anything behind either.
    const ToolRun run =
        runTool("--sounds " + quoted((dir / "sounds").string()) + " " + quoted((dir / "good.csv").string()) +
                " -o " + quoted((dir / "missing" / "out.wav").string()));
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("cannot create"), std::string::npos) << run.output;
    expectNoOutput();

    // Wrong usage has its own exit code, 2, both with no arguments and with a performance but no
    // -o.
    EXPECT_EQ(runTool("").status, 2);
    EXPECT_EQ(runTool(quoted((dir / "good.csv").string())).status, 2);
}

TEST_F(RenderToolTest, ReplacesAnExistingOutputWhole) {
    writeRampWav(dir / "sounds" / "0.wav", 100);
    writeText(dir / "late.csv", "0,0,1\n10000,0,1\n");
    writeText(dir / "out.wav", "an older file");
    const ToolRun run =
        runTool("--sounds " + quoted((dir / "sounds").string()) + " " + quoted((dir / "late.csv").string()) +
                " -o " + quoted((dir / "out.wav").string()));
    ASSERT_EQ(run.status, 0) << run.output;
    // Last note at 10,000 ms: 69 blocks, 565,248 frames.
    EXPECT_EQ(fs::file_size(dir / "out.wav"), 44u + 565248u * 4);
}

TEST_F(RenderToolTest, PlaysTheAppsOwnNoteCatalogueByDefault) {
    // No --sounds option is passed and the fixture's sounds folder stays empty, so the notes must
    // come from the tool's default.
    writeText(dir / "c4.csv", "# C4 and the top B, loud\n0,9,1\n250,36,1\n");
    const ToolRun run =
        runTool(quoted((dir / "c4.csv").string()) + " -o " + quoted((dir / "out.wav").string()));
    ASSERT_EQ(run.status, 0) << run.output;
    const auto wav = readBytes(dir / "out.wav");
    // The last note starts at frame 11025, so 143325 / 8192 is 17.50, rounded up to 18, less one:
    // 17 blocks, or 557100 bytes with the header.
    ASSERT_EQ(wav.size(), 44u + (std::size_t(std::ceil((250 * 44.1 + 132300) / 8192)) - 1) * 8192 * 4);
    int peak = 0;
    // 11025 frames are the 250 ms before the second note starts, so the peak belongs to the first
    // note.
    for (std::size_t f = 0; f < 11025; ++f)
        peak = std::max(peak, std::abs(int(sampleAt(wav, f, 0))));
    EXPECT_GT(peak, 3000);                                     // the recording is there, at full volume
    EXPECT_EQ(sampleAt(wav, (wav.size() - 44) / 4 - 1, 0), 0); // and over before the file ends
}
