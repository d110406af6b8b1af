// Plays a tile through the real sound path (QAudioSink into a private PulseAudio null sink), records the
// sink's monitor and checks the note arrived.

#include "tests/app/AppFixture.h"
#include "tools/testkit/PrivatePulse.h"

#include "app/vo/SoundVo.h"

#include <QElapsedTimer>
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
/// Touches tile `cell` near its top, lets its note play out, and answers how well the note's first 50 ms
/// match what the sink got after the touch (1 for a perfect match) and the recorded level against the
/// note's own.
std::pair<double, double> touchAndFindTheNote(QQuickView& view, int cell) {
    app::SoundItemRenderer* tile = tileAt(view, cell);
    const auto note = app::LiveSound::instance().framesOf(*tile->soundVo());
    const std::size_t before = pulse->recorded().size() / 2;
    auto touch = QTest::touchEvent(&view, touchScreen());
    touch.press(1, cellPoint(view, cell, 0.1), &view).commit();
    pulse->pump(static_cast<int>(note->durationMs()) + 400);
    touch.release(1, cellPoint(view, cell, 0.1), &view).commit();
    EXPECT_FALSE(tile->isPressed()); // returned to up when the sound ended, before the release

    std::vector<float> head;
    for (std::size_t i = 0; i < 2205 && i < note->frames(); ++i)
        head.push_back(note->interleaved[i * 2]);
    const std::vector<float> after(pulse->recorded().begin() + static_cast<std::ptrdiff_t>(before * 2),
                                   pulse->recorded().end());
    const auto [at, score] = bestMatch(after, head);
    double recordedPeak = 0, notePeak = 0;
    for (std::size_t i = 0; i < head.size() && (at + i) * 2 < after.size(); ++i) {
        recordedPeak = std::max(recordedPeak, std::abs(double(after[(at + i) * 2])));
        notePeak = std::max(notePeak, std::abs(double(head[i])));
    }
    return {score, notePeak > 0 ? recordedPeak / notePeak : 0};
}
} // namespace

TEST(LiveSound, ATouchedTileSoundsThroughTheSoundDevice) {
    ASSERT_TRUE(pulseError.isEmpty()) << pulseError.toStdString();
    auto view = makeHomeView(false, {480, 800});
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(app::LiveSound::instance().output().backendName(), "device");
    pulse->pump(300);
    const std::size_t before = pulse->recorded().size() / 2;
    const auto [score, level] = touchAndFindTheNote(*view, 4);
    EXPECT_GT(score, 0.99) << "the note was not found in the recording";
    EXPECT_NEAR(level, 1.0, 0.05);
    // The silent first play sent nothing audible before the touch.
    for (std::size_t i = 0; i < before * 2; ++i)
        ASSERT_LT(std::abs(pulse->recorded()[i]), 1e-4f);
    pulse->pump(300);
}

// The sound server dies and a new one starts: the output opens the new one by itself and tiles sound again.
TEST(LiveSound, TilesSoundAgainAfterTheSoundServerRestarts) {
    ASSERT_TRUE(pulseError.isEmpty()) << pulseError.toStdString();
    auto view = makeHomeView(false, {480, 800});
    ASSERT_NE(view, nullptr);
    platform::SoundOutput& output = app::LiveSound::instance().output();
    ASSERT_TRUE(output.deviceOpen());

    pulse->kill();
    QElapsedTimer clock;
    clock.start();
    while (output.deviceOpen() && clock.elapsed() < 10000)
        QTest::qWait(20);
    ASSERT_FALSE(output.deviceOpen()) << "the loss of the server went unnoticed";
    // Without a device, playbacks still end on time: a touched tile returns to up by itself.
    app::SoundItemRenderer* tile = tileAt(*view, 2);
    auto touch = QTest::touchEvent(view.get(), touchScreen());
    touch.press(1, cellPoint(*view, 2, 0.1), view.get()).commit();
    QTest::qWait(static_cast<int>(app::LiveSound::instance().framesOf(*tile->soundVo())->durationMs()) + 200);
    EXPECT_FALSE(tile->isPressed());
    touch.release(1, cellPoint(*view, 2, 0.1), view.get()).commit();

    const QString error = pulse->start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(pulse->startRecording(40));
    clock.start();
    while (!output.deviceOpen() && clock.elapsed() < 15000)
        pulse->pump(20);
    ASSERT_TRUE(output.deviceOpen()) << "the new server was not opened";
    pulse->pump(2500); // the new recording's first frames take a while
    const auto [score, level] = touchAndFindTheNote(*view, 4);
    EXPECT_GT(score, 0.99) << "the note was not found in the recording after the restart";
    EXPECT_NEAR(level, 1.0, 0.05);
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
