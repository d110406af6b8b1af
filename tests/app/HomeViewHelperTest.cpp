/*
 * Checks the recorder behind the home view, and that state owned by handlers cannot be written
 * through Qt properties. One click handler both starts and stops a recording; between the two
 * clicks itemCallback() adds notes, timed by a clock the tests set by hand. Stopping with notes
 * stored asks for the save dialog, and the notes stay until the next start.
 */
#include "app/helpers/HomeViewHelper.h"
#include "app/components/ToggleImageButton.h"
#include "app/views/popups/AlertPopup.h"
#include "app/views/popups/LibCalloutItemRenderer.h"
#include "app/views/popups/ProgressDisplayPopup.h"
#include "app/vo/SoundVo.h"
#include "platform/clock/IMillisecondClock.h"
#include "tests/support/ScriptedServices.h"

#include <QCoreApplication>
#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

using app::HomeViewHelper;
using app::NoteRecord;
using app::SoundVo;

namespace {

// Members are built in the order written, so scripted must come before the clock reference and the
// recorder that use it, and the spy after the recorder it watches. The first value of each SoundVo
// is the index that recorded notes carry.
class RecorderTest : public ::testing::Test {
protected:
    testsupport::ScriptedServices scripted;
    testsupport::SetClock& clock = scripted.clock;
    HomeViewHelper recorder{nullptr, scripted.services()};
    SoundVo gs1{0, nullptr, 1, 9, QStringLiteral("G#1"), QString()};
    SoundVo c5{16, nullptr, 5, 1, QStringLiteral("C5"), QStringLiteral("C5")};
    QSignalSpy dialog{&recorder, &HomeViewHelper::saveDialogRequested};
};

} // namespace

TEST_F(RecorderTest, OffsetsCountFromTheRecordingsFirstNote) {
    clock.now = 1000;
    recorder.recordButtonClickHandler();
    EXPECT_TRUE(recorder.isRecording());
    // -1 stands for no note yet; the first note replaces it with its own time.
    EXPECT_EQ(recorder.firstTime, -1);
    clock.now = 6000; // five seconds after the start click
    recorder.itemCallback(gs1, 1.0);
    clock.now = 6250;
    recorder.itemCallback(c5, 0.5);
    recorder.itemCallback(gs1, 0.2); // same millisecond
    EXPECT_EQ(recorder.firstTime, 6000);
    // Offsets are the clock less firstTime: 6000 - 6000 = 0 and 6250 - 6000 = 250. Notes with
    // equal offsets keep the order in which they were played.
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

TEST_F(RecorderTest, AStopDropsTheLastRender) {
    recorder.recordButtonClickHandler();
    recorder.itemCallback(gs1, 1.0);
    // Put in after the start, so it is the stop that has to empty it.
    recorder.wav = QByteArray("RIFF....WAVE");
    recorder.recordButtonClickHandler();
    EXPECT_TRUE(recorder.wav.isEmpty());
}

TEST_F(RecorderTest, QmlCanReadButNotWriteTheRecordingState) {
    // setProperty() also answers false for a name that is not declared, so the test below checks
    // that the property exists.
    EXPECT_FALSE(recorder.setProperty("isRecording", true));
    EXPECT_FALSE(recorder.isRecording());
}

// State that belongs to a handler (the recorder's, a row's, a progress popup's owner's) is read by the
// layouts and written only by C++.
TEST(HandlerState, NoLayoutCanWriteIt) {
    struct Case {
        const QMetaObject* meta;
        const char* property;
    };
    for (const Case& c : {Case{&HomeViewHelper::staticMetaObject, "isRecording"},
                          Case{&app::LibCalloutItemRenderer::staticMetaObject, "isPlaying"},
                          Case{&app::LibCalloutItemRenderer::staticMetaObject, "myFile"},
                          Case{&app::LibCalloutItemRenderer::staticMetaObject, "currentState"},
                          Case{&app::ToggleImageButton::staticMetaObject, "currentState"},
                          Case{&app::ProgressDisplayPopup::staticMetaObject, "action"},
                          Case{&app::ProgressDisplayPopup::staticMetaObject, "pct"},
                          Case{&app::AlertPopup::staticMetaObject, "message"}}) {
        // An unknown name gives index -1 and an invalid property, which is not writable either.
        // The check for validity keeps a renamed property from passing unnoticed.
        const QMetaProperty property = c.meta->property(c.meta->indexOfProperty(c.property));
        ASSERT_TRUE(property.isValid()) << c.meta->className() << "." << c.property;
        EXPECT_FALSE(property.isWritable()) << c.meta->className() << "." << c.property;
    }
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
