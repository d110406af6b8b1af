// The recording controller: from a stopped recording through listening, saving as MP3 and sharing, with
// every popup, alert and listener on the way. The render is stepped by hand, the preview plays into a
// manual sound output, the sharing server is a small HTTP server on loopback, and the browser hand-off is
// caught by a URL handler.
#include "app/SteppedRenderTimer.h"
#include "app/TackPianoRenderer.h"
#include "app/events/SaveEvent.h"
#include "app/helpers/HomeViewHelper.h"
#include "app/util/FileUpload.h"
#include "app/util/IMillisecondClock.h"
#include "app/views/popups/AlertPopup.h"
#include "app/views/popups/PopupLayer.h"
#include "app/views/popups/ProgressDisplayPopup.h"
#include "app/views/popups/SaveRecordingPopup.h"
#include "app/vo/SoundVo.h"

#include "platform/audio/SoundOutput.h"
#include "platform/encoding/Mp3Encoder.h"
#include "platform/mp3/Mp3Decoder.h"

#include "tests/app/PopupLayerHelpers.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ReadOnlyFolder.h"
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

class SetClock final : public IMillisecondClock {
public:
    double nowMs() const override { return now; }
    double now = 0;
};

/// A note of 0.3 s: a 440 Hz sine.
class SineSound final : public engine::IPlatformSound {
public:
    std::size_t decodeFrames(std::size_t maxFrames, std::vector<float>& interleaved) override {
        std::size_t n = 0;
        for (; n < maxFrames && _next < 13230; ++n, ++_next) {
            const float v = float(0.5 * std::sin(2 * M_PI * 440 * double(_next) / 44100));
            interleaved.push_back(v);
            interleaved.push_back(v);
        }
        return n;
    }

private:
    std::size_t _next = 0;
};

class RecordingControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        helper.sounds = {{0, &sound}};
        helper.setPreviewOutput(&output);
        helper.setDocumentsPath(docs.filePath("TackPiano"));
        helper.setServerUrl(server.url());
        helper.setRenderTimerFactory([this] {
            auto t = std::make_unique<SteppedRenderTimer>();
            timer = t.get();
            return t;
        });
        server.respond = [this](const LoopbackHttpServer::Request& r) {
            if (r.path == "/")
                return LoopbackHttpServer::Response{homeStatus, "TackPiano", {}};
            return LoopbackHttpServer::Response{200, "OK " + storedName, {}};
        };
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
    void TearDown() override {
        tacktest::removeAllPopups();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// Records three notes and stops: the save dialog opens.
    SaveRecordingPopup* recordAndStop() {
        helper.recordButtonClickHandler();
        for (double t : {100.0, 350.0, 900.0}) {
            clock.now = t;
            helper.itemCallback(note, 1.0);
        }
        helper.recordButtonClickHandler();
        return helper.saveView();
    }
    /// Runs the render that the controller started.
    void finishRender() {
        ASSERT_NE(timer, nullptr);
        timer->runUntilStopped();
    }
    void save(const QString& type, const QString& name) {
        helper.saveView()->setFileNameText(name);
        (type == SaveEvent::SAVE_FILE ? helper.saveView()->saveButton()
                                      : helper.saveView()->saveAndShareButton())
            ->activate();
    }
    /// The actions of the progress popups shown so far, as each opened.
    QStringList actions() const { return progressActions; }
    /// How many progress popups are on screen now.
    int progressShown() const {
        int n = 0;
        for (const auto& p : progressPopups)
            n += p && PopupLayer::instance().contains(p);
        return n;
    }
    /// Waits until the conversion has ended and the write has happened.
    bool waitForSave() {
        return QTest::qWaitFor([&] { return !helper.mp3Encoder(); }, 10000);
    }
    QString savedPath(const QString& name) const {
        return QDir(helper.documentsPath()).filePath(name + ".mp3");
    }
    int uploads() const {
        int n = 0;
        for (const auto& r : server.requests)
            n += r.path == "/dorovizeZirud/tackupload.cfm";
        return n;
    }

    SetClock clock;
    HomeViewHelper helper{nullptr, &clock};
    SineSound sound;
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
};

TEST_F(RecordingControllerTest, TheDialogOpensModalWithFourListenersAndClosingDetachesThemAndDropsTheWave) {
    SaveRecordingPopup* dialog = recordAndStop();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(PopupLayer::instance().isModal(dialog));
    for (const QString& type :
         {SaveRecordingPopup::RENDER_REQUEST, SaveRecordingPopup::CLOSE_SAVE_RECORDING_VIEW,
          SaveEvent::SAVE_FILE, SaveEvent::SAVE_AND_SHARE})
        EXPECT_EQ(dialog->listenerCount(type), 1) << type.toStdString();

    dialog->playButton()->activate();
    finishRender();
    ASSERT_FALSE(helper.wav.isEmpty());
    QPointer<SaveRecordingPopup> closing(dialog);
    dialog->closeButton()->activate();
    ASSERT_FALSE(closing.isNull()) << "deleted only after its own event has returned";
    for (const QString& type :
         {SaveRecordingPopup::RENDER_REQUEST, SaveRecordingPopup::CLOSE_SAVE_RECORDING_VIEW,
          SaveEvent::SAVE_FILE, SaveEvent::SAVE_AND_SHARE})
        EXPECT_EQ(closing->listenerCount(type), 0) << type.toStdString();
    EXPECT_FALSE(PopupLayer::instance().contains(closing));
    EXPECT_EQ(helper.saveView(), nullptr);
    EXPECT_TRUE(helper.wav.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
}

TEST_F(RecordingControllerTest, ListeningRendersBehindAModalPopupThenPlaysAndSavingAfterItRendersNoMore) {
    SaveRecordingPopup* dialog = recordAndStop();
    dialog->playButton()->activate();
    ASSERT_EQ(actions(), QStringList{"Rendering"});
    EXPECT_TRUE(progressModal.first());
    EXPECT_TRUE(helper.isRenderListenerAttached());
    timer->tick();
    timer->tick();
    EXPECT_EQ(helper.popup()->pct(), 16384 * 100 / (900 * 441 / 10 + 132300)) << "done / total x 100, cut";
    finishRender();
    EXPECT_FALSE(helper.isRenderListenerAttached()) << "detached when the render completes";
    EXPECT_EQ(helper.popup(), nullptr);
    EXPECT_TRUE(dialog->isPlaying()) << "the dialog plays what was rendered";
    EXPECT_EQ(dialog->byteArray(), helper.wav);
    const std::size_t renderedFrames = std::size_t(helper.wav.size() - 44) / 4;

    save(SaveEvent::SAVE_FILE, "Morning");
    EXPECT_EQ(actions(), (QStringList{"Rendering", "Converting to mp3"})) << "no second render";
    EXPECT_EQ(progressShown(), 1);
    EXPECT_FALSE(progressModal.last());
    ASSERT_TRUE(waitForSave());
    const QByteArray mp3 = readAll(savedPath("Morning"));
    ASSERT_FALSE(mp3.isEmpty());
    EXPECT_EQ(platform::Mp3Decoder::decodeAll(mp3).size() / 2, renderedFrames)
        << "the file is the whole render";
    EXPECT_EQ(helper.saveView(), nullptr) << "the dialog closes after the write";
    EXPECT_TRUE(helper.wav.isEmpty());
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_EQ(uploads(), 0);
    EXPECT_EQ(helper.file(), savedPath("Morning"));
}

TEST_F(RecordingControllerTest, SavingWithoutListeningRendersThenConvertsAndReplacesAnEarlierFileOfTheName) {
    QDir().mkpath(helper.documentsPath());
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
    EXPECT_TRUE(readAll(savedPath("Morning")).size() > 1000);
    EXPECT_EQ(helper.saveView(), nullptr);
}

TEST_F(RecordingControllerTest, SaveAndShareUploadsTheWrittenFileAndOpensTheSharePageOfTheStoredName) {
    storedName = "Morning & night #2";
    recordAndStop();
    save(SaveEvent::SAVE_AND_SHARE, "Morning");
    ASSERT_NE(helper.monitor(), nullptr) << "the connection is checked first";
    ASSERT_TRUE(QTest::qWaitFor([&] { return helper.monitor() == nullptr; }, 5000));
    EXPECT_TRUE(helper.doSharing);
    finishRender();
    ASSERT_TRUE(waitForSave());
    EXPECT_EQ(helper.saveView(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser.urls.isEmpty(); }, 5000));
    EXPECT_EQ(browser.urls.first().toString(QUrl::FullyEncoded),
              server.url("/dorovizeZirud/tpShare.cfm").toString() + "?audio=Morning%20%26%20night%20%232");
    EXPECT_EQ(browser.urls.first().query(QUrl::FullyDecoded), "audio=Morning & night #2");
    ASSERT_EQ(uploads(), 1);
    const auto& upload = server.requests.last();
    EXPECT_TRUE(upload.body.contains("name=\"title\"\r\n\r\nMorning\r\n"));
    EXPECT_TRUE(upload.body.contains(readAll(savedPath("Morning"))));
    EXPECT_EQ(actions(), (QStringList{"Checking the connection", "Rendering", "Converting to mp3", ""}))
        << "the upload's popup opens without an action";
    EXPECT_EQ(progressShown(), 0);
    EXPECT_TRUE(alertMessages().isEmpty());
}

TEST_F(RecordingControllerTest, WithoutAConnectionShareAlertsKeepsTheDialogAndAPlainSaveThenUploadsNothing) {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    helper.setServerUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort())));
    probe.close();
    SaveRecordingPopup* dialog = recordAndStop();
    save(SaveEvent::SAVE_AND_SHARE, "Morning");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alertMessages().isEmpty(); }, 5000));
    EXPECT_EQ(alertMessages(), QStringList{"An internet connection is required in order to share."});
    EXPECT_EQ(helper.saveView(), dialog);
    EXPECT_FALSE(QFile::exists(savedPath("Morning")));
    EXPECT_FALSE(helper.doSharing);
    EXPECT_EQ(helper.renderer(), nullptr) << "nothing was rendered for it";

    save(SaveEvent::SAVE_FILE, "Morning");
    finishRender();
    ASSERT_TRUE(waitForSave());
    EXPECT_TRUE(QFile::exists(savedPath("Morning")));
    QTest::qWait(50);
    EXPECT_EQ(uploads(), 0);
    EXPECT_TRUE(browser.urls.isEmpty());
}

TEST_F(RecordingControllerTest, AHomePageThatIsNot200CountsAsNoConnection) {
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
        for (const QString& type : {SaveEvent::SAVE_FILE, SaveEvent::SAVE_AND_SHARE}) {
            save(type, c.name);
            ASSERT_EQ(alertMessages().size(), 1) << c.name.toStdString();
            EXPECT_TRUE(alertMessages().first().contains(QLatin1String(c.says)))
                << alertMessages().first().toStdString();
            TearDown();
            PopupLayer::instance().addPopup(dialog, nullptr, true);
        }
    }
    EXPECT_EQ(helper.saveView(), dialog) << "the dialog stays open";
    EXPECT_EQ(helper.renderer(), nullptr);
    EXPECT_EQ(helper.monitor(), nullptr);
    EXPECT_TRUE(progressPopups.isEmpty());
    EXPECT_FALSE(QDir(docs.path()).exists("TackPiano") && !QDir(helper.documentsPath()).isEmpty());
    EXPECT_FALSE(QFile::exists(docs.filePath("evil.mp3")));
}

TEST_F(RecordingControllerTest,
       AFailedWriteAlertsKeepsTheEarlierFileTheDialogAndTheRecordingAndSharesNothing) {
    QDir().mkpath(helper.documentsPath());
    QFile old(savedPath("Morning"));
    old.open(QIODevice::WriteOnly);
    old.write("the earlier recording");
    old.close();
    SaveRecordingPopup* dialog = recordAndStop();
    {
        testsupport::ReadOnlyFolder readOnly(helper.documentsPath());
        if (!readOnly.ok())
            GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
        save(SaveEvent::SAVE_AND_SHARE, "Morning");
        ASSERT_TRUE(QTest::qWaitFor([&] { return helper.monitor() == nullptr; }, 5000));
        finishRender();
        ASSERT_TRUE(waitForSave());
    }
    ASSERT_EQ(alertMessages().size(), 1);
    EXPECT_TRUE(alertMessages().first().startsWith("Error: ")) << alertMessages().first().toStdString();
    EXPECT_EQ(readAll(savedPath("Morning")), "the earlier recording");
    EXPECT_EQ(helper.saveView(), dialog) << "the dialog stays so the user can try again";
    EXPECT_FALSE(helper.wav.isEmpty()) << "the rendered recording is kept";
    QTest::qWait(50);
    EXPECT_EQ(uploads(), 0) << "the earlier file is never shared in its place";

    // Once the folder is writable again, the same dialog saves without another render.
    TearDown();
    PopupLayer::instance().addPopup(dialog, nullptr, true);
    progressActions.clear();
    save(SaveEvent::SAVE_FILE, "Morning");
    EXPECT_EQ(actions(), QStringList{"Converting to mp3"});
    ASSERT_TRUE(waitForSave());
    EXPECT_NE(readAll(savedPath("Morning")), "the earlier recording");
}

TEST_F(RecordingControllerTest, ClosingTheDialogDuringTheConversionStillWritesAndSharesTheFile) {
    recordAndStop();
    save(SaveEvent::SAVE_AND_SHARE, "Evening");
    ASSERT_TRUE(QTest::qWaitFor([&] { return helper.monitor() == nullptr; }, 5000));
    finishRender();
    ASSERT_NE(helper.mp3Encoder(), nullptr);
    helper.saveView()->escape();
    EXPECT_EQ(helper.saveView(), nullptr);

    // A new recording meanwhile is left alone by the save that finishes behind it.
    SaveRecordingPopup* next = recordAndStop();
    next->playButton()->activate();
    finishRender();
    const QByteArray nextWave = helper.wav;
    ASSERT_TRUE(waitForSave());
    EXPECT_GT(readAll(savedPath("Evening")).size(), 1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser.urls.isEmpty(); }, 5000))
        << "the share asked for still happens";
    EXPECT_TRUE(server.requests.last().body.contains("name=\"title\"\r\n\r\nEvening\r\n"));
    EXPECT_EQ(helper.saveView(), next);
    EXPECT_EQ(helper.wav, nextWave);
}

TEST_F(RecordingControllerTest, AConversionErrorAlertsAndLeavesTheDialogOpenWithNothingWritten) {
    SaveRecordingPopup* dialog = recordAndStop();
    helper.wav = "not a wave file";
    save(SaveEvent::SAVE_FILE, "Broken");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alertMessages().isEmpty(); }, 5000));
    EXPECT_EQ(alertMessages(), QStringList{"Error: The sound is not a RIFF/WAVE file."});
    EXPECT_EQ(helper.popup(), nullptr) << "the conversion popup goes";
    EXPECT_EQ(helper.saveView(), dialog);
    EXPECT_FALSE(QFile::exists(savedPath("Broken")));
}

TEST_F(RecordingControllerTest, SharingFromTheLibraryChecksThenUploadsTheSavedFile) {
    QDir().mkpath(helper.documentsPath());
    QFile saved(savedPath("Old tune"));
    saved.open(QIODevice::WriteOnly);
    saved.write("mp3 bytes of an old tune");
    saved.close();

    helper.shareFile("Old tune", "mp3");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser.urls.isEmpty(); }, 5000));
    EXPECT_EQ(browser.urls.first().query(QUrl::FullyDecoded), "audio=Morning_1");
    EXPECT_EQ(helper.file(), savedPath("Old tune"));
    EXPECT_TRUE(server.requests.last().body.contains("mp3 bytes of an old tune"));
    EXPECT_TRUE(server.requests.last().body.contains("filename=\"Old tune.mp3\""));

    helper.shareFile("Gone", "mp3");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alertMessages().isEmpty(); }, 5000));
    EXPECT_EQ(alertMessages(), QStringList{"Error: Gone.mp3 was not found."});
    EXPECT_EQ(uploads(), 1);

    // A file named just ".mp3" is listed with an empty name: refused with words for the library, unchecked.
    TearDown();
    QFile unnamed(helper.documentsPath() + "/.mp3");
    ASSERT_TRUE(unnamed.open(QIODevice::WriteOnly));
    unnamed.close();
    for (const QString name : {"", "   "}) {
        TearDown();
        helper.shareFile(name, "mp3");
        EXPECT_EQ(
            alertMessages(),
            QStringList{"This recording has no name, so it cannot be shared. Give its file a name first."})
            << "'" << name.toStdString() << "'";
        EXPECT_EQ(helper.popup(), nullptr) << "no connection check";
        EXPECT_EQ(uploads(), 1);
    }

    TearDown();
    homeStatus = 404;
    helper.shareFile("Old tune", "mp3");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alertMessages().isEmpty(); }, 5000));
    EXPECT_EQ(alertMessages(), QStringList{"An internet connection is required in order to share."});
    EXPECT_EQ(uploads(), 1);
}

TEST_F(RecordingControllerTest, AShareStartedWhileAnEarlierUploadIsSendingLeavesThatOneToFinish) {
    QDir().mkpath(helper.documentsPath());
    for (const QString name : {"First", "Second"}) {
        QFile saved(savedPath(name));
        ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
        saved.write(name.toUtf8());
    }
    server.respond = [](const LoopbackHttpServer::Request& r) {
        if (r.path == "/")
            return LoopbackHttpServer::Response{200, "TackPiano", {}};
        const bool first = r.body.contains("filename=\"First.mp3\"");
        return LoopbackHttpServer::Response{200, first ? "OK stored-first" : "OK stored-second", {}, first};
    };
    helper.shareFile("First", "mp3");
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploads() == 1; }, 5000));
    helper.shareFile("Second", "mp3"); // the first server answer is still to come
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.urls.size() == 1; }, 5000));
    EXPECT_EQ(browser.urls[0].query(QUrl::FullyDecoded), "audio=stored-second");
    server.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.urls.size() == 2; }, 5000))
        << "the earlier upload was dropped";
    EXPECT_EQ(browser.urls[1].query(QUrl::FullyDecoded), "audio=stored-first");
    EXPECT_TRUE(alertMessages().isEmpty());
}

TEST_F(RecordingControllerTest, ARecordingTooLongToRenderAlertsAndKeepsTheDialog) {
    helper.recordButtonClickHandler();
    helper.itemCallback(note, 1.0);
    clock.now = 8.0 * 3600 * 1000; // eight hours later: more than a wave file can hold
    helper.itemCallback(note, 1.0);
    helper.recordButtonClickHandler();
    helper.saveView()->playButton()->activate();
    ASSERT_EQ(alertMessages().size(), 1);
    EXPECT_TRUE(alertMessages().first().startsWith("Error: Cannot render a recording this long"));
    EXPECT_EQ(helper.popup(), nullptr);
    EXPECT_FALSE(helper.isRenderListenerAttached());
    EXPECT_EQ(helper.saveView()->playButton()->currentState(), "unselected");
}

TEST_F(RecordingControllerTest, ANewRecordingResetsSharingAndRendersAfresh) {
    recordAndStop()->playButton()->activate();
    finishRender();
    helper.doSharing = true;
    helper.saveView()->closeButton()->activate();
    recordAndStop();
    EXPECT_FALSE(helper.doSharing);
    EXPECT_TRUE(helper.renderForPreview);
    EXPECT_TRUE(helper.wav.isEmpty());
    EXPECT_FALSE(helper.saveView()->hasSound());
}

} // namespace
