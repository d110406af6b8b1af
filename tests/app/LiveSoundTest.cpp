// Plays a tile through the real sound path (QAudioSink into a private PulseAudio null sink), records the
// sink's monitor and checks the note arrived.

#include "tests/app/AppFixture.h"
#include "tools/testkit/PrivatePulse.h"

#include "app/vo/SoundVo.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

using namespace tacktest;

namespace {
PrivatePulse* pulse = nullptr;
QString pulseError;

/// Where `pattern` (mono, left channel) best matches inside `stream` (interleaved stereo), and how well
/// (normalised correlation, 1 for a perfect match at any gain).
std::pair<std::size_t, double> bestMatch(const std::vector<float>& stream,
                                         const std::vector<float>& pattern) {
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
    const std::vector<float> after(pulse->recorded().begin() + static_cast<std::ptrdiff_t>(before * 2),
                                   pulse->recorded().end());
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
