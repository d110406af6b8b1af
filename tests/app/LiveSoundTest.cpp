// Plays a tile through the real sound path (QAudioSink into a private PulseAudio null sink), records the
// sink's monitor and checks the note arrived.

#include "AppFixture.h"
#include "PrivatePulse.h"

#include "vo/SoundVo.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

using namespace tacktest;

namespace {
PrivatePulse* pulse = nullptr;
QString pulseError;

/// Where `pattern` (mono, left channel) best matches inside `stream` (interleaved stereo), and how well
/// (normalised correlation, 1 for a perfect match at any gain).
std::pair<std::size_t, double> bestMatch(const std::vector<float>& stream, const std::vector<float>& pattern) {
    const std::size_t frames = stream.size() / 2;
    double patternEnergy = 0;
    for (float v : pattern)
        patternEnergy += double(v) * v;
    std::pair<std::size_t, double> best{0, 0};
    for (std::size_t start = 0; start + pattern.size() <= frames; start += 1) {
        double dot = 0, energy = 0;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            const double s = stream[(start + i) * 2];
            dot += s * pattern[i];
            energy += s * s;
        }
        if (energy > 0) {
            const double score = dot / std::sqrt(energy * patternEnergy);
            if (score > best.second)
                best = {start, score};
        }
    }
    return best;
}
} // namespace

TEST(LiveSound, ATouchedTileSoundsThroughTheSoundDevice) {
    ASSERT_TRUE(pulseError.isEmpty()) << pulseError.toStdString();
    auto view = makeHomeView(false, {480, 800});
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(app::LiveSound::instance().output().backendName(), "device");
    app::SoundItemRenderer* tile = tileAt(*view, 4);
    const auto note = app::LiveSound::instance().framesOf(*tile->soundVo());

    pulse->pump(300);
    const std::size_t before = pulse->recorded().size() / 2;
    auto touch = QTest::touchEvent(view.get(), touchScreen());
    touch.press(1, cellPoint(*view, 4, 0.1), view.get()).commit();
    pulse->pump(static_cast<int>(note->durationMs()) + 400);
    touch.release(1, cellPoint(*view, 4, 0.1), view.get()).commit();
    EXPECT_FALSE(tile->isPressed()); // returned to up when the sound ended, before the release

    // The note's first 50 ms, found in what the speaker got after the touch, at full volume.
    std::vector<float> head;
    for (std::size_t i = 0; i < 2205 && i < note->frames(); ++i)
        head.push_back(note->interleaved[i * 2]);
    const std::vector<float> after(pulse->recorded().begin() + static_cast<std::ptrdiff_t>(before * 2), pulse->recorded().end());
    const auto [at, score] = bestMatch(after, head);
    EXPECT_GT(score, 0.99) << "the note was not found in the recording of " << after.size() / 2 << " frames";
    double recordedPeak = 0, notePeak = 0;
    for (std::size_t i = 0; i < head.size(); ++i) {
        recordedPeak = std::max(recordedPeak, std::abs(double(after[(at + i) * 2])));
        notePeak = std::max(notePeak, std::abs(double(head[i])));
    }
    EXPECT_NEAR(recordedPeak / notePeak, 1.0, 0.05);
    // The silent first play sent nothing audible before the touch.
    for (std::size_t i = 0; i < before * 2; ++i)
        ASSERT_LT(std::abs(pulse->recorded()[i]), 1e-4f);
    pulse->pump(300);
}

// A long tone comes out whole: no gap where the audio thread was late (the tone would drop to silence
// and jump back).
TEST(LiveSound, ALongToneArrivesWithoutGaps) {
    ASSERT_TRUE(pulseError.isEmpty()) << pulseError.toStdString();
    auto& output = app::LiveSound::instance().output();
    ASSERT_EQ(output.backendName(), "device");
    auto tone = std::make_shared<platform::PcmBuffer>();
    const std::size_t frames = 44100 * 3 / 2;
    for (std::size_t i = 0; i < frames; ++i) {
        const float v = 0.5f * static_cast<float>(std::sin(2 * M_PI * 441.0 * static_cast<double>(i) / 44100.0));
        tone->interleaved.push_back(v);
        tone->interleaved.push_back(v);
    }
    pulse->pump(100);
    const std::size_t from = pulse->recorded().size() / 2;
    output.play(tone, 1.0f);
    pulse->pump(1900);
    const auto& recorded = pulse->recorded();
    std::size_t start = from;
    while (start < recorded.size() / 2 && std::abs(recorded[start * 2]) < 0.01f)
        ++start;
    ASSERT_LT(start + frames, recorded.size() / 2) << "the tone did not arrive whole";
    // Away from its two ends, no step between neighbouring frames is bigger than the tone's own.
    const double biggestStep = 0.5 * 2 * M_PI * 441.0 / 44100.0 * 1.05 + 1e-3;
    std::size_t gaps = 0;
    for (std::size_t i = start + 100; i + 1 < start + frames - 100; ++i)
        if (std::abs(recorded[(i + 1) * 2] - recorded[i * 2]) > biggestStep)
            ++gaps;
    EXPECT_EQ(gaps, 0u);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QML_NO_TOUCH_COMPRESSION", "1");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    app::Settings::current().audio = app::Settings::Audio::Device;
    // Started before the first use of Qt Multimedia, which then finds it; stopped before the application.
    PrivatePulse server;
    if (!::testing::GTEST_FLAG(list_tests)) {
        pulseError = server.start();
        pulse = &server;
        // One recording of the sink's monitor for the whole run: a new recording stream takes about two
        // seconds before its first frames arrive.
        if (pulseError.isEmpty() && !server.startRecording(40))
            pulseError = QStringLiteral("parec did not start");
        server.pump(2500);
    }
    return RUN_ALL_TESTS();
}
