// The measurements the note checker relies on, on signals whose answers are known.
#include "tools/samples/SampleDsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>

using namespace samples;

namespace {

/// A decaying two-partial tone like a short piano note: fundamental `hz` and its octave, `seconds` long.
Stereo tone(double hz, double seconds, double amplitude = 0.5) {
    Stereo audio;
    const auto frames = static_cast<std::size_t>(seconds * RATE);
    for (std::size_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / RATE;
        // The level falls to 1/e every 0.15 s. The upper partial sits at 2.01 times the
        // fundamental, not 2, so a finder that halved it would read about 8.6 cents sharp and miss
        // the 1 cent limit below.
        const double s =
            amplitude * std::exp(-t / 0.15) *
            (std::sin(2 * std::numbers::pi * hz * t) + 0.6 * std::sin(2 * std::numbers::pi * 2.01 * hz * t));
        audio.samples.push_back(static_cast<float>(s));
        audio.samples.push_back(static_cast<float>(s));
    }
    return audio;
}

} // namespace

TEST(SampleDspTest, NoteNamesAreMidiKeys) {
    // Twelve keys make an octave and C4 is 60, so B7 is 60 + 3 * 12 + 11 = 107.
    EXPECT_EQ(midiKey("C4"), 60);
    EXPECT_EQ(midiKey("A4"), 69);
    EXPECT_EQ(midiKey("G#1"), 32);
    EXPECT_EQ(midiKey("B7"), 107);
    EXPECT_EQ(midiKey("A#3"), 58);
    // Refused are an unknown letter, a missing octave, a flat, a second octave digit, lower case
    // and a leading space.
    for (const char* bad : {"", "H2", "C", "C#", "Cb4", "C44", "c4", " 4"})
        EXPECT_FALSE(midiKey(bad)) << bad;
    EXPECT_DOUBLE_EQ(keyHz(69), 440.0);
    EXPECT_NEAR(keyHz(60), 261.6256, 1e-4);
}

TEST(SampleDspTest, TheFundamentalIsFoundWithinACentAcrossTheRange) {
    struct Case {
        int key;
        double centsOff;
        double seconds;
    };
    for (const Case& c : {Case{32, -20, 0.3}, Case{32, 12, 0.46}, Case{60, 3.5, 0.4}, Case{69, -24, 0.25},
                          Case{96, 17, 0.3}, Case{107, -8, 0.28}}) {
        const double nominal = keyHz(c.key);
        // An octave is 1200 cents, so key 69 at -24 cents is 440 * 2^(-0.02), about 433.94 Hz.
        const double hz = nominal * std::pow(2.0, c.centsOff / 1200.0);
        EXPECT_NEAR(cents(fundamentalHz(tone(hz, c.seconds), nominal), nominal), c.centsOff, 1.0)
            << "key " << c.key << " at " << c.centsOff << " cents";
    }
}

TEST(SampleDspTest, LevelsOnsetsAndCentroid) {
    Stereo audio = tone(440, 0.3);
    // Two floats make a frame, so this adds 441 silent frames, 0 to 440. The tone's zero sample
    // lands on frame 441 and the first loud one on 442.
    audio.samples.insert(audio.samples.begin(), 2 * 441, 0.0f); // 10 ms of silence first
    // The tone starts at a zero crossing, so its first sample is 0 and its second the first one above -40
    // dBFS.
    EXPECT_EQ(firstFrameAbove(audio, fromDb(-40)), 442u);
    EXPECT_NEAR(fromDb(toDb(0.25)), 0.25, 1e-12);

    Stereo sine;
    for (int f = 0; f < 44100; ++f) {
        const auto s = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * f / RATE));
        sine.samples.insert(sine.samples.end(), {s, s});
    }
    EXPECT_NEAR(toDb(peak(sine)), toDb(0.5), 0.01);
    // 4410 frames hold 100 whole cycles of 1000 Hz, so the result is the sine's amplitude over the
    // square root of 2, about 0.3536.
    EXPECT_NEAR(rms(sine, 0, 4410), 0.5 / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(spectralCentroid(sine, 0, 6615), 1000.0, 20.0);
    EXPECT_FALSE(lastFrameAbove(Stereo{std::vector<float>(100, 0.0f)}, 1e-6));
}

TEST(SampleDspTest, AWaveFileReadsBackAsWritten) {
    // At amplitude 0.6 the two partials add up to at most 0.96, so nothing clips and one 16-bit
    // step is tolerance enough.
    const Stereo audio = tone(330, 0.05, 0.6);
    const auto path = std::filesystem::temp_directory_path() / "sample-dsp-test.wav";
    writeWav16(path.string(), audio);
    const Stereo back = readWav(path.string());
    // Removed before the assertions, since a failed ASSERT leaves the test at once.
    std::filesystem::remove(path);
    ASSERT_EQ(back.frames(), audio.frames());
    for (std::size_t i = 0; i < audio.samples.size(); ++i)
        ASSERT_NEAR(back.samples[i], audio.samples[i], 1.0 / 32768.0) << i;
    EXPECT_THROW(readWav("/nonexistent/x.wav"), std::runtime_error);
}
