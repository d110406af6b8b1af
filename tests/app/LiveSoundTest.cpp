// Plays a tile through the real sound path (a PulseAudio stream into a private null sink), records the
// sink's monitor and checks the note arrived, also after the sound server has crashed and come back.

#include "tests/app/AppFixture.h"
#include "tools/testkit/PrivateJack.h"
#include "tools/testkit/PrivatePulse.h"
#include "tools/testkit/TestMidiController.h"

#include "app/vo/SoundVo.h"
#include "platform/midi/MidiInput.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace tacktest;

namespace {
PrivatePulse* pulse = nullptr;
QString pulseError;
PrivateJack* jack = nullptr;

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
/// How well the first 50 ms of `tile`'s note match what the sink got after frame `before` (1 for a perfect
/// match), and the recorded level against the note's own.
std::pair<double, double> findTheNote(app::SoundItemRenderer* tile, std::size_t before);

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
    return findTheNote(tile, before);
}

std::pair<double, double> findTheNote(app::SoundItemRenderer* tile, std::size_t before) {
    const auto note = app::LiveSound::instance().framesOf(*tile->soundVo());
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

// A note from a MIDI controller (a client of a JACK server this test starts with the dummy driver) is heard
// as the touch of its tile is.
TEST(LiveSound, AMIDINoteFromAJackClientSoundsThroughTheSoundDevice) {
    ASSERT_TRUE(pulseError.isEmpty()) << pulseError.toStdString();
    const QString jackError = jack->started();
    ASSERT_TRUE(jackError.isEmpty()) << jackError.toStdString();
    auto view = makeHomeView(false, {480, 800});
    ASSERT_NE(view, nullptr);
    app::TackPianoHomeView* home = homeOf(*view);
    const std::string portName = "tackpiano-test-heard-" + std::to_string(QCoreApplication::applicationPid());
    home->playFromMidi(QString::fromStdString(portName));
    TestMidiController controller(RtMidi::UNIX_JACK, portName);
    QElapsedTimer waited;
    waited.start();
    while (home->midiInput()->openPortNames().isEmpty() && waited.elapsed() < 5000) {
        home->midiInput()->scan();
        pulse->pump(20);
    }
    ASSERT_EQ(home->midiInput()->openPortNames().size(), 1);
    pulse->pump(300);

    app::SoundItemRenderer* tile = tileAt(*view, 4);
    const auto note = app::LiveSound::instance().framesOf(*tile->soundVo());
    const std::size_t before = pulse->recorded().size() / 2;
    controller.send({0x90, 40, 127}); // E2: the phone grid's middle cell, at full velocity
    pulse->pump(static_cast<int>(note->durationMs()) + 400);
    const auto [score, level] = findTheNote(tile, before);
    EXPECT_GT(score, 0.99) << "the note was not found in the recording";
    EXPECT_NEAR(level, 1.0, 0.05) << "velocity 127 plays the loudest zone";
    controller.send({0x80, 40, 0});
    pulse->pump(100);
}

namespace {
/// The longest time this thread went without running its event loop, measured by a 1 ms timer.
class GuiGapMeter {
public:
    GuiGapMeter() {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            if (_clock.isValid())
                _longestMs = std::max(_longestMs, _clock.restart());
            else
                _clock.start();
        });
        _timer.start();
    }
    qint64 longestMs() const { return _longestMs; }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _longestMs = 0;
};

/// What this process writes to stderr while it lives (or until take()).
class CapturedStderr {
public:
    CapturedStderr() { testing::internal::CaptureStderr(); }
    ~CapturedStderr() { take(); }
    QString take() {
        if (!_taken)
            _text = QString::fromStdString(testing::internal::GetCapturedStderr());
        _taken = true;
        return _text;
    }

private:
    bool _taken = false;
    QString _text;
};

// The server crashes (SIGKILL) and stays away for `seconds` while tiles are played (they keep time and the
// screen keeps answering), then a new one starts: the output finds it within a second and a tile sounds.
void outage(int seconds) {
    auto view = makeHomeView(false, {480, 800});
    ASSERT_NE(view, nullptr);
    platform::SoundOutput& output = app::LiveSound::instance().output();
    ASSERT_TRUE(output.deviceOpen());

    CapturedStderr said;
    pulse->kill();
    QElapsedTimer away;
    away.start();
    while (output.deviceOpen() && away.elapsed() < 5000)
        QTest::qWait(5);
    ASSERT_FALSE(output.deviceOpen()) << "the loss of the server went unnoticed";
    {
        GuiGapMeter gaps;
        app::SoundItemRenderer* tile = tileAt(*view, 2);
        auto touch = QTest::touchEvent(view.get(), touchScreen());
        const int noteMs =
            static_cast<int>(app::LiveSound::instance().framesOf(*tile->soundVo())->durationMs());
        for (int finger = 1; finger == 1 || away.elapsed() + noteMs + 300 < seconds * 1000; ++finger) {
            touch.press(finger, cellPoint(*view, 2, 0.1), view.get()).commit();
            QTest::qWait(noteMs + 200);
            EXPECT_FALSE(tile->isPressed()) << "a note did not end on time without the server";
            touch.release(finger, cellPoint(*view, 2, 0.1), view.get()).commit();
        }
        while (away.elapsed() < seconds * 1000)
            QTest::qWait(10);
        // Generous for a loaded machine; a GUI thread waiting on the sound server would wait for seconds.
        EXPECT_LT(gaps.longestMs(), 250) << "the screen stopped answering during the outage";
        EXPECT_FALSE(output.deviceOpen());
    }

    const QString error = pulse->start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QElapsedTimer back;
    back.start();
    while (!output.deviceOpen() && back.elapsed() < 5000)
        QTest::qWait(5);
    ASSERT_TRUE(output.deviceOpen()) << "the new server was not opened";
    EXPECT_LE(back.elapsed(), 1000) << "sound came back later than a second after the server";
    // One line when it went, one when it came back, however many attempts it took.
    const QString text = said.take();
    const QStringList lines = text.split(QLatin1Char('\n')).filter(QStringLiteral("sound output"));
    EXPECT_EQ(lines.filter(QStringLiteral("went away")).size(), 1) << text.toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("device is back")).size(), 1) << text.toStdString();
    ASSERT_TRUE(pulse->startRecording(40));
    pulse->pump(2500); // the new recording's first frames take a while
    const auto [score, level] = touchAndFindTheNote(*view, 4);
    EXPECT_GT(score, 0.99) << "the note was not found in the recording after the outage";
    EXPECT_NEAR(level, 1.0, 0.05);
}
} // namespace

TEST(LiveSound, TilesSoundAgainAfterTheSoundServerRestartsAtOnce) {
    ASSERT_TRUE(pulseError.isEmpty()) << pulseError.toStdString();
    outage(0);
}

TEST(LiveSound, TilesSoundWithinASecondOfTheServerReturningFromAFiveSecondOutage) {
    ASSERT_TRUE(pulseError.isEmpty()) << pulseError.toStdString();
    outage(5);
}

// The long outage, outside the test command: LiveSoundTest --gtest_also_run_disabled_tests
// --gtest_filter='*Thirty*'.
TEST(LiveSound, DISABLED_TilesSoundWithinASecondOfTheServerReturningFromAThirtySecondOutage) {
    ASSERT_TRUE(pulseError.isEmpty()) << pulseError.toStdString();
    outage(30);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QML_NO_TOUCH_COMPRESSION", "1");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    app::Settings::current().audio = app::Settings::Audio::Device;
    // Started before the sound output is made, which then finds it; stopped before the application.
    PrivatePulse server;
    // Started by the test that sends MIDI through it.
    PrivateJack jackServer;
    jack = &jackServer;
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
