// The WAV file player over a manually advanced sound output: half amplitude on each side, one
// sound-complete per channel at its last frame, stop takes a channel out at once.
#include "platform/wav/WavFilePlayer.h"
#include "platform/audio/SoundOutput.h"
#include "platform/wav/WavData.h"

#include "tools/testkit/TestWave.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cmath>

using platform::SoundOutput;
using platform::WavFilePlayer;

namespace {

// A stereo wave of 1000 frames decodes to 2000 interleaved samples, and each one checked must
// equal the 16-bit value from the file divided by 32768, which puts it in the range from -1 up to
// just below 1.
TEST(WavFilePlayer, DecodesTheWholeFileToFloatFrames) {
    const QByteArray wav = testsupport::sineWave(1000, 0.8);
    const auto pcm = WavFilePlayer::decode(wav);
    ASSERT_EQ(pcm->frames(), 1000u);
    const auto data = platform::WavData::parse(wav);
    // These are sample indexes, not frames: 7 is the second channel of frame 3, and 1999 the
    // second channel of frame 999, the very last sample.
    for (qsizetype i : {qsizetype(0), qsizetype(7), qsizetype(1999)})
        EXPECT_FLOAT_EQ(pcm->interleaved[static_cast<std::size_t>(i)],
                        platform::WavData::sampleAt(wav, data, i) / 32768.0f);
    EXPECT_THROW(WavFilePlayer::decode("RIFF"), platform::WavFormatError);
}

TEST(WavFilePlayer, PlaysAtHalfAmplitudeAndReportsTheEndOnce) {
    SoundOutput output(SoundOutput::Backend::Manual);
    // The player holds on to the output, so it is declared after it and destroyed before it.
    WavFilePlayer player(output);
    QSignalSpy complete(&player, &WavFilePlayer::soundComplete);
    const auto sound = WavFilePlayer::decode(testsupport::sineWave(1000, 0.8));
    const auto channel = player.play(sound);
    ASSERT_NE(channel, 0u);
    EXPECT_TRUE(player.isPlaying(channel));
    const std::vector<float> first = output.advance(600);
    for (std::size_t i = 0; i < first.size(); ++i)
        ASSERT_NEAR(first[i], 0.5f * sound->interleaved[i], 1e-6) << i;
    EXPECT_TRUE(complete.isEmpty());
    // 600 + 400 frames end exactly on the sound's last frame, so the completion must come with
    // this block and not wait for a later one.
    output.advance(400);
    ASSERT_EQ(complete.size(), 1);
    EXPECT_EQ(complete[0][0].value<std::uint64_t>(), channel);
    output.advance(1000);
    EXPECT_EQ(complete.size(), 1);
    EXPECT_FALSE(player.isPlaying(channel));
}

TEST(WavFilePlayer, AStoppedChannelFallsSilentAtOnceWithoutACompletion) {
    SoundOutput output(SoundOutput::Backend::Manual);
    WavFilePlayer player(output);
    QSignalSpy complete(&player, &WavFilePlayer::soundComplete);
    const auto sound = WavFilePlayer::decode(testsupport::sineWave(4000));
    const auto channel = player.play(sound);
    output.advance(100);
    // Only 100 of the 4000 frames have been played, so silence in the next block can come only
    // from the stop.
    player.stop(channel);
    const std::vector<float> after = output.advance(100);
    for (float v : after)
        ASSERT_EQ(v, 0.0f);
    // Runs well past the frame where the sound would have ended, so a completion left pending by
    // stop() would have shown up.
    output.advance(5000);
    EXPECT_TRUE(complete.isEmpty());
    // A new play starts from the first frame again.
    const auto again = player.play(sound);
    EXPECT_NE(again, channel);
    const std::vector<float> start = output.advance(10);
    // Index 2 is the first channel of frame 1. Had the new play resumed where the old one stopped,
    // frame 101 would be here.
    EXPECT_NEAR(start[2], 0.5f * sound->interleaved[2], 1e-6);
}

TEST(WavFilePlayer, DecodesInTheBackgroundAndAnswersOnTheMainThreadWhileThePlayerLives) {
    SoundOutput output(SoundOutput::Backend::Manual);
    const QByteArray wav = testsupport::sineWave(50000);
    platform::SharedPcm got;
    bool onMainThread = false;
    {
        WavFilePlayer player(output);
        // Malformed data is refused on the calling thread by an exception, before any callback can
        // matter.
        EXPECT_THROW(player.decodeInBackground("RIFF", [](auto, auto) {}), platform::WavFormatError);
        std::uint64_t answered = 0;
        const std::uint64_t number =
            player.decodeInBackground(wav, [&](std::uint64_t n, platform::SharedPcm sound) {
                answered = n;
                got = std::move(sound);
                onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            });
        // Waiting this way keeps the main thread's events running, which the answer needs in order
        // to arrive.
        ASSERT_TRUE(QTest::qWaitFor([&] { return got != nullptr; }, 5000));
        EXPECT_TRUE(onMainThread);
        EXPECT_EQ(answered, number);
        EXPECT_EQ(got->interleaved, WavFilePlayer::decode(wav)->interleaved);
    }
    bool called = false;
    {
        WavFilePlayer player(output);
        player.decodeInBackground(wav, [&](auto, auto) { called = true; });
    }
    // The order matters: the pool is drained first so that any answer has been posted, then posted
    // events are delivered. The other way round, a late answer could still be queued when the flag
    // is checked.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(called) << "nothing reaches a player that is gone";
}

} // namespace

int main(int argc, char** argv) {
    // The application object must exist before the tests run, since they ask it for the main
    // thread and deliver events through it.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
