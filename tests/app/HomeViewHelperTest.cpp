#include "app/helpers/HomeViewHelper.h"
#include "app/util/IMillisecondClock.h"
#include "app/vo/SoundVo.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using app::HomeViewHelper;
using app::NoteRecord;
using app::SoundVo;

namespace {

class SetClock final : public app::IMillisecondClock {
public:
    double nowMs() const override { return now; }
    double now = 0;
};

class RecorderTest : public ::testing::Test {
protected:
    SetClock clock;
    HomeViewHelper recorder{nullptr, &clock};
    SoundVo gs1{0, nullptr, 1, 9, QStringLiteral("G#1"), QString()};
    SoundVo c5{16, nullptr, 5, 1, QStringLiteral("C5"), QStringLiteral("C5")};
    QSignalSpy dialog{&recorder, &HomeViewHelper::saveDialogRequested};
};

} // namespace

TEST_F(RecorderTest, OffsetsCountFromTheRecordingsFirstNote) {
    clock.now = 1000;
    recorder.recordButtonClickHandler();
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_EQ(recorder.firstTime, -1);
    clock.now = 6000; // five seconds after the start click
    recorder.itemCallback(gs1, 1.0);
    clock.now = 6250;
    recorder.itemCallback(c5, 0.5);
    recorder.itemCallback(gs1, 0.2); // same millisecond
    EXPECT_EQ(recorder.firstTime, 6000);
    EXPECT_EQ(recorder.sequence, (app::NoteSequence{{0, 0, 1.0}, {250, 16, 0.5}, {250, 0, 0.2}}));

    recorder.recordButtonClickHandler();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(dialog.count(), 1);
    EXPECT_EQ(recorder.sequence.size(), 3u); // kept for the save dialog

    // The next recording starts afresh at its own first note.
    recorder.recordButtonClickHandler();
    EXPECT_TRUE(recorder.sequence.empty());
    clock.now = 90000;
    recorder.itemCallback(c5, 1.0);
    EXPECT_EQ(recorder.sequence, (app::NoteSequence{{0, 16, 1.0}}));
}

TEST_F(RecorderTest, NotesOutsideARecordingAreNotStored) {
    recorder.itemCallback(gs1, 1.0);
    EXPECT_TRUE(recorder.sequence.empty());
    recorder.recordButtonClickHandler();
    recorder.recordButtonClickHandler();
    // Start and stop without a note: no dialog.
    EXPECT_EQ(dialog.count(), 0);
    EXPECT_FALSE(recorder.isRecording());
    recorder.itemCallback(gs1, 1.0);
    EXPECT_TRUE(recorder.sequence.empty());
}

TEST_F(RecorderTest, EveryClickResetsTheSharingIntentsAndAStopDropsTheLastRender) {
    recorder.doSharing = true;
    recorder.renderForPreview = false;
    recorder.recordButtonClickHandler();
    EXPECT_FALSE(recorder.doSharing);
    EXPECT_TRUE(recorder.renderForPreview);
    recorder.itemCallback(gs1, 1.0);
    recorder.wav = QByteArray("RIFF....WAVE");
    recorder.doSharing = true;
    recorder.recordButtonClickHandler();
    EXPECT_TRUE(recorder.wav.isEmpty());
    EXPECT_FALSE(recorder.doSharing);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
