// The device output against a private PulseAudio server that misbehaves: frozen, its default sink
// switched, its only sink removed and added again. The sink's monitor is recorded to hear what arrives.

#include "platform/audio/SoundOutput.h"
#include "tools/testkit/PrivatePulse.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using platform::PcmBuffer;
using platform::SharedPcm;
using platform::SoundOutput;
using tacktest::PrivatePulse;

namespace {

PrivatePulse* pulse = nullptr;
QString pulseError;

SharedPcm tone(int ms) {
    auto buffer = std::make_shared<PcmBuffer>();
    const std::size_t frames = static_cast<std::size_t>(PcmBuffer::SAMPLE_RATE) * ms / 1000;
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v =
            static_cast<float>(0.5 * std::sin(2 * M_PI * 441.0 * static_cast<double>(i) / 44100.0));
        buffer->interleaved.push_back(v);
        buffer->interleaved.push_back(v);
    }
    return buffer;
}

// Whether a loud sample was recorded from the interleaved index `from` on.
bool heardSince(std::size_t from) {
    const auto& samples = pulse->recorded();
    for (std::size_t i = from; i < samples.size(); ++i)
        if (std::abs(samples[i]) > 0.2f)
            return true;
    return false;
}

// Plays a tone and answers whether the recording (of whichever monitor it records) got it.
bool toneArrives(SoundOutput& output) {
    const std::size_t from = pulse->recorded().size();
    output.play(tone(150), 1.0f);
    QElapsedTimer clock;
    clock.start();
    while (!heardSince(from) && clock.elapsed() < 3000)
        pulse->pump(20);
    return heardSince(from);
}

template <typename Condition> bool waitFor(Condition condition, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms)
        pulse->pump(5);
    return condition();
}

// Starts recording `sink`'s monitor and waits for its first frames.
void record(const QString& sink) {
    pulse->stopRecording();
    ASSERT_TRUE(pulse->startRecording(40, sink));
    pulse->pump(2500);
}

class PulseOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pulseError.isEmpty()) << pulseError.toStdString();
        record(QStringLiteral("tacknull"));
    }
};

} // namespace

// A frozen server stops asking for frames: playbacks still end on time, the caller's thread never waits,
// and the same stream plays again once the server goes on.
TEST_F(PulseOutputTest, AFrozenServerKeepsTimeWithoutEverHoldingUpTheCaller) {
    SoundOutput output(SoundOutput::Backend::Device);
    ASSERT_TRUE(output.deviceOpen());
    QSignalSpy finished(&output, &SoundOutput::finished);

    pulse->pause();
    QTimer meter;
    meter.setTimerType(Qt::PreciseTimer);
    meter.setInterval(1);
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QObject::connect(&meter, &QTimer::timeout, [&] {
        if (sinceTick.isValid())
            longestGapMs = std::max(longestGapMs, sinceTick.restart());
        else
            sinceTick.start();
    });
    meter.start();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 3; ++i) {
        const qint64 before = clock.elapsed();
        ASSERT_NE(output.play(tone(300), 1.0f), 0u);
        ASSERT_TRUE(finished.wait(3000)) << "a playback never ended while the server was frozen";
        const qint64 took = clock.elapsed() - before;
        EXPECT_GE(took, 290);
        EXPECT_LE(took, 800) << "a playback ended far too late while the server was frozen";
    }
    // A sound output made while the server cannot answer starts silent after about a second.
    QElapsedTimer making;
    making.start();
    auto late = std::make_unique<SoundOutput>(SoundOutput::Backend::Auto);
    EXPECT_LT(making.elapsed(), 2500);
    EXPECT_EQ(late->backendName(), "null");
    meter.stop();
    // Generous for a loaded machine: a thread waiting on the frozen server would wait for seconds.
    EXPECT_LT(longestGapMs, 250);

    pulse->resume();
    EXPECT_TRUE(output.deviceOpen());
    EXPECT_TRUE(toneArrives(output)) << "nothing played after the server went on";
    // The one made during the freeze finds the server once it answers.
    EXPECT_TRUE(waitFor([&] { return late->deviceOpen(); }, 3000));
}

// The stream plays on whatever sink is the default, moving along when it changes.
TEST_F(PulseOutputTest, TheStreamFollowsTheDefaultSinkWhenItChanges) {
    SoundOutput output(SoundOutput::Backend::Device);
    ASSERT_TRUE(output.deviceOpen());
    ASSERT_TRUE(toneArrives(output));

    const auto module = pulse->pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                      QStringLiteral("sink_name=tackother"), QStringLiteral("rate=44100")});
    ASSERT_TRUE(module.has_value());
    record(QStringLiteral("tackother"));
    ASSERT_TRUE(pulse->pactl({QStringLiteral("set-default-sink"), QStringLiteral("tackother")}).has_value());
    pulse->pump(300);
    EXPECT_TRUE(output.deviceOpen());
    EXPECT_TRUE(toneArrives(output)) << "the tone did not move to the new default sink";

    pulse->pactl({QStringLiteral("set-default-sink"), QStringLiteral("tacknull")});
    pulse->pactl({QStringLiteral("unload-module"), *module});
}

// With its only sink removed the stream is gone: the output keeps time, says so once, and plays on the
// next sink within a second of it appearing.
TEST_F(PulseOutputTest, ARemovedSinkIsReplacedByTheNextOneWithinASecond) {
    SoundOutput output(SoundOutput::Backend::Device);
    ASSERT_TRUE(output.deviceOpen());
    QSignalSpy finished(&output, &SoundOutput::finished);
    pulse->stopRecording();
    ASSERT_TRUE(
        pulse->pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-sink")}).has_value());
    ASSERT_TRUE(waitFor([&] { return !output.deviceOpen(); }, 3000)) << "the sink's loss went unnoticed";
    output.play(tone(200), 1.0f);
    EXPECT_TRUE(finished.wait(2000)) << "without a sink, a playback never ended";

    ASSERT_TRUE(pulse
                    ->pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                             QStringLiteral("sink_name=tacknull"), QStringLiteral("rate=44100")})
                    .has_value());
    QElapsedTimer back;
    back.start();
    ASSERT_TRUE(waitFor([&] { return output.deviceOpen(); }, 5000)) << "the new sink was not used";
    EXPECT_LE(back.elapsed(), 1000);
    record(QStringLiteral("tacknull"));
    EXPECT_TRUE(toneArrives(output)) << "nothing played on the new sink";
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    PrivatePulse server;
    if (!::testing::GTEST_FLAG(list_tests)) {
        pulseError = server.start();
        pulse = &server;
    }
    return RUN_ALL_TESTS();
}
