#include "platform/audio/SoundOutput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using platform::PcmBuffer;
using platform::SharedPcm;
using platform::SoundOutput;

namespace {

// A sound whose every sample is `value`, so sums and gains can be read straight off the mix.
SharedPcm constantSound(std::size_t frames, float value) {
    auto buffer = std::make_shared<PcmBuffer>();
    buffer->interleaved.assign(frames * PcmBuffer::CHANNELS, value);
    return buffer;
}

} // namespace

TEST(SoundOutput, PlaybacksOfOneSoundOverlapAndEachEndsAfterItsLastFrame) {
    SoundOutput output(SoundOutput::Backend::Manual);
    ASSERT_EQ(output.backendName(), "manual");
    QSignalSpy finished(&output, &SoundOutput::finished);
    const SharedPcm sound = constantSound(100, 0.25f);

    const auto first = output.play(sound, 1.0f);
    EXPECT_NE(first, 0u);
    const auto& block = output.advance(60);
    EXPECT_FLOAT_EQ(block[0], 0.25f);
    const auto second = output.play(sound, 0.5f);
    EXPECT_NE(second, first);

    // Frames 60..99 of the first and 0..39 of the second sound together.
    const auto& together = output.advance(39);
    EXPECT_FLOAT_EQ(together[0], 0.25f + 0.125f);
    EXPECT_TRUE(finished.isEmpty());
    output.advance(1);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<std::uint64_t>(), first);
    EXPECT_FALSE(output.isPlaying(first));
    EXPECT_TRUE(output.isPlaying(second));

    const auto& alone = output.advance(60);
    EXPECT_FLOAT_EQ(alone[0], 0.125f);
    ASSERT_EQ(finished.count(), 2);
    EXPECT_EQ(finished.at(1).at(0).value<std::uint64_t>(), second);
    EXPECT_EQ(output.playingCount(), 0u);
}

TEST(SoundOutput, MixIsLimitedBelowFullScaleAndVolumeIsClamped) {
    SoundOutput output(SoundOutput::Backend::Manual);
    const SharedPcm loud = constantSound(10, 0.8f);
    output.play(loud, 1.0f);
    output.play(loud, 3.0f); // clamped to 1
    const float limited = output.advance(1)[0];
    EXPECT_LT(limited, 1.0f);
    EXPECT_GT(limited, 0.99f); // 1.6 bends to just under full scale
    output.play(loud, -1.0f);  // clamped to 0
    output.advance(9);
    EXPECT_FLOAT_EQ(output.advance(1)[0], 0.0f);
}

TEST(SoundOutput, StoppedPlaybackFallsSilentWithoutFinishing) {
    SoundOutput output(SoundOutput::Backend::Manual);
    QSignalSpy finished(&output, &SoundOutput::finished);
    const auto id = output.play(constantSound(1000, 0.5f), 1.0f);
    output.advance(10);
    output.stop(id);
    EXPECT_FLOAT_EQ(output.advance(10)[0], 0.0f);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_FALSE(output.isPlaying(id));
    output.stop(id); // unknown by now: ignored
    output.stop(12345);
}

TEST(SoundOutput, EmptyAndMissingSounds) {
    SoundOutput output(SoundOutput::Backend::Manual);
    QSignalSpy finished(&output, &SoundOutput::finished);
    EXPECT_EQ(output.play(SharedPcm{}, 1.0f), 0u);
    EXPECT_EQ(output.play(platform::SharedStream{}, 1.0f), 0u);
    EXPECT_FALSE(output.errorString().isEmpty());
    // A sound of no frames finishes in the first block.
    const auto id = output.play(constantSound(0, 0.0f), 1.0f);
    EXPECT_NE(id, 0u);
    output.advance(1);
    EXPECT_EQ(finished.count(), 1);
}

TEST(SoundOutput, MoreThanMaxVoicesStealsTheOldestWhichFinishes) {
    SoundOutput output(SoundOutput::Backend::Manual);
    QSignalSpy finished(&output, &SoundOutput::finished);
    const SharedPcm sound = constantSound(1000, 0.0f);
    const auto oldest = output.play(sound, 1.0f);
    output.advance(1);
    for (std::size_t i = 1; i < platform::AudioMixer::MAX_VOICES; ++i)
        output.play(sound, 1.0f);
    output.advance(1);
    EXPECT_TRUE(finished.isEmpty());
    output.play(sound, 1.0f);
    output.advance(1);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<std::uint64_t>(), oldest);
    EXPECT_EQ(output.playingCount(), platform::AudioMixer::MAX_VOICES);
}

// Plays far faster than the audio thread mixes: every one ends (stolen or played out), none is left
// holding its buffer.
TEST(SoundOutput, EveryPlayOfABurstFinishesOnTheAudioThread) {
    SoundOutput output(SoundOutput::Backend::Null);
    QSignalSpy finished(&output, &SoundOutput::finished);
    const SharedPcm tap = constantSound(441, 0.0f);
    constexpr int PLAYS = 600;
    // Three bursts, each mixed before the next arrives, while this thread collects nothing.
    for (int i = 0; i < PLAYS; ++i) {
        ASSERT_NE(output.play(tap, 1.0f), 0u) << output.errorString().toStdString();
        if (i % (PLAYS / 3) == PLAYS / 3 - 1)
            QThread::msleep(12);
    }
    QElapsedTimer clock;
    clock.start();
    while (finished.count() < PLAYS && clock.elapsed() < 3000)
        QTest::qWait(5);
    EXPECT_EQ(finished.count(), PLAYS);
    EXPECT_EQ(output.playingCount(), 0u);
    EXPECT_EQ(tap.use_count(), 1);
}

// The null output keeps real time: a 120 ms sound reports its end after about 120 ms, on this thread.
TEST(SoundOutput, NullOutputEndsPlaybacksOnTime) {
    SoundOutput output(SoundOutput::Backend::Null);
    ASSERT_EQ(output.backendName(), "null");
    QSignalSpy finished(&output, &SoundOutput::finished);
    QElapsedTimer clock;
    clock.start();
    output.play(constantSound(44100 * 120 / 1000, 0.1f), 1.0f);
    ASSERT_TRUE(finished.wait(2000));
    const auto elapsed = clock.elapsed();
    EXPECT_GE(elapsed, 110);
    EXPECT_LE(elapsed, 170);
}

// Asked for a device where there is none (the sound server of this process's address does not exist):
// one line on stderr, then the timed null output, quietly trying again.
TEST(SoundOutput, DeviceWithoutASoundServerFallsBackToTheTimedNullOutputSayingSoOnce) {
    testing::internal::CaptureStderr();
    {
        SoundOutput output(SoundOutput::Backend::Device);
        EXPECT_EQ(output.backendName(), "null");
        EXPECT_FALSE(output.deviceOpen());
        QSignalSpy finished(&output, &SoundOutput::finished);
        QElapsedTimer clock;
        clock.start();
        output.play(constantSound(44100 * 120 / 1000, 0.1f), 1.0f);
        ASSERT_TRUE(finished.wait(2000));
        EXPECT_GE(clock.elapsed(), 110);
        EXPECT_LE(clock.elapsed(), 170);
        QTest::qWait(2200); // two more attempts at a device
        EXPECT_FALSE(output.deviceOpen());
    }
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    const QStringList lines =
        said.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QStringLiteral("sound output"));
    ASSERT_EQ(lines.size(), 1) << said.toStdString();
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("no sound device"))) << said.toStdString();
}

int main(int argc, char** argv) {
    // No sound server answers here, whatever the machine runs.
    qputenv("PULSE_SERVER", "unix:/nonexistent/tackpiano-test/native");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
