// The controller's jobs driven step by step through scripted adapters: every stage, the popup of each, and
// what moves a job on, from the record button to the share page, with no real time, network or disk.
#include "app/TackPianoRenderer.h"
#include "app/events/SaveEvent.h"
#include "app/helpers/HomeViewHelper.h"
#include "app/util/FileUpload.h"
#include "app/views/popups/PopupLayer.h"
#include "app/views/popups/ProgressDisplayPopup.h"
#include "app/views/popups/SaveRecordingPopup.h"
#include "app/vo/SoundVo.h"
#include "tests/app/PopupLayerHelpers.h"
#include "tests/support/ScriptedServices.h"
#include "tests/support/SineSound.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>

using namespace app;
using Stage = HomeViewHelper::Stage;

namespace {

using tacktest::alertMessages;

// What a progress popup looked like at the moment it was added. Later changes of its text are not
// recorded, so a test compares the order and modality of the popups, not their whole history.
struct Shown {
    QString action;
    bool modal;
    friend bool operator==(const Shown&, const Shown&) = default;
};

// GoogleTest finds this overload by the argument's type and uses it to print readable values when
// a comparison of `shown` fails.
void PrintTo(const Shown& shown, std::ostream* os) {
    *os << '"' << shown.action.toStdString() << '"' << (shown.modal ? " (modal)" : "");
}

class ControllerFlowTest : public ::testing::Test {
protected:
    // Listens to the popup layer's model, so every progress popup is noted even if it is gone
    // again before the test looks. The cast passes over alerts and dialogs. The layer outlives the
    // fixture, and `context` as receiver ends the connection when the fixture is destroyed.
    void SetUp() override {
        helper.sounds = {{0, &sound}};
        QObject::connect(
            &PopupLayer::instance(), &QAbstractItemModel::rowsInserted, &context, [this](auto, int row, int) {
                if (auto* p =
                        qobject_cast<ProgressDisplayPopup*>(PopupLayer::instance().popups().value(row))) {
                    shown.push_back({p->action(), PopupLayer::instance().isModal(p)});
                    popups << p;
                }
            });
    }
    // The popup layer is shared by all tests, so it is emptied after each. No event loop runs
    // here, so objects waiting for deleteLater() are deleted only by sending those events
    // explicitly.
    void TearDown() override {
        tacktest::removeAllPopups();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Records three taps at 100, 350 and 900 ms of the scripted clock; the second press of the
    // record button ends the recording and brings up the dialog that is returned.
    SaveRecordingPopup* recordAndStop() {
        helper.recordButtonClickHandler();
        for (double t : {100.0, 350.0, 900.0}) {
            scripted.clock.now = t;
            helper.itemCallback(note, 1.0);
        }
        helper.recordButtonClickHandler();
        return helper.saveView();
    }
    // Needs the save dialog to be open. The name is set before the button is pressed, because the
    // press starts the job at once.
    void save(const QString& type, const QString& name) {
        helper.saveView()->setFileNameText(name);
        (type == SaveEvent::SAVE_FILE ? helper.saveView()->saveButton()
                                      : helper.saveView()->saveAndShareButton())
            ->activate();
    }
    // Runs a started render to its end. The timer is null until the first render and inactive
    // between renders, so calling this where nothing is rendered fails the test.
    void render() {
        ASSERT_NE(scripted.renderTimer, nullptr);
        ASSERT_TRUE(scripted.renderTimer->isActive());
        scripted.renderTimer->runUntilStopped();
    }
    /// The stage of the one job under way, or Done when there is none.
    Stage stage() const { return helper.jobs().empty() ? Stage::Done : helper.jobs().front()->stage; }
    /// Lets an ended upload tell the controller so (it does so from the event loop).
    static void settle() { QCoreApplication::sendPostedEvents(); }

    // Declared before the controller, which takes its services from it: members are built in this
    // order and destroyed in reverse, so the adapters outlive the controller.
    testsupport::ScriptedServices scripted;
    HomeViewHelper helper{nullptr, scripted.services()};
    testsupport::SineSound sound{4410}; // 0.1 s
    SoundVo note{0, nullptr, 1, 9, QStringLiteral("G#1"), QString()};
    QObject context;
    std::vector<Shown> shown;
    // QPointer, because the layer may delete a popup while a test still holds it; the entry then
    // becomes null instead of dangling.
    QList<QPointer<ProgressDisplayPopup>> popups;
};

TEST_F(ControllerFlowTest, RecordRenderEncodeWriteCheckUploadAndOpenTheSharePage) {
    SaveRecordingPopup* dialog = recordAndStop();
    ASSERT_NE(dialog, nullptr);
    save(SaveEvent::SAVE_AND_SHARE, "Morning");

    // A share checks the connection before any other work, so the job stands still until the
    // scripted check answers.
    ASSERT_EQ(stage(), Stage::Checking);
    ASSERT_EQ(scripted.checks.size(), 1);
    EXPECT_EQ(scripted.checks[0]->url, QUrl("http://share.invalid:8377/"));
    EXPECT_TRUE(shown.empty()) << "no popup while the connection is checked";
    scripted.checks[0]->answer(true);

    ASSERT_EQ(stage(), Stage::Rendering);
    render();
    ASSERT_EQ(stage(), Stage::Converting);
    ASSERT_EQ(scripted.encoders.size(), 1);
    EXPECT_TRUE(scripted.encoders[0]->wav.startsWith("RIFF")) << "the encoder converts the render";
    // 3.9 s at 44100 Hz are 171990 frames, or 20.99 blocks of 8192, and the unfinished block is
    // left out. With 4 bytes a frame and the 44-byte header that makes 655404 bytes.
    EXPECT_EQ(scripted.encoders[0]->wav.size(), 44 + 20 * 8192 * 4) << "900 ms + 3 s: twenty whole blocks";
    EXPECT_EQ(helper.renderer()->getWaveFile(), nullptr) << "the renderer handed its bytes over";
    scripted.encoders[0]->reportPercent(40);
    EXPECT_EQ(helper.popup()->pct(), 40);
    scripted.encoders[0]->complete("MP3 BYTES");

    EXPECT_EQ(scripted.documents.files.value("Morning.mp3"), "MP3 BYTES");
    EXPECT_EQ(helper.saveView(), nullptr) << "the dialog closes once the file is written";
    EXPECT_TRUE(helper.wav.isEmpty());
    ASSERT_EQ(stage(), Stage::Uploading);
    ASSERT_EQ(scripted.uploads.size(), 1);
    testsupport::ScriptedUpload& upload = *scripted.uploads[0];
    EXPECT_EQ(upload.url, QUrl("http://share.invalid:8377/dorovizeZirud/tackupload.cfm"));
    EXPECT_EQ(upload.fields, (platform::IUpload::Fields{{"title", "Morning"}}));
    EXPECT_EQ(upload.filePath, "/scripted/TackPiano/Morning.mp3");
    EXPECT_EQ(upload.uploadFileName, "Morning.mp3");

    // The upload drives its own popup's bar, and empties it at "transfer complete".
    ProgressDisplayPopup* bar = popups.last();
    // 50 of 200 bytes is the 25 per cent expected below.
    upload.sendProgress(50, 200);
    EXPECT_EQ(bar->action(), "Uploading");
    EXPECT_EQ(bar->pct(), 25);
    // The server's reply carries the stored name after "OK "; that name, not the title, becomes
    // the audio parameter of the share page's address.
    upload.succeed("OK Morning_1");
    EXPECT_EQ(bar->action(), "Upload complete");
    EXPECT_EQ(bar->pct(), 0);
    EXPECT_FALSE(PopupLayer::instance().contains(bar));
    ASSERT_EQ(scripted.browser.urls.size(), 1);
    EXPECT_EQ(scripted.browser.urls[0].toString(),
              "http://share.invalid:8377/dorovizeZirud/tpShare.cfm?audio=Morning_1");
    // The job stays in the list until the upload's end reaches the controller through a posted
    // event, so the list is checked only after settling.
    settle();
    EXPECT_TRUE(helper.jobs().empty());
    EXPECT_TRUE(alertMessages().isEmpty());
    // The upload's popup is listed with an empty action because it was recorded on insertion,
    // before the first progress report set "Uploading".
    EXPECT_EQ(shown, (std::vector<Shown>{{"Rendering", true}, {"Converting to mp3", false}, {"", false}}));
}

TEST_F(ControllerFlowTest, WithNoBrowserToOpenItTheSharePageAddressIsShownInAnAlert) {
    scripted.browser.opens = false;
    recordAndStop();
    save(SaveEvent::SAVE_AND_SHARE, "Morning");
    scripted.checks[0]->answer(true);
    render();
    scripted.encoders[0]->complete("MP3 BYTES");
    scripted.uploads[0]->succeed("OK Morning_1");
    settle();
    // The browser is still asked once; the alert is the fallback after it refuses, and the job
    // ends normally.
    ASSERT_EQ(scripted.browser.urls.size(), 1);
    EXPECT_EQ(alertMessages(),
              QStringList{HomeViewHelper::SHARED_AT +
                          "http://share.invalid:8377/dorovizeZirud/tpShare.cfm?audio=Morning_1"});
    EXPECT_TRUE(helper.jobs().empty());
}

TEST_F(ControllerFlowTest, EachRequestShowsThePopupsOfItsStagesAndNoOthers) {
    // Listen: the modal render only.
    recordAndStop()->playButton()->activate();
    render();
    EXPECT_TRUE(helper.saveView()->isPlaying());
    EXPECT_EQ(shown, (std::vector<Shown>{{"Rendering", true}}));

    // Save after listening: the held bytes are converted, nothing is rendered again.
    shown.clear();
    // No render() here: listening left the wave bytes in the controller, and the save goes
    // straight to the encoder.
    save(SaveEvent::SAVE_FILE, "Heard");
    scripted.encoders.last()->complete("heard");
    EXPECT_EQ(shown, (std::vector<Shown>{{"Converting to mp3", false}}));

    // Save without listening: render, then convert.
    shown.clear();
    // A new recording has no wave bytes yet, so this save has to render first, unlike the one
    // above.
    recordAndStop();
    save(SaveEvent::SAVE_FILE, "Unheard");
    render();
    scripted.encoders.last()->complete("unheard");
    EXPECT_EQ(shown, (std::vector<Shown>{{"Rendering", true}, {"Converting to mp3", false}}));

    // The library's share: the upload's popup only.
    shown.clear();
    // Works on a file already in the library, so the job goes from the connection check to the
    // upload, with neither render nor conversion.
    helper.shareFile("Unheard", "mp3");
    scripted.checks.last()->answer(true);
    scripted.uploads.last()->succeed("OK x");
    settle();
    EXPECT_EQ(shown, (std::vector<Shown>{{"", false}}));
    // Sharing has written nothing: only the two saves left files.
    EXPECT_EQ(scripted.documents.files.keys(), (QStringList{"Heard.mp3", "Unheard.mp3"}));
    EXPECT_TRUE(helper.jobs().empty());
    EXPECT_TRUE(alertMessages().isEmpty());
}

TEST_F(ControllerFlowTest, PlayDuringTheConversionPlaysTheRecordingAtOnceAndTheSaveGoesOn) {
    SaveRecordingPopup* dialog = recordAndStop();
    save(SaveEvent::SAVE_FILE, "Evening");
    render();
    ASSERT_EQ(stage(), Stage::Converting);
    // Kept so that the test can tell that the same popup stays up, not a new one with the same
    // text.
    ProgressDisplayPopup* converting = helper.popup();

    dialog->playButton()->activate(); // the conversion popup is not modal: the dialog takes the press
    EXPECT_TRUE(dialog->isPlaying()) << "it plays the bytes the conversion is reading";
    // The dialog plays the very data the encoder was given, so listening needs no second render.
    EXPECT_EQ(dialog->byteArray(), scripted.encoders[0]->wav);
    EXPECT_FALSE(scripted.renderTimer->isActive()) << "nothing is rendered again";
    EXPECT_EQ(helper.popup(), converting);
    EXPECT_EQ(converting->action(), "Converting to mp3");
    // Progress still reaches the popup after the press, which shows that playing has not detached
    // the conversion.
    scripted.encoders[0]->reportPercent(70);
    EXPECT_EQ(converting->pct(), 70);
    EXPECT_EQ(helper.saveView(), dialog);
    EXPECT_EQ(shown, (std::vector<Shown>{{"Rendering", true}, {"Converting to mp3", false}}));

    // Completion closes the dialog even while it plays, and the held bytes are released with it.
    scripted.encoders[0]->complete("evening");
    EXPECT_EQ(scripted.documents.files.value("Evening.mp3"), "evening");
    EXPECT_EQ(helper.saveView(), nullptr);
    EXPECT_TRUE(helper.wav.isEmpty());
    EXPECT_TRUE(helper.jobs().empty());
}

// The save does not depend on the dialog once the encoder has its input: closing frees the
// controller's copy, and the job still writes the file under the name given before.
TEST_F(ControllerFlowTest, ClosingTheDialogDuringTheConversionReleasesTheWaveBytesAndTheSaveGoesOn) {
    recordAndStop();
    save(SaveEvent::SAVE_FILE, "Late");
    render();
    ASSERT_FALSE(helper.wav.isEmpty());
    helper.saveView()->closeButton()->activate();
    EXPECT_EQ(helper.saveView(), nullptr);
    EXPECT_TRUE(helper.wav.isEmpty()) << "no dialog can use them any more";
    EXPECT_EQ(helper.renderer()->getWaveFile(), nullptr);
    ASSERT_EQ(stage(), Stage::Converting);
    // The job's own buffer is empty too, so a long recording is not held twice while it is
    // converted.
    EXPECT_TRUE(helper.jobs().front()->bytes.isEmpty()) << "only the encoder holds the wave file";

    scripted.encoders[0]->complete("late");
    EXPECT_EQ(scripted.documents.files.value("Late.mp3"), "late");
    EXPECT_TRUE(helper.jobs().empty());
}

// Three saves of one recording fail at successive stages: the connection check, the encoder and
// the writing of the file. Each builds on the state the one before left, so their order matters.
TEST_F(ControllerFlowTest, EveryFailureEndsItsJobWithOneAlertAndKeepsTheDialogAndTheRecording) {
    SaveRecordingPopup* dialog = recordAndStop();

    save(SaveEvent::SAVE_AND_SHARE, "Offline");
    scripted.checks.last()->answer(false);
    EXPECT_EQ(alertMessages(), QStringList{HomeViewHelper::NO_CONNECTION});
    // Null rather than inactive: the failed check ended the job before a render timer was ever
    // asked for.
    EXPECT_EQ(scripted.renderTimer, nullptr) << "nothing was rendered";

    // Clears the alert just checked, so that the next comparison sees the next failure's alone.
    // The controller keeps its dialog, which save() needs.
    TearDown();
    save(SaveEvent::SAVE_FILE, "Broken");
    render();
    scripted.encoders.last()->failWith("the encoder ran out of memory");
    EXPECT_EQ(alertMessages(), QStringList{"Error: the encoder ran out of memory"});
    // The wave bytes survive the encoder's failure, so a further attempt need not render.
    EXPECT_FALSE(helper.wav.isEmpty());

    TearDown();
    scripted.documents.refuseWith = "The device is full.";
    save(SaveEvent::SAVE_AND_SHARE, "Full");
    scripted.checks.last()->answer(true);
    // Reached without render(): the bytes kept from the failed conversion go to the encoder as
    // soon as the check succeeds.
    scripted.encoders.last()->complete("full");
    EXPECT_EQ(alertMessages(), QStringList{"Error: The device is full."});
    EXPECT_TRUE(scripted.uploads.isEmpty()) << "nothing is shared when the file was not written";

    EXPECT_EQ(helper.saveView(), dialog);
    EXPECT_FALSE(helper.wav.isEmpty());
    EXPECT_TRUE(helper.jobs().empty());
    // The timer exists since the second save, and is idle because the third needed no render.
    EXPECT_EQ(scripted.renderTimer->isActive(), false);
}

// While a job only waits for the connection check, nothing is lost by dropping it, so a new
// request takes its place. Once the work has begun, a new request is refused, as the next test
// shows.
TEST_F(ControllerFlowTest, ANewRequestWhileTheConnectionIsCheckedReplacesTheOneWaiting) {
    recordAndStop();
    save(SaveEvent::SAVE_AND_SHARE, "Shared");
    ASSERT_EQ(stage(), Stage::Checking);
    save(SaveEvent::SAVE_FILE, "Plain");
    ASSERT_EQ(helper.jobs().size(), 1u);
    EXPECT_EQ(helper.jobs().front()->name, "Plain");
    EXPECT_FALSE(scripted.checks[0]->started) << "the waiting check was abandoned";
    // A plain save needs no connection, so its render starts without an answer from any check.
    render();
    scripted.encoders.last()->complete("plain");
    EXPECT_EQ(scripted.documents.files.keys(), QStringList{"Plain.mp3"});
    EXPECT_TRUE(scripted.uploads.isEmpty());
}

// The second request is turned away with an alert, not queued: no second encoder starts, and when
// the first conversion ends only First.mp3 has been written.
TEST_F(ControllerFlowTest, ASecondSaveWhileOneIsUnderWayWaits) {
    recordAndStop();
    save(SaveEvent::SAVE_FILE, "First");
    render();
    save(SaveEvent::SAVE_FILE, "Second");
    EXPECT_EQ(alertMessages(), QStringList{HomeViewHelper::STILL_SAVING});
    EXPECT_EQ(scripted.encoders.size(), 1);
    scripted.encoders[0]->complete("first");
    EXPECT_EQ(scripted.documents.files.keys(), QStringList{"First.mp3"});
}

} // namespace
