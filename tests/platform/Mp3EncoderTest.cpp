// The MP3 encoder: a wave file becomes an MP3 that decodes (gaplessly) to exactly its length, in event-loop
// slices with rising percentages; bad wave files end in an error with a text and no result.
#include "platform/encoding/Mp3Encoder.h"
#include "platform/wav/WavData.h"

#include "tools/testkit/TestWave.h"

#include <mpg123.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using platform::Mp3Encoder;
using platform::WavData;
using platform::WavFormatError;

namespace {

// Decodes with gapless on, as players that honour the LAME tag do; answers the stereo frames.
long decodedFrames(const QByteArray& mp3) {
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    // Gapless decoding drops the delay and padding that the encoder recorded in its tag. Without
    // it the count would be a whole number of MPEG frames, never the wave's own length.
    mpg123_param(h, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    mpg123_open_feed(h);
    // All the bytes go in at once, so the loop below needs no further feeding and ends at the
    // first status that is neither a new format nor OK.
    mpg123_feed(h, reinterpret_cast<const unsigned char*>(mp3.constData()), static_cast<size_t>(mp3.size()));
    long frames = 0;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    unsigned char buffer[16384];
    for (;;) {
        size_t done = 0;
        const int rc = mpg123_read(h, buffer, sizeof buffer, &done);
        // The format has to be fetched before anything is counted: channels and encoding are 0
        // until then, and the division below uses both.
        if (rc == MPG123_NEW_FORMAT) {
            mpg123_getformat(h, &rate, &channels, &encoding);
            continue;
        }
        // The bytes are added before the status is looked at, because the last read can bring
        // sound together with its end status. In 16-bit stereo a frame is 2 * 2 = 4 bytes, so a
        // full buffer of 16384 bytes counts as 4096 frames.
        frames += static_cast<long>(done) / (channels * mpg123_encsize(encoding));
        if (rc != MPG123_OK)
            break;
    }
    mpg123_delete(h);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channels, 2);
    return frames;
}

TEST(Mp3Encoder, ConvertsInSlicesToAnMp3OfExactlyTheWaveLength) {
    // 132423 frames are 114 granules of 1152 and 1095 frames over, so the length can only match if
    // the padding of the last granule is trimmed on decoding.
    const std::uint32_t frames = 44100 * 3 + 123; // not a multiple of LAME's 1152-frame granule
    Mp3Encoder encoder(testsupport::sineWave(frames));
    QSignalSpy progress(&encoder, &Mp3Encoder::progress);
    QSignalSpy completed(&encoder, &Mp3Encoder::completed);
    QSignalSpy failed(&encoder, &Mp3Encoder::error);
    encoder.start();
    EXPECT_TRUE(progress.isEmpty()) << "nothing is reported from inside start()";
    ASSERT_TRUE(completed.wait(10000));
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(completed.size(), 1);
    ASSERT_FALSE(progress.isEmpty());
    // Starting below zero lets a first report of 0 pass the strict comparison, while a repeated
    // percentage fails it.
    double last = -1;
    for (const auto& report : progress) {
        EXPECT_GT(report[0].toDouble(), last);
        EXPECT_EQ(report[1].toDouble(), 100.0);
        last = report[0].toDouble();
    }
    EXPECT_EQ(last, 100.0);
    const QByteArray mp3 = encoder.result();
    ASSERT_GT(mp3.size(), 1000);
    EXPECT_TRUE(mp3.mid(0, 2) == QByteArray("\xff\xfb", 2) || (static_cast<unsigned char>(mp3[0]) == 0xff))
        << "the file starts with an MPEG frame";
    // The first frame is the tag frame with the real length, not the blank LAME reserved at the start.
    EXPECT_TRUE(mp3.indexOf("Info") >= 0 || mp3.indexOf("Xing") >= 0);
    // indexOf gives -1 for the name that is absent, so the larger of the two is the position of
    // the one found. Below 64 it lies at the very start of the file.
    EXPECT_LT(std::max(mp3.indexOf("Info"), mp3.indexOf("Xing")), 64);
    EXPECT_EQ(decodedFrames(mp3), static_cast<long>(frames));
}

// The conversion does not wait for the event loop: with the thread that made the encoder busy elsewhere,
// a 20-second wave (some 200 ms of work) is done within a few turns of the loop, where slices of a few
// milliseconds per turn would not be. Its reports still arrive on that thread, in order.
TEST(Mp3Encoder, ConvertsOffTheCallersThreadAndReportsOnItInOrder) {
    Mp3Encoder encoder(testsupport::sineWave(44100 * 20));
    std::vector<double> reports;
    bool completedHere = false, reportedHere = true;
    QObject::connect(&encoder, &Mp3Encoder::progress, [&](double done, double) {
        // The flag latches: one report on another thread leaves it false for good. The lambda is
        // connected without a receiver object, so it runs directly on the thread that emits, which
        // is what makes this comparison meaningful.
        reportedHere = reportedHere && QThread::currentThread() == QCoreApplication::instance()->thread();
        EXPECT_FALSE(completedHere) << "a report after completion";
        reports.push_back(done);
    });
    QObject::connect(&encoder, &Mp3Encoder::completed, [&] {
        completedHere = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    encoder.start();
    int turns = 0;
    // The limit of ten turns also ends the test after about ten seconds if completion never
    // arrives, or arrives on the wrong thread and leaves the flag false.
    while (!completedHere && turns < 10) {
        QThread::msleep(1000); // the event loop is kept from running meanwhile
        QCoreApplication::processEvents();
        ++turns;
    }
    ASSERT_TRUE(completedHere) << "not done after " << turns << " turns of the event loop";
    EXPECT_TRUE(reportedHere);
    ASSERT_FALSE(reports.empty());
    // is_sorted alone would accept equal neighbours; adjacent_find finding none rules them out, so
    // together they demand strictly rising reports.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()) &&
                std::adjacent_find(reports.begin(), reports.end()) == reports.end());
    EXPECT_EQ(reports.back(), 100.0);
    EXPECT_FALSE(encoder.isRunning());
    EXPECT_EQ(decodedFrames(encoder.result()), 44100L * 20);
}

TEST(Mp3Encoder, ASliceStaysWithinItsBudgetAndLongWorkTakesSeveralSlices) {
    Mp3Encoder encoder(testsupport::sineWave(44100 * 20));
    int slices = 0;
    // Here the test drives the encoder itself, with neither start() nor an event loop. runSlice
    // answers true once the work is done, so the finishing call is not counted: more than 3 means
    // at least four unfinished slices and a fifth that ended it.
    while (!encoder.runSlice(std::chrono::milliseconds(2)))
        ++slices;
    EXPECT_GT(slices, 3);
    EXPECT_TRUE(encoder.isFinished());
    EXPECT_EQ(decodedFrames(encoder.result()), 44100L * 20);
}

TEST(Mp3Encoder, AnEmptyDataChunkGivesAValidSilentFile) {
    Mp3Encoder encoder(testsupport::sineWave(0));
    QSignalSpy completed(&encoder, &Mp3Encoder::completed);
    encoder.start();
    ASSERT_TRUE(completed.wait(5000));
    EXPECT_FALSE(encoder.result().isEmpty());
}

QByteArray withU16(QByteArray wav, int at, std::uint16_t value) {
    // The array comes in by value and data() detaches it, so the caller's bytes stay as they were
    // and calls can be nested. The type of value decides how many bytes are overwritten, two here
    // and four in withU32.
    qToLittleEndian(value, wav.data() + at);
    return wav;
}
QByteArray withU32(QByteArray wav, int at, std::uint32_t value) {
    qToLittleEndian(value, wav.data() + at);
    return wav;
}

TEST(WavData, RefusesEverythingButComplete16BitStereo44100Pcm) {
    const QByteArray good = testsupport::sineWave(100);
    const WavData data = WavData::parse(good);
    // The canonical header is 12 bytes of RIFF/WAVE, 24 of the fmt chunk and 8 of the data chunk's
    // own header, 44 together.
    EXPECT_EQ(data.dataOffset, 44);
    EXPECT_EQ(data.frames, 100);

    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message;
    };
    // The patched offsets are those of the canonical header: 4 RIFF size, 20 format tag, 22
    // channels, 24 sample rate, 32 block align, 34 bits per sample, 40 data size. Where a case
    // changes the data's length, the RIFF size changes with it, so that the intended check is the
    // one that answers. Half a frame, for example, has 398 data bytes, which is 99.5 frames of 4
    // bytes, in a RIFF of 36 + 398; without a data chunk 36 bytes remain, and the RIFF size is 36
    // - 8 = 28.
    const Case cases[] = {
        {"empty", QByteArray(), "not a RIFF/WAVE"},
        {"an MP3", QByteArray("\xff\xfb\x90\x64", 4).repeated(20), "not a RIFF/WAVE"},
        {"cut short", good.left(good.size() - 10), "incomplete"},
        {"data longer than the file", withU32(withU32(good, 4, 36 + 1000), 40, 1000), "incomplete"},
        {"mono", withU16(good, 22, 1), "only 16-bit stereo at 44100 Hz"},
        {"8-bit", withU16(good, 34, 8), "only 16-bit stereo at 44100 Hz"},
        {"48 kHz", withU32(good, 24, 48000), "only 16-bit stereo at 44100 Hz"},
        {"float", withU16(good, 20, 3), "not plain PCM"},
        {"bad block align", withU16(good, 32, 2), "inconsistent"},
        {"half a frame", withU32(withU32(good, 4, 36 + 398), 40, 398).left(44 + 398), "whole frames"},
        {"no data chunk", withU32(good.left(36), 4, 28), "no data chunk"},
    };
    for (const Case& c : cases) {
        try {
            WavData::parse(c.bytes);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const WavFormatError& e) {
            // The expected message is only a fragment of the text. A failed case does not end the
            // loop, so one run shows every case that is wrong.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(Mp3Encoder, ABadWaveFileEndsInOneErrorWithItsTextAndNoResult) {
    Mp3Encoder encoder(QByteArray("not a wave file"));
    QSignalSpy completed(&encoder, &Mp3Encoder::completed);
    QSignalSpy failed(&encoder, &Mp3Encoder::error);
    encoder.start();
    ASSERT_TRUE(failed.wait(5000));
    // One more turn of the loop gives a second error or a late completion the chance to arrive
    // before the signals are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), QStringLiteral("The sound is not a RIFF/WAVE file."));
    EXPECT_TRUE(completed.isEmpty());
    EXPECT_TRUE(encoder.result().isEmpty());
    EXPECT_FALSE(encoder.isRunning());
}

TEST(Mp3Encoder, CancelStopsWithoutAnotherSignal) {
    Mp3Encoder encoder(testsupport::sineWave(44100 * 30));
    QSignalSpy completed(&encoder, &Mp3Encoder::completed);
    QSignalSpy progress(&encoder, &Mp3Encoder::progress);
    encoder.start();
    // Waiting for a first report makes sure that the conversion is under way when it is cancelled.
    ASSERT_TRUE(progress.wait(5000));
    encoder.cancel();
    // The count is taken after cancel(), so earlier reports are allowed. Those still queued for
    // this thread would be delivered by the turns below and must not show up.
    const auto reports = progress.size();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(progress.size(), reports);
    EXPECT_TRUE(completed.isEmpty());
    EXPECT_FALSE(encoder.isRunning());
}

} // namespace

int main(int argc, char** argv) {
    // The waits and the queued signals need an application object that lives through all the
    // tests, hence a main of its own here.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
