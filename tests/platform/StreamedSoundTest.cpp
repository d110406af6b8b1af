// Sound decoded in pieces while it plays: what is heard is exactly the whole decode, across every piece
// boundary and every turn of the ring, and a source that breaks off ends the sound where it broke.
#include "platform/audio/StreamedSound.h"
#include "platform/audio/SoundOutput.h"
#include "platform/encoding/Mp3Encoder.h"
#include "platform/mp3/Mp3Decoder.h"

#include "tools/testkit/TestWave.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <stdexcept>

using platform::Mp3Decoder;
using platform::SoundOutput;
using platform::StreamedSound;

namespace {

QByteArray mp3Of(std::uint32_t frames) {
    platform::Mp3Encoder encoder(testsupport::sineWave(frames, 0.5));
    while (!encoder.runSlice(std::chrono::seconds(10))) {
    }
    EXPECT_TRUE(encoder.isFinished()) << encoder.errorText().toStdString();
    return encoder.result();
}

StreamedSound::Source decoding(const QByteArray& mp3) {
    auto decoder = std::make_shared<Mp3Decoder>(mp3);
    return [decoder](std::size_t maxFrames, std::vector<float>& out) {
        return decoder->decodeFrames(maxFrames, out);
    };
}

// Frames whose left sample counts them and whose right sample is its negative, up to `total`; throws once
// `breakAt` frames have been given, if that comes first.
StreamedSound::Source counting(std::size_t total, std::size_t breakAt) {
    auto next = std::make_shared<std::size_t>(0);
    return [=](std::size_t maxFrames, std::vector<float>& out) {
        std::size_t given = 0;
        while (given < maxFrames && *next < total) {
            if (*next == breakAt)
                throw std::runtime_error("the source broke off");
            out.push_back(static_cast<float>(*next));
            out.push_back(-static_cast<float>(*next));
            ++*next;
            ++given;
        }
        return given;
    };
}

} // namespace

// Through the manual output, in blocks that line up with neither the pieces nor the ring.
TEST(StreamedSound, PlaysExactlyTheWholeDecodeAcrossPiecesAndTurnsOfTheRing) {
    const QByteArray mp3 = mp3Of(44100 * 4);
    const std::vector<float> whole = Mp3Decoder::decodeAll(mp3);
    SoundOutput output(SoundOutput::Backend::Manual);
    QSignalSpy finished(&output, &SoundOutput::finished);
    auto sound = StreamedSound::start(decoding(mp3), 6000, 1500);
    const auto id = output.play(sound, 1.0f);
    ASSERT_NE(id, 0u);
    std::vector<float> played;
    while (finished.isEmpty() && played.size() < whole.size() + 44100) {
        const auto& block = output.advance(1001);
        played.insert(played.end(), block.begin(), block.end());
    }
    ASSERT_EQ(finished.count(), 1);
    ASSERT_GE(played.size(), whole.size());
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), played.begin()));
    EXPECT_TRUE(std::all_of(played.begin() + static_cast<std::ptrdiff_t>(whole.size()), played.end(),
                            [](float v) { return v == 0.0f; }));
    EXPECT_EQ(sound->stream().underruns(), 0u);
}

// In real time on the null output, with only 370 ms kept ahead: the decoding thread keeps up, nothing is
// missing, and the end comes on time.
TEST(StreamedSound, KeepsAheadOfARealTimePlayback) {
    const QByteArray mp3 = mp3Of(44100 * 2);
    const std::vector<float> whole = Mp3Decoder::decodeAll(mp3);
    struct Heard {
        std::mutex lock;
        std::vector<float> samples;
    } heard;
    heard.samples.reserve(whole.size() * 2);
    SoundOutput output(SoundOutput::Backend::Null);
    output.setBlockObserver(
        [](const float* interleaved, std::size_t frames, void* context) {
            auto* into = static_cast<Heard*>(context);
            std::lock_guard<std::mutex> guard(into->lock);
            into->samples.insert(into->samples.end(), interleaved, interleaved + frames * 2);
        },
        &heard);
    QSignalSpy finished(&output, &SoundOutput::finished);
    auto sound = StreamedSound::start(decoding(mp3), 16384, 1500);
    QElapsedTimer clock;
    clock.start();
    {
        std::lock_guard<std::mutex> guard(heard.lock);
        heard.samples.clear();
    }
    ASSERT_NE(output.play(sound, 1.0f), 0u);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_GE(clock.elapsed(), 1980);
    EXPECT_LE(clock.elapsed(), 2150);
    EXPECT_EQ(sound->stream().underruns(), 0u);
    std::lock_guard<std::mutex> guard(heard.lock);
    // The playback starts somewhere in the first block after play(): find its first frame.
    const auto first =
        std::search(heard.samples.begin(), heard.samples.end(), whole.begin(), whole.begin() + 64);
    ASSERT_NE(first, heard.samples.end());
    ASSERT_GE(heard.samples.end() - first, static_cast<std::ptrdiff_t>(whole.size()));
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), first));
}

TEST(StreamedSound, ASourceThatBreaksOffEndsTheSoundWhereItBroke) {
    struct Case {
        const char* what;
        std::size_t total, breakAt, expected;
    };
    const Case cases[] = {
        {"ends cleanly on a piece boundary", 4000, SIZE_MAX, 4000},
        {"ends cleanly inside a piece", 4321, SIZE_MAX, 4321},
        {"breaks inside a later piece", 10000, 2500, 2500},
        {"ends within the first piece", 700, SIZE_MAX, 700},
    };
    for (const Case& c : cases) {
        auto sound = StreamedSound::start(counting(c.total, c.breakAt), 2048, 1000);
        std::vector<float> got;
        QElapsedTimer clock;
        clock.start();
        bool ended = false;
        while (!ended && clock.elapsed() < 5000) {
            ended = sound->stream().finished();
            sound->stream().read(SIZE_MAX, [&](const float* frames, std::size_t count, std::size_t) {
                got.insert(got.end(), frames, frames + count * 2);
            });
            QThread::usleep(200);
        }
        ASSERT_TRUE(ended) << c.what;
        ASSERT_EQ(got.size(), c.expected * 2) << c.what;
        for (std::size_t i = 0; i < c.expected; ++i)
            ASSERT_TRUE(got[2 * i] == float(i) && got[2 * i + 1] == -float(i)) << c.what << " at frame " << i;
        EXPECT_EQ(sound->framesDecoded(), c.expected) << c.what;
    }
    // Broken before anything could be given: start() passes the failure on.
    EXPECT_THROW(StreamedSound::start(counting(100, 0), 2048, 1000), std::runtime_error);
}

// A playback stopped long before its end: the decoding thread stops with it, at once, and nothing is left.
TEST(StreamedSound, DroppingASoundMidwayStopsItsDecodingAtOnce) {
    auto sound = StreamedSound::start(counting(SIZE_MAX, SIZE_MAX), 4096, 1000);
    std::weak_ptr<StreamedSound> watch = sound;
    QThread::msleep(30); // its ring is full by now; the thread waits for room
    QElapsedTimer clock;
    clock.start();
    sound.reset();
    EXPECT_LT(clock.elapsed(), 15) << "not a wait for the thread's next look at the ring";
    EXPECT_TRUE(watch.expired());
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
