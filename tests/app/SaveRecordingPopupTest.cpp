// The save dialog: its two layouts, the preview toggle against a manually advanced sound output, the
// events it dispatches, and the soft-keyboard move.
#include "app/views/popups/SaveRecordingPopup.h"
#include "app/events/SaveEvent.h"
#include "app/views/popups/AlertPopup.h"
#include "app/views/popups/PopupLayer.h"

#include "platform/audio/SoundOutput.h"

#include "tests/app/PopupLayerHelpers.h"
#include "tools/testkit/TestWave.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace app;
using platform::SoundOutput;

namespace {

// Listens for the popup's four events and logs them in dispatch order. Each listener captures
// this, so a Recorder has to stay at its address while the popup can still dispatch.
struct Recorder {
    explicit Recorder(SaveRecordingPopup& popup) {
        for (const QString& type :
             {SaveRecordingPopup::RENDER_REQUEST, SaveRecordingPopup::CLOSE_SAVE_RECORDING_VIEW,
              SaveEvent::SAVE_FILE, SaveEvent::SAVE_AND_SHARE})
            popup.addEventListener(type, [this](const Event& e) {
                types << e.type();
                // Only the two save events are SaveEvents. A render or close request adds to types
                // alone, so names and formats can be shorter than types.
                if (const auto* save = dynamic_cast<const SaveEvent*>(&e)) {
                    names << save->fileName;
                    formats << save->fileFormat;
                    EXPECT_TRUE(save->bubbles());
                }
            });
    }
    QStringList types, names, formats;
};

class SaveRecordingPopupTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the popup takes the output and the
    // recorder takes the popup, so neither may move up. The manual backend mixes only when a test
    // calls advance(), which makes every playback position exact.
    SoundOutput output{SoundOutput::Backend::Manual};
    SaveRecordingPopup popup{output, {true, ""}};
    Recorder events{popup};
    // 2000 frames long, which is why advancing by 10 and then 1990 reaches the end exactly.
    const QByteArray wav = testsupport::sineWave(2000);

    /// Waits until the handed-in wave file has been turned into frames (a worker thread does it).
    bool decoded() {
        // qWaitFor keeps processing events while it polls and returns false after 5000 ms, so
        // callers assert the result.
        return QTest::qWaitFor([&] { return !popup.isDecoding(); }, 5000);
    }

    // PopupLayer is one shared instance, so an alert left open here would still be topmost in the
    // next test.
    void TearDown() override { tacktest::removeAllPopups(); }
};

TEST_F(SaveRecordingPopupTest, TheTabletRowHasSaveThePhoneRowOnlyPlayAndShare) {
    EXPECT_EQ(popup.layoutState(), "tablet");
    EXPECT_EQ(popup.buttonGroup(),
              (QList<ImageButton*>{popup.playButton(), popup.saveButton(), popup.saveAndShareButton()}));
    SaveRecordingPopup phone(output, {false, ""});
    EXPECT_EQ(phone.layoutState(), "phone");
    EXPECT_EQ(phone.buttonGroup(), (QList<ImageButton*>{phone.playButton(), phone.saveAndShareButton()}));
    EXPECT_EQ(phone.buttonWidth(), 160);
}

TEST_F(SaveRecordingPopupTest, PlayBeforeAnyRenderAsksForOneRenderAndPlaysWhenTheBytesArrive) {
    popup.playButton()->activate();
    EXPECT_EQ(events.types, QStringList{"renderRequest"});
    EXPECT_EQ(popup.playButton()->currentState(), "selected") << "selected while the render runs";
    EXPECT_FALSE(popup.isPlaying());

    // The test now stands in for whoever answers the render request: it hands over the bytes, then
    // asks for the preview.
    popup.setByteArray(wav);
    popup.previewSound();
    EXPECT_TRUE(popup.isPlaying()) << "playing from the moment it is asked for";
    ASSERT_TRUE(popup.isDecoding());
    ASSERT_TRUE(decoded());
    // Samples are interleaved, so index 2 skips the first frame, where a sine starting at phase
    // zero is silent.
    EXPECT_NE(output.advance(10)[0 + 2], 0.0f) << "the preview sounds";
    output.advance(1990);
    EXPECT_FALSE(popup.isPlaying()) << "the end of the sound ends the preview";
    EXPECT_EQ(popup.playButton()->currentState(), "unselected");

    popup.playButton()->activate(); // the sound is kept: no second render request
    EXPECT_EQ(events.types, QStringList{"renderRequest"});
    EXPECT_TRUE(popup.isPlaying());
}

TEST_F(SaveRecordingPopupTest, PlayDuringAPreviewStopsItAndTheNextPlayStartsFromTheBeginning) {
    popup.setByteArray(wav);
    ASSERT_TRUE(decoded());
    popup.playButton()->activate();
    const auto first = popup.previewChannel();
    // Stops halfway through the 2000 frames, so resuming and restarting would read different
    // positions.
    output.advance(1000);
    popup.playButton()->activate();
    EXPECT_FALSE(popup.isPlaying());
    EXPECT_EQ(popup.playButton()->currentState(), "unselected");
    for (float v : output.advance(100))
        ASSERT_EQ(v, 0.0f);
    popup.playButton()->activate();
    // A restart gets a new channel instead of reviving the stopped one.
    EXPECT_NE(popup.previewChannel(), first);
    const auto& mixed = output.advance(10);
    const auto sound = platform::WavFilePlayer::decode(wav);
    // The mix carries the decoded samples at half level. Index 2 lies just after the start, while
    // a resumed preview would be past frame 1000.
    EXPECT_NEAR(mixed[2], 0.5f * sound->interleaved[2], 1e-6) << "from the first frame again";
}

TEST_F(SaveRecordingPopupTest, SaveButtonsSendTheTypedNameUnchangedAsMp3AndDoNotStopThePreview) {
    popup.setByteArray(wav);
    popup.playButton()->activate();
    // The empty name gets no default, and outer spaces and dots are neither trimmed nor replaced.
    for (const QString& name : {QString(), QStringLiteral(" a. b .. ")}) {
        popup.setFileNameText(name);
        popup.saveButton()->activate();
        popup.saveAndShareButton()->activate();
    }
    EXPECT_EQ(events.types, (QStringList{"save_file", "save_and_share", "save_file", "save_and_share"}));
    EXPECT_EQ(events.names, (QStringList{"", "", " a. b .. ", " a. b .. "}));
    EXPECT_EQ(events.formats, (QStringList{"mp3", "mp3", "mp3", "mp3"}));
    // The output was never advanced, so only a save button could have ended the preview.
    EXPECT_TRUE(popup.isPlaying());
}

TEST_F(SaveRecordingPopupTest, CloseAndEscapeStopThePreviewAndAskToClose) {
    popup.setByteArray(wav);
    // Played without waiting for decoded(), so the request may still be pending when escape()
    // arrives.
    popup.playButton()->activate();
    const int clears = popup.focusClears();
    popup.escape();
    EXPECT_FALSE(popup.isPlaying());
    EXPECT_EQ(events.types, QStringList{"closeSaveRecordingView"});
    EXPECT_GT(popup.focusClears(), clears) << "the soft keyboard closes";
    ASSERT_TRUE(decoded());
    EXPECT_FALSE(popup.isPlaying()) << "a preview asked for before the frames were ready does not start late";
    for (float v : output.advance(100))
        ASSERT_EQ(v, 0.0f);
}

TEST_F(SaveRecordingPopupTest, BytesThatAreNoWaveFileRaiseAnAlertAndLeaveNoSound) {
    // Nothing waits for the decoder here: the bytes must be refused, and the alert opened, before
    // setByteArray returns.
    popup.setByteArray("garbage");
    EXPECT_FALSE(popup.hasSound());
    auto* alert = qobject_cast<AlertPopup*>(PopupLayer::instance().topmost());
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->message().startsWith("Error: "));
}

TEST_F(SaveRecordingPopupTest, TheSoftKeyboardMovesTheDialogOnIosOnly) {
    struct Case {
        bool tablet;
        QString os;
        // Expected vertical position while the keyboard is open; -1 means the dialog was never
        // moved.
        int movedTo;
    };
    for (const Case& c :
         {Case{true, "IOS", 150}, Case{false, "IOS", 5}, Case{true, "ANDROID", -1}, Case{false, "", -1}}) {
        SaveRecordingPopup dialog(output, {c.tablet, c.os});
        dialog.softKeyboardActivated(300);
        // The argument is kept as the centre on every platform, even where the dialog stays put.
        EXPECT_EQ(dialog.centeredY(), 300);
        EXPECT_EQ(dialog.verticalPosition(), c.movedTo) << c.os.toStdString() << c.tablet;
        const int clears = dialog.focusClears();
        dialog.softKeyboardDeactivated();
        // Closing the keyboard sends a moved dialog to the stored centre, 300. One that never
        // moved stays at -1, yet focus is still cleared exactly once.
        EXPECT_EQ(dialog.verticalPosition(), c.movedTo == -1 ? -1 : 300);
        EXPECT_EQ(dialog.focusClears(), clears + 1);
    }
}

} // namespace
