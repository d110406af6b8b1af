// The recording controller: from a stopped recording through listening, saving as MP3 and sharing, with
// every popup, alert and listener on the way. The render is stepped by hand, the preview plays into a
// manual sound output, the sharing server is a small HTTP server on loopback, and the browser hand-off is
// caught by a URL handler.
#include "app/SteppedRenderTimer.h"
#include "app/TackPianoRenderer.h"
#include "app/events/SaveEvent.h"
#include "app/helpers/HomeViewHelper.h"
#include "app/util/FileUpload.h"
#include "app/util/PlatformServices.h"
#include "app/views/popups/AlertPopup.h"
#include "app/views/popups/PopupLayer.h"
#include "app/views/popups/ProgressDisplayPopup.h"
#include "app/views/popups/SaveRecordingPopup.h"
#include "app/vo/SoundVo.h"
#include "platform/clock/IMillisecondClock.h"

#include "platform/audio/SoundOutput.h"
#include "platform/encoding/Mp3Encoder.h"
#include "platform/mp3/Mp3Decoder.h"

#include "tests/app/PopupLayerHelpers.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/ScriptedServices.h"
#include "tests/support/SineSound.h"
#include "tests/support/UrlCatcher.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace app;
using testsupport::LoopbackHttpServer;

namespace {

using tacktest::alertMessages;
using testsupport::readAll;

// Runs HomeViewHelper through whole recordings, with the slow or outward parts replaced by ones
// that a test can steer. SetUp builds the controller on a loopback server and notes each progress
// popup as it enters the popup layer. A typical test calls recordAndStop() to get the dialog,
// save() or a button to start a job, finishRender() to step the render to its end, and
// waitForSave() for the conversion and the write. The order matters, as the wait helpers return at
// once when no job is in the stage they watch. Results are read from the saved file, the server's
// requests, the caught URLs and the open alerts.
class RecordingControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        makeController(server.url());
        // Reads homeStatus and storedName when a request arrives, so a test may change them after
        // SetUp. The path "/" is the connection check, and any other path gets the answer to an
        // upload, "OK " followed by the stored name.
        server.respond = [this](const LoopbackHttpServer::Request& r) {
            if (r.path == "/")
                return LoopbackHttpServer::Response{homeStatus, "TackPiano", {}};
            return LoopbackHttpServer::Response{200, "OK " + storedName, {}};
        };
        // Popups are noted as they open because many are gone again, or carry another action, by
        // the time a test looks. Passing the context object ends the connection together with the
        // fixture, since the layer itself lives on.
        QObject::connect(
            &PopupLayer::instance(), &QAbstractItemModel::rowsInserted, &context, [this](auto, int row, int) {
                if (auto* p =
                        qobject_cast<ProgressDisplayPopup*>(PopupLayer::instance().popups().value(row))) {
                    progressPopups << p;
                    progressActions << p->action();
                    progressModal << PopupLayer::instance().isModal(p);
                }
            });
    }
    /// A controller over the real adapters, but for the clock, the preview's sound output and the render
    /// timer, saving into a temporary folder and sharing through `serverUrl`.
    void makeController(const QUrl& serverUrl) {
        // The old controller goes first, because it works with services of the platform object
        // that is replaced below.
        helper.reset();
        Settings settings;
        settings.documentsDir = docs.filePath("TackPiano");
        settings.serverUrl = serverUrl;
        platform = std::make_unique<PlatformServices>(settings, nullptr);
        Services services = platform->services();
        services.clock = &clock;
        services.soundOutput = &output;
        // The controller's side owns the timer, and the fixture keeps a plain pointer to step it.
        // A later render puts its own timer in that place, so the pointer always means the latest
        // one made.
        services.makeRenderTimer = [this] {
            auto t = std::make_unique<SteppedRenderTimer>();
            timer = t.get();
            return t;
        };
        helper = std::make_unique<HomeViewHelper>(nullptr, services);
        helper->sounds = {{0, &sound}};
    }
    /// The job of the dialog, or the one job under way.
    const HomeViewHelper::Job* job() const {
        // The dialog's job takes precedence, since a save whose dialog was closed can still be
        // running beside it. Null means that no job is under way.
        if (const auto* j = helper->dialogJob())
            return j;
        return helper->jobs().empty() ? nullptr : helper->jobs().front();
    }
    bool inStage(HomeViewHelper::Stage stage) const {
        for (const auto* j : helper->jobs())
            if (j->stage == stage)
                return true;
        return false;
    }
    // Some tests also call this midway to clear their alerts. It takes the save dialog out of the
    // layer too, without deleting it, so those tests add the dialog again before they go on.
    void TearDown() override {
        tacktest::removeAllPopups();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// Records three notes and stops: the save dialog opens.
    SaveRecordingPopup* recordAndStop() {
        // The same handler starts and stops the recording. In between, the clock is set by hand
        // before each note, which fixes the length of the render: the last note falls at 900 ms.
        helper->recordButtonClickHandler();
        for (double t : {100.0, 350.0, 900.0}) {
            clock.now = t;
            helper->itemCallback(note, 1.0);
        }
        helper->recordButtonClickHandler();
        return helper->saveView();
    }
    /// Runs the render that the controller started.
    void finishRender() {
        // A failed ASSERT leaves only this helper, not the test that called it, but it keeps the
        // null timer from being used.
        ASSERT_NE(timer, nullptr);
        timer->runUntilStopped();
    }
    void save(const QString& type, const QString& name) {
        // The name goes in before the button is activated, because the button's event starts the
        // save at once. Any type other than SAVE_FILE presses save-and-share. The dialog must be
        // open, as saveView() is used without a check.
        helper->saveView()->setFileNameText(name);
        (type == SaveEvent::SAVE_FILE ? helper->saveView()->saveButton()
                                      : helper->saveView()->saveAndShareButton())
            ->activate();
    }
    /// The actions of the progress popups shown so far, as each opened.
    QStringList actions() const { return progressActions; }
    /// How many progress popups are on screen now.
    int progressShown() const {
        int n = 0;
        // A popup that has been deleted leaves a null guarded pointer and counts as 0, as does one
        // that still exists but has left the layer.
        for (const auto& p : progressPopups)
            n += p && PopupLayer::instance().contains(p);
        return n;
    }
    /// Waits until the conversion has ended and the write has happened.
    bool waitForSave() {
        // Runs the event loop while waiting, which lets queued results arrive. It looks at all
        // jobs, so a conversion whose dialog is already closed is waited for as well. False means
        // that ten seconds were not enough.
        return QTest::qWaitFor([&] { return !inStage(HomeViewHelper::Stage::Converting); }, 10000);
    }
    /// Waits until the connection check has answered.
    bool waitForCheck() {
        return QTest::qWaitFor([&] { return !inStage(HomeViewHelper::Stage::Checking); }, 5000);
    }
    QString savedPath(const QString& name) const {
        return QDir(helper->documentsPath()).filePath(name + ".mp3");
    }
    int uploads() const {
        // Counts requests to the upload path alone. Connection checks go to "/" and reach the same
        // server without being counted.
        int n = 0;
        for (const auto& r : server.requests)
            n += r.path == "/dorovizeZirud/tackupload.cfm";
        return n;
    }

    testsupport::SetClock clock;
    testsupport::SineSound sound{13230}; // 0.3 s
    SoundVo note{0, nullptr, 1, 9, QStringLiteral("G#1"), QString()};
    platform::SoundOutput output{platform::SoundOutput::Backend::Manual};
    SteppedRenderTimer* timer = nullptr;
    QTemporaryDir docs;
    LoopbackHttpServer server;
    int homeStatus = 200;
    QByteArray storedName = "Morning_1";
    testsupport::UrlCatcher browser;
    QObject context;
    QList<QPointer<ProgressDisplayPopup>> progressPopups;
    QStringList progressActions;
    QList<bool> progressModal;
    // Declared before the controller and so destroyed after it, as the controller uses its
    // services to the end. The clock, the sound output and the sound stand further up for the same
    // reason.
    std::unique_ptr<PlatformServices> platform;
    std::unique_ptr<HomeViewHelper> helper;
};

TEST_F(RecordingControllerTest, TheDialogOpensModalWithFourListenersAndClosingDetachesThemAndDropsTheWave) {
    SaveRecordingPopup* dialog = recordAndStop();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(PopupLayer::instance().isModal(dialog));
    for (const QString& type :
         {SaveRecordingPopup::RENDER_REQUEST, SaveRecordingPopup::CLOSE_SAVE_RECORDING_VIEW,
          SaveEvent::SAVE_FILE, SaveEvent::SAVE_AND_SHARE})
        EXPECT_EQ(dialog->listenerCount(type), 1) << type.toStdString();

    // Listening first fills the wave, so that finding it empty after the close shows that closing
    // dropped it.
    dialog->playButton()->activate();
    finishRender();
    ASSERT_FALSE(helper->wav.isEmpty());
    // Closing only schedules the deletion, so the listener counts can still be read from the
    // closed dialog. The guarded pointer shows both halves: not null right after the close, null
    // once the deferred deletion is delivered.
    QPointer<SaveRecordingPopup> closing(dialog);
    dialog->closeButton()->activate();
    ASSERT_FALSE(closing.isNull()) << "deleted only after its own event has returned";
    for (const QString& type :
         {SaveRecordingPopup::RENDER_REQUEST, SaveRecordingPopup::CLOSE_SAVE_RECORDING_VIEW,
          SaveEvent::SAVE_FILE, SaveEvent::SAVE_AND_SHARE})
        EXPECT_EQ(closing->listenerCount(type), 0) << type.toStdString();
    EXPECT_FALSE(PopupLayer::instance().contains(closing));
    EXPECT_EQ(helper->saveView(), nullptr);
    EXPECT_TRUE(helper->wav.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
}

TEST_F(RecordingControllerTest, ListeningRendersBehindAModalPopupThenPlaysAndSavingAfterItRendersNoMore) {
    SaveRecordingPopup* dialog = recordAndStop();
    dialog->playButton()->activate();
    ASSERT_EQ(actions(), QStringList{"Rendering"});
    EXPECT_TRUE(progressModal.first());
    ASSERT_NE(job(), nullptr);
    EXPECT_EQ(job()->kind, HomeViewHelper::JobKind::Listen);
    EXPECT_NE(job()->renderListener, 0);
    timer->tick();
    timer->tick();
    // The total is 900 * 441 / 10 + 132300 = 39690 + 132300 = 171990. Two ticks have done 16384 of
    // it, and 1638400 / 171990 is 9.5, which integer division cuts to 9.
    EXPECT_EQ(helper->popup()->pct(), 16384 * 100 / (900 * 441 / 10 + 132300)) << "done / total x 100, cut";
    finishRender();
    EXPECT_EQ(job(), nullptr) << "the job ends, and its listener goes, when the render completes";
    EXPECT_EQ(helper->renderer()->getWaveFile(), nullptr) << "the renderer handed its bytes over";
    EXPECT_EQ(helper->popup(), nullptr);
    EXPECT_TRUE(dialog->isPlaying()) << "the dialog plays what was rendered";
    EXPECT_EQ(dialog->byteArray(), helper->wav);
    // Takes off the 44 bytes of the wave header and divides by 4, the size of one frame of two
    // 16-bit samples. The decoded MP3 is divided by 2 below because it is counted in samples, so
    // both numbers are frames.
    const std::size_t renderedFrames = std::size_t(helper->wav.size() - 44) / 4;

    save(SaveEvent::SAVE_FILE, "Morning");
    EXPECT_EQ(actions(), (QStringList{"Rendering", "Converting to mp3"})) << "no second render";
    EXPECT_EQ(progressShown(), 1);
    // Unlike the render's popup, the one for the conversion leaves the dialog usable, so the user
    // may close it while the file is being made.
    EXPECT_FALSE(progressModal.last());
    ASSERT_TRUE(waitForSave());
    const QByteArray mp3 = readAll(savedPath("Morning"));
    ASSERT_FALSE(mp3.isEmpty());
    EXPECT_EQ(platform::Mp3Decoder::decodeAll(mp3).size() / 2, renderedFrames)
        << "the file is the whole render";
    EXPECT_EQ(helper->saveView(), nullptr) << "the dialog closes after the write";
    EXPECT_TRUE(helper->wav.isEmpty());
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_EQ(uploads(), 0);
    EXPECT_EQ(helper->file(), savedPath("Morning"));
}

TEST_F(RecordingControllerTest, SavingWithoutListeningRendersThenConvertsAndReplacesAnEarlierFileOfTheName) {
    QDir().mkpath(helper->documentsPath());
    QFile old(savedPath("Morning"));
    old.open(QIODevice::WriteOnly);
    old.write("an older recording");
    old.close();
    recordAndStop();
    save(SaveEvent::SAVE_FILE, "Morning");
    EXPECT_EQ(actions(), QStringList{"Rendering"});
    finishRender();
    EXPECT_EQ(actions(), (QStringList{"Rendering", "Converting to mp3"}));
    EXPECT_EQ(progressShown(), 1);
    ASSERT_TRUE(waitForSave());
    EXPECT_NE(readAll(savedPath("Morning")), "an older recording");
    // The comparison above would also pass for a missing file, which reads as empty. The size
    // shows that a real recording took the old one's place.
    EXPECT_TRUE(readAll(savedPath("Morning")).size() > 1000);
    EXPECT_EQ(helper->saveView(), nullptr);
}

TEST_F(RecordingControllerTest, SaveAndShareUploadsTheWrittenFileAndOpensTheSharePageOfTheStoredName) {
    // Holds the characters that would break an unencoded query: "&" would start another parameter
    // and "#" a fragment, leaving "Morning " as the name.
    storedName = "Morning & night #2";
    recordAndStop();
    save(SaveEvent::SAVE_AND_SHARE, "Morning");
    ASSERT_TRUE(inStage(HomeViewHelper::Stage::Checking)) << "the connection is checked first";
    ASSERT_TRUE(waitForCheck());
    ASSERT_NE(job(), nullptr);
    EXPECT_EQ(job()->stage, HomeViewHelper::Stage::Rendering);
    EXPECT_TRUE(job()->share);
    finishRender();
    ASSERT_TRUE(waitForSave());
    EXPECT_EQ(helper->saveView(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser.urls.isEmpty(); }, 5000));
    EXPECT_EQ(browser.urls.first().toString(QUrl::FullyEncoded),
              server.url("/dorovizeZirud/tpShare.cfm").toString() + "?audio=Morning%20%26%20night%20%232");
    EXPECT_EQ(browser.urls.first().query(QUrl::FullyDecoded), "audio=Morning & night #2");
    ASSERT_EQ(uploads(), 1);
    const auto& upload = server.requests.last();
    // The title sent is the name typed in the dialog, while the share page gets the name the
    // server answered with. The two differ here so that a mix-up would show.
    EXPECT_TRUE(upload.body.contains("name=\"title\"\r\n\r\nMorning\r\n"));
    EXPECT_TRUE(upload.body.contains(readAll(savedPath("Morning"))));
    EXPECT_EQ(actions(), (QStringList{"Rendering", "Converting to mp3", ""}))
        << "no popup while the connection is checked; the upload's opens without an action";
    EXPECT_EQ(progressShown(), 0);
    EXPECT_TRUE(alertMessages().isEmpty());
}

TEST_F(RecordingControllerTest, WithoutAConnectionShareAlertsKeepsTheDialogAndAPlainSaveThenUploadsNothing) {
    // Listening on port 0 lets the system pick a free port. Closing the probe then leaves an
    // address where nobody answers, so the check fails with a refused connection.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    makeController(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort())));
    probe.close();
    SaveRecordingPopup* dialog = recordAndStop();
    save(SaveEvent::SAVE_AND_SHARE, "Morning");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alertMessages().isEmpty(); }, 5000));
    EXPECT_EQ(alertMessages(), QStringList{"An internet connection is required in order to share."});
    EXPECT_EQ(helper->saveView(), dialog);
    EXPECT_FALSE(QFile::exists(savedPath("Morning")));
    EXPECT_TRUE(helper->jobs().empty());
    EXPECT_EQ(helper->renderer(), nullptr) << "nothing was rendered for it";

    // The plain save goes through the same dialog after the failed share. It must render now, as
    // the refused attempt stopped before that step, and it must not take over the earlier wish to
    // share.
    save(SaveEvent::SAVE_FILE, "Morning");
    finishRender();
    ASSERT_TRUE(waitForSave());
    EXPECT_TRUE(QFile::exists(savedPath("Morning")));
    QTest::qWait(50);
    EXPECT_EQ(uploads(), 0);
    EXPECT_TRUE(browser.urls.isEmpty());
}

TEST_F(RecordingControllerTest, AHomePageThatIsNot200CountsAsNoConnection) {
    // The server can be reached and does answer, but the check asks for status 200, so the user
    // gets the same alert as with no network at all.
    homeStatus = 503;
    recordAndStop();
    save(SaveEvent::SAVE_AND_SHARE, "Morning");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alertMessages().isEmpty(); }, 5000));
    EXPECT_EQ(alertMessages(), QStringList{"An internet connection is required in order to share."});
}

TEST_F(RecordingControllerTest, ANameThatCannotBeAFileNameGetsAnAlertSayingWhyAndNothingHappens) {
    struct Case {
        QString name;
        const char* says;
    };
    SaveRecordingPopup* dialog = recordAndStop();
    for (const Case& c : {Case{"", "type a name"}, Case{".", "cannot be used"}, Case{"..", "cannot be used"},
                          Case{"../evil", "cannot contain /"}, Case{"a\\b", "cannot contain /"},
                          Case{"a?", "cannot contain any of"}, Case{QString(300, 'x'), "too long"}}) {
        // Both buttons must refuse the name, and before the connection check: the alert is there
        // as soon as save() returns, with no waiting.
        for (const QString& type : {SaveEvent::SAVE_FILE, SaveEvent::SAVE_AND_SHARE}) {
            save(type, c.name);
            ASSERT_EQ(alertMessages().size(), 1) << c.name.toStdString();
            EXPECT_TRUE(alertMessages().first().contains(QLatin1String(c.says)))
                << alertMessages().first().toStdString();
            // Clears the alert so that the next round again expects exactly one. The dialog leaves
            // the layer with it and is put back on the following line, modal as before.
            TearDown();
            PopupLayer::instance().addPopup(dialog, nullptr, true);
        }
    }
    EXPECT_EQ(helper->saveView(), dialog) << "the dialog stays open";
    EXPECT_EQ(helper->renderer(), nullptr);
    EXPECT_TRUE(helper->jobs().empty());
    EXPECT_TRUE(progressPopups.isEmpty());
    // The documents folder may be absent or present but empty. What counts is that no refused name
    // left a file in it.
    EXPECT_FALSE(QDir(docs.path()).exists("TackPiano") && !QDir(helper->documentsPath()).isEmpty());
    // From the TackPiano folder, "../evil" would lead to evil.mp3 one level up, directly in the
    // temporary folder.
    EXPECT_FALSE(QFile::exists(docs.filePath("evil.mp3")));
}

TEST_F(RecordingControllerTest,
       AFailedWriteAlertsKeepsTheEarlierFileTheDialogAndTheRecordingAndSharesNothing) {
    QDir().mkpath(helper->documentsPath());
    QFile old(savedPath("Morning"));
    old.open(QIODevice::WriteOnly);
    old.write("the earlier recording");
    old.close();
    SaveRecordingPopup* dialog = recordAndStop();
    {
        // The inner block limits how long the folder is read-only. The wait for the save has to
        // stay inside it, or the write could happen after the folder is writable again and
        // succeed.
        testsupport::ReadOnlyFolder readOnly(helper->documentsPath());
        if (!readOnly.ok())
            GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
        save(SaveEvent::SAVE_AND_SHARE, "Morning");
        ASSERT_TRUE(waitForCheck());
        finishRender();
        ASSERT_TRUE(waitForSave());
    }
    ASSERT_EQ(alertMessages().size(), 1);
    EXPECT_TRUE(alertMessages().first().startsWith("Error: ")) << alertMessages().first().toStdString();
    EXPECT_EQ(readAll(savedPath("Morning")), "the earlier recording");
    EXPECT_EQ(helper->saveView(), dialog) << "the dialog stays so the user can try again";
    // Keeping the wave is what lets the second attempt below go straight to the conversion.
    EXPECT_FALSE(helper->wav.isEmpty()) << "the rendered recording is kept";
    QTest::qWait(50);
    EXPECT_EQ(uploads(), 0) << "the earlier file is never shared in its place";

    // Once the folder is writable again, the same dialog saves without another render.
    TearDown();
    PopupLayer::instance().addPopup(dialog, nullptr, true);
    // Forgets the first attempt's popups, so the list shows that the retry opens a conversion
    // popup and no "Rendering" one.
    progressActions.clear();
    save(SaveEvent::SAVE_FILE, "Morning");
    EXPECT_EQ(actions(), QStringList{"Converting to mp3"});
    ASSERT_TRUE(waitForSave());
    EXPECT_NE(readAll(savedPath("Morning")), "the earlier recording");
}

TEST_F(RecordingControllerTest, ClosingTheDialogDuringTheConversionStillWritesAndSharesTheFile) {
    recordAndStop();
    save(SaveEvent::SAVE_AND_SHARE, "Evening");
    ASSERT_TRUE(waitForCheck());
    finishRender();
    ASSERT_TRUE(inStage(HomeViewHelper::Stage::Converting));
    // Closing drops the controller's wave, yet the running conversion must finish, so the job
    // cannot depend on that wave or on the dialog.
    helper->saveView()->escape();
    EXPECT_EQ(helper->saveView(), nullptr);

    // A new recording meanwhile is left alone by the save that finishes behind it.
    SaveRecordingPopup* next = recordAndStop();
    next->playButton()->activate();
    finishRender();
    // Taken while the first save may still be converting. When that save ends it would normally
    // close the dialog and empty the wave, and the comparison at the end shows that it does
    // neither to a recording that is not its own.
    const QByteArray nextWave = helper->wav;
    ASSERT_TRUE(waitForSave());
    EXPECT_GT(readAll(savedPath("Evening")).size(), 1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser.urls.isEmpty(); }, 5000))
        << "the share asked for still happens";
    EXPECT_TRUE(server.requests.last().body.contains("name=\"title\"\r\n\r\nEvening\r\n"));
    EXPECT_EQ(helper->saveView(), next);
    EXPECT_EQ(helper->wav, nextWave);
}

TEST_F(RecordingControllerTest, AConversionErrorAlertsAndLeavesTheDialogOpenWithNothingWritten) {
    SaveRecordingPopup* dialog = recordAndStop();
    // A wave that is not empty counts as already rendered, so the save skips the render and hands
    // these bytes straight to the encoder, which finds no RIFF header.
    helper->wav = "not a wave file";
    save(SaveEvent::SAVE_FILE, "Broken");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alertMessages().isEmpty(); }, 5000));
    EXPECT_EQ(alertMessages(), QStringList{"Error: The sound is not a RIFF/WAVE file."});
    EXPECT_EQ(helper->popup(), nullptr) << "the conversion popup goes";
    EXPECT_EQ(helper->saveView(), dialog);
    EXPECT_FALSE(QFile::exists(savedPath("Broken")));
}

TEST_F(RecordingControllerTest, SharingFromTheLibraryChecksThenUploadsTheSavedFile) {
    QDir().mkpath(helper->documentsPath());
    QFile saved(savedPath("Old tune"));
    saved.open(QIODevice::WriteOnly);
    saved.write("mp3 bytes of an old tune");
    saved.close();

    helper->shareFile("Old tune", "mp3");
    // Waits for the job to end as well as for the browser, since the checks below and the next
    // share need the first one to be over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser.urls.isEmpty() && helper->jobs().empty(); }, 5000));
    EXPECT_EQ(browser.urls.first().query(QUrl::FullyDecoded), "audio=Morning_1");
    EXPECT_EQ(helper->file(), savedPath("Old tune"));
    EXPECT_TRUE(server.requests.last().body.contains("mp3 bytes of an old tune"));
    EXPECT_TRUE(server.requests.last().body.contains("filename=\"Old tune.mp3\""));

    helper->shareFile("Gone", "mp3");
    // The missing file is noticed inside shareFile() itself, so the alert can be checked without
    // waiting and the upload count stays at 1.
    EXPECT_EQ(alertMessages(), QStringList{"Error: Gone.mp3 was not found."});
    EXPECT_TRUE(helper->jobs().empty()) << "no check for a file that is not there";
    EXPECT_EQ(uploads(), 1);

    TearDown();
    homeStatus = 404;
    helper->shareFile("Old tune", "mp3");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alertMessages().isEmpty(); }, 5000));
    EXPECT_EQ(alertMessages(), QStringList{"An internet connection is required in order to share."});
    EXPECT_EQ(uploads(), 1);
}

TEST_F(RecordingControllerTest, TheLibrarySharesEveryFileItListsWhateverItsName) {
    // Names the save dialog would refuse, but files that exist: the library has no name to type.
    QDir().mkpath(helper->documentsPath());
    // The empty name stands for a file called ".mp3", as savedPath() just adds the ending. The
    // bytes written contain the name, so each upload can be told from the one before.
    for (const QString name : {"Take: one", "", "a?b*"}) {
        QFile file(savedPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write("bytes of " + name.toUtf8());
        file.close();
        helper->shareFile(name, "mp3");
        ASSERT_TRUE(QTest::qWaitFor([&] { return helper->jobs().empty(); }, 5000)) << name.toStdString();
        EXPECT_TRUE(alertMessages().isEmpty()) << alertMessages().join(" / ").toStdString();
        EXPECT_TRUE(server.requests.last().body.contains("bytes of " + name.toUtf8())) << name.toStdString();
    }
    EXPECT_EQ(uploads(), 3);
    EXPECT_EQ(browser.urls.size(), 3);
}

TEST_F(RecordingControllerTest, AShareWhileAnUploadIsUnderWayIsRefusedAndTheFirstOneFinishes) {
    QDir().mkpath(helper->documentsPath());
    for (const QString name : {"First", "Second"}) {
        QFile saved(savedPath(name));
        ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
        saved.write(name.toUtf8());
    }
    server.respond = [](const LoopbackHttpServer::Request& r) {
        if (r.path == "/")
            return LoopbackHttpServer::Response{200, "TackPiano", {}};
        // The last value, true, makes the server hold its answer until releaseHeld(), which keeps
        // the first upload under way for as long as the test needs.
        return LoopbackHttpServer::Response{200, "OK stored-first", {}, true};
    };
    helper->shareFile("First", "mp3");
    // Waiting for the request to reach the server makes sure that the second share meets a running
    // upload and not just a connection check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploads() == 1; }, 5000));
    helper->shareFile("Second", "mp3"); // the first server answer is still to come
    EXPECT_EQ(alertMessages(), QStringList{HomeViewHelper::STILL_SHARING});
    // Nor can a save-and-share start an upload beside it.
    recordAndStop();
    save(SaveEvent::SAVE_AND_SHARE, "Third");
    // The first alert is still open, so the same text is listed twice. The save is refused before
    // it becomes a job, which leaves the first upload as the single one.
    EXPECT_EQ(alertMessages(), (QStringList{HomeViewHelper::STILL_SHARING, HomeViewHelper::STILL_SHARING}));
    EXPECT_EQ(helper->jobs().size(), 1u);
    server.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.urls.size() == 1 && helper->jobs().empty(); }, 5000));
    EXPECT_EQ(browser.urls[0].query(QUrl::FullyDecoded), "audio=stored-first");
    QTest::qWait(50);
    EXPECT_EQ(uploads(), 1);
    EXPECT_EQ(alertMessages().size(), 2) << "no alert of the first upload";
}

TEST_F(RecordingControllerTest, AServerThatNeverAnswersTheUploadEndsItAsAConnectionProblem) {
    Settings settings;
    // A short limit of 300 ms lets the upload give up quickly. Just the upload factory is taken
    // from this platform object, so the connection check keeps the usual settings and is answered
    // normally.
    settings.networkStallMs = 300;
    settings.serverUrl = server.url();
    PlatformServices quick(settings, nullptr);
    server.respond = [](const LoopbackHttpServer::Request& r) {
        if (r.path == "/")
            return LoopbackHttpServer::Response{200, "TackPiano", {}};
        return LoopbackHttpServer::Response{200, "OK too late", {}, true};
    };
    Services services = helper->services();
    services.makeUpload = quick.services().makeUpload;
    helper = std::make_unique<HomeViewHelper>(nullptr, services);
    QDir().mkpath(helper->documentsPath());
    QFile saved(savedPath("Stuck"));
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
    saved.write("stuck");
    saved.close();
    helper->shareFile("Stuck", "mp3");
    ASSERT_TRUE(QTest::qWaitFor([&] { return helper->jobs().empty(); }, 5000));
    EXPECT_EQ(alertMessages(), QStringList{FileUpload::CONNECTIVITY_MESSAGE});
    EXPECT_EQ(PopupLayer::instance().count(), 1) << "only the alert: the upload's popup has gone";
    // The answer arrives after the upload was given up. It must not bring the ended share back to
    // life by opening the share page.
    server.releaseHeld();
    QTest::qWait(50);
    EXPECT_TRUE(browser.urls.isEmpty());
    // And the next share may start.
    helper->shareFile("Stuck", "mp3");
    EXPECT_EQ(helper->jobs().size(), 1u);
}

TEST_F(RecordingControllerTest, TheUploadPopupsCancelEndsTheShareQuietly) {
    server.respond = [](const LoopbackHttpServer::Request& r) {
        if (r.path == "/")
            return LoopbackHttpServer::Response{200, "TackPiano", {}};
        return LoopbackHttpServer::Response{200, "OK too late", {}, true};
    };
    QDir().mkpath(helper->documentsPath());
    QFile saved(savedPath("Long"));
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
    saved.write("long");
    saved.close();
    helper->shareFile("Long", "mp3");
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploads() == 1; }, 5000));
    // The upload's popup is the last one noted, as the connection check opens none. It can be
    // cancelled, so Escape ends it, while a progress popup without a cancel button ignores the
    // key.
    ProgressDisplayPopup* uploading = progressPopups.last();
    ASSERT_NE(uploading, nullptr);
    ASSERT_TRUE(uploading->isCancellable());
    EXPECT_TRUE(PopupLayer::instance().escape()) << "Escape is the cancel button";
    // The popup has left the layer but is not deleted yet, as its deletion waits for the event
    // loop, so its last action can still be read here.
    EXPECT_EQ(uploading->action(), FileUpload::UPLOAD_CANCELLED);
    EXPECT_FALSE(PopupLayer::instance().contains(uploading));
    ASSERT_TRUE(QTest::qWaitFor([&] { return helper->jobs().empty(); }, 1000));
    server.releaseHeld();
    QTest::qWait(50);
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_TRUE(browser.urls.isEmpty());
}

TEST_F(RecordingControllerTest, ARecordingTooLongToRenderAlertsAndKeepsTheDialog) {
    helper->recordButtonClickHandler();
    helper->itemCallback(note, 1.0);
    // 28,800,000 ms at 44.1 frames per ms are 1,270,080,000 frames. At 4 bytes each that makes
    // 5,080,320,000 bytes, above the 4,294,967,295 that the 32-bit size field of a wave file can
    // express.
    clock.now = 8.0 * 3600 * 1000; // eight hours later: more than a wave file can hold
    helper->itemCallback(note, 1.0);
    helper->recordButtonClickHandler();
    helper->saveView()->playButton()->activate();
    ASSERT_EQ(alertMessages().size(), 1);
    EXPECT_TRUE(alertMessages().first().startsWith("Error: Cannot render a recording this long"));
    EXPECT_EQ(helper->popup(), nullptr);
    EXPECT_TRUE(helper->jobs().empty());
    // Activating the play button switched it to its playing state. With nothing to play it has to
    // go back, or the next press would count as a stop.
    EXPECT_EQ(helper->saveView()->playButton()->currentState(), "unselected");
}

TEST_F(RecordingControllerTest, ANewRecordingResetsSharingAndRendersAfresh) {
    // Leaves a finished render behind before the second recording, so an old wave carried over
    // would show up in the new dialog as a sound ready to play.
    recordAndStop()->playButton()->activate();
    finishRender();
    helper->saveView()->closeButton()->activate();
    recordAndStop();
    EXPECT_TRUE(helper->wav.isEmpty());
    EXPECT_FALSE(helper->saveView()->hasSound());
}

} // namespace
