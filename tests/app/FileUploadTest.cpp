// The upload of a saved recording: its progress popup, the server's answer and every failure, against a
// small HTTP server on loopback.
#include "app/util/FileUpload.h"
#include "app/events/FileUploadedEvent.h"
#include "app/views/popups/AlertPopup.h"
#include "app/views/popups/PopupLayer.h"
#include "app/views/popups/ProgressDisplayPopup.h"
#include "platform/network/MultipartUpload.h"

#include "tests/app/PopupLayerHelpers.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace app;
using testsupport::LoopbackHttpServer;

namespace {

using tacktest::alertMessages;

// Gives each test its own temporary directory with a recording in it, and a plain QObject to stand
// as the screen that FileUpload::init() is given.
class FileUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.filePath("Morning.mp3");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // 204800 bytes, so the upload has a body of some size to report progress on.
        file.write(QByteArray(200 * 1024, 'm'));
    }
    // The popup layer is one shared instance, so popups left in it would be counted by the next
    // test. Objects waiting on deleteLater() are deleted here at once, without waiting for an
    // event loop. Some tests also call this between cases, so it has to bear being run twice.
    void TearDown() override {
        tacktest::removeAllPopups();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// Runs one upload to the server; answers the stored names reported.
    QStringList upload(const QUrl& server, QStringList* actions = nullptr) {
        FileUpload upload(server, std::make_unique<platform::MultipartUpload>());
        auto* popup = new ProgressDisplayPopup;
        QStringList names;
        bool popupGone = false;
        // A repeated signal with the same text is stored once, so the list holds the changes of
        // text and not the number of signals.
        QObject::connect(popup, &ProgressDisplayPopup::actionChanged, [&] {
            if (actions && (actions->isEmpty() || actions->last() != popup->action()))
                actions->append(popup->action());
        });
        // Ties the connection below to this call. The popup layer outlives it, and the lambda
        // refers to local variables; context is declared after them and so is destroyed, and
        // disconnected, first.
        QObject context;
        QObject::connect(&PopupLayer::instance(), &PopupLayer::popupsChanged, &context,
                         [&] { popupGone = popupGone || !PopupLayer::instance().contains(popup); });
        // The listener checks the order as well as the name: by the time the event arrives,
        // popupGone must already be set.
        upload.addEventListener(FileUploadedEvent::FILEUPLOADED, [&](const Event& e) {
            EXPECT_TRUE(popupGone) << "the popup is gone before the name is reported";
            names << static_cast<const FileUploadedEvent&>(e).fileName;
        });
        upload.init(popup, &screen, path, "Morning");
        EXPECT_TRUE(PopupLayer::instance().contains(popup));
        EXPECT_FALSE(PopupLayer::instance().isModal(popup));
        // The popup's going is not enough by itself, since the name or alert follows it. An upload
        // that yields neither would run into the 5000 ms limit unless settled() says that nothing
        // more is expected.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return popupGone && (!names.isEmpty() || !alertMessages().isEmpty() || settled()); },
            5000));
        // Leaves time for a second name or alert to turn up, which the callers' exact comparisons
        // would then catch.
        QTest::qWait(20);
        return names;
    }
    bool settled() const { return _settled; }

    QTemporaryDir dir;
    QString path;
    QObject screen;
    bool _settled = false;
};

TEST_F(FileUploadTest, TheServersAnswerDecidesTheStoredName) {
    // One server answer with the names and alerts it must lead to. The name is what follows "OK",
    // trimmed: "OK  two words\n" gives "two words", while "OK \n" trims to nothing and fails. The
    // match is by case, so "ok Morning" fails too.
    struct Case {
        QByteArray answer;
        QStringList names;
        QStringList alerts;
    };
    const Case cases[] = {
        // "OK" with no name stores nothing a share page could show: it fails like any other answer.
        {"OKMorning_2", {"Morning_2"}, {}},     {"OK", {}, {"Error"}},         {"OK \n", {}, {"Error"}},
        {"OK  two words\n", {"two words"}, {}}, {"ok Morning", {}, {"Error"}}, {"O", {}, {"Error"}},
        {"Error: no file", {}, {"Error"}},
    };
    LoopbackHttpServer server;
    for (const Case& c : cases) {
        server.respond = [&](const auto&) { return LoopbackHttpServer::Response{200, c.answer, {}}; };
        EXPECT_EQ(upload(server.url()), c.names) << c.answer.constData();
        EXPECT_EQ(alertMessages(), c.alerts) << c.answer.constData();
        // Clears this case's alert, which alertMessages() would otherwise report again for the
        // next one.
        TearDown();
    }
    // The cases differ in the answer and not in what is sent, so the first request stands for
    // them. The title is the name given to init(), and the file name is the last part of the path.
    const auto& request = server.requests.first();
    EXPECT_EQ(request.path, "/dorovizeZirud/tackupload.cfm");
    EXPECT_TRUE(request.body.contains("name=\"title\"\r\n\r\nMorning\r\n"));
    EXPECT_TRUE(request.body.contains("filename=\"Morning.mp3\""));
}

TEST_F(FileUploadTest, ThePopupShowsUploadingThenUploadCompleteAndGoes) {
    LoopbackHttpServer server;
    server.respond = [](const auto&) { return LoopbackHttpServer::Response{200, "OKx", {}}; };
    QStringList actions;
    upload(server.url(), &actions);
    EXPECT_EQ(actions, (QStringList{"Uploading", "Upload complete"}));
}

TEST_F(FileUploadTest, AnEmptyAnswerEndsQuietlyAfterThePopupHasGone) {
    LoopbackHttpServer server;
    server.respond = [](const auto&) { return LoopbackHttpServer::Response{200, "", {}}; };
    // Set before the upload, because neither a name nor an alert will come to end the wait.
    _settled = true;
    EXPECT_TRUE(upload(server.url()).isEmpty());
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_EQ(PopupLayer::instance().count(), 0);
}

TEST_F(FileUploadTest, NoServerOrAnErrorStatusGivesTheConnectivityAlertAndCancels) {
    QTcpServer probe;
    // Port 0 lets the system pick a free port. Its number is read before close(), and afterwards a
    // connection to it finds no listener.
    probe.listen(QHostAddress::LocalHost, 0);
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
    probe.close();
    LoopbackHttpServer failing;
    // With status 200 the body "OK" gives the alert "Error". The connectivity text expected below
    // shows that the status counts before the body.
    failing.respond = [](const auto&) { return LoopbackHttpServer::Response{503, "OK", {}}; };
    for (const QUrl& server : {closed, failing.url()}) {
        QStringList actions;
        EXPECT_TRUE(upload(server, &actions).isEmpty());
        EXPECT_EQ(alertMessages(), QStringList{"There was a connectivity problem. Please check settings."});
        EXPECT_EQ(actions.last(), "Upload cancelled");
        EXPECT_TRUE(QFile::exists(path)) << "the saved file stays";
        TearDown();
    }
}

TEST_F(FileUploadTest, AServerThatTakesTheFileAndNeverAnswersEndsAfterTheTimeWithoutProgress) {
    LoopbackHttpServer silent;
    // The last field holds the answer back until releaseHeld() is called.
    silent.respond = [](const auto&) { return LoopbackHttpServer::Response{200, "OK late", {}, true}; };
    auto transfer = std::make_unique<platform::MultipartUpload>();
    // Set before the transfer is moved into the upload, as the pointer is empty afterwards. 300 ms
    // ends well within the 5000 ms wait.
    transfer->setStallTimeout(300);
    FileUpload upload(silent.url(), std::move(transfer));
    QSignalSpy finished(&upload, &FileUpload::finished);
    auto* popup = new ProgressDisplayPopup;
    upload.init(popup, &screen, path, "Morning");
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 5000));
    EXPECT_EQ(alertMessages(), QStringList{"There was a connectivity problem. Please check settings."});
    EXPECT_EQ(popup->action(), "Upload cancelled");
    EXPECT_FALSE(PopupLayer::instance().contains(popup));
    // The answer now comes after the upload has ended, and must add neither an alert nor a second
    // finished().
    silent.releaseHeld();
    QTest::qWait(50);
    EXPECT_EQ(alertMessages().size(), 1) << "one alert, however the upload ended";
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(FileUploadTest, ThePopupsCancelButtonStopsTheUploadWithNoAlert) {
    LoopbackHttpServer silent;
    silent.respond = [](const auto&) { return LoopbackHttpServer::Response{200, "OK late", {}, true}; };
    FileUpload upload(silent.url(), std::make_unique<platform::MultipartUpload>());
    QSignalSpy finished(&upload, &FileUpload::finished);
    QStringList names;
    // Were the cancel ignored, the held answer "OK late" would be reported here as the name
    // "late".
    upload.addEventListener(FileUploadedEvent::FILEUPLOADED, [&](const Event& e) {
        names << static_cast<const FileUploadedEvent&>(e).fileName;
    });
    auto* popup = new ProgressDisplayPopup;
    upload.init(popup, &screen, path, "Morning");
    EXPECT_TRUE(popup->isCancellable());
    // Waits until the server has the request, so the cancel falls while the answer is awaited and
    // not before anything was sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.requests.size() == 1; }, 5000));
    // The text and the popup's removal are checked with no event loop in between, so both must
    // happen within the click. finished() may follow later.
    popup->cancelButton()->activate();
    EXPECT_EQ(popup->action(), "Upload cancelled");
    EXPECT_FALSE(PopupLayer::instance().contains(popup));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 1000));
    silent.releaseHeld();
    QTest::qWait(50);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_TRUE(alertMessages().isEmpty());
}

TEST(FileUploadProgress, FiftyBytesOfTwoHundredShowTwentyFivePercent) {
    ProgressDisplayPopup popup;
    // The arguments are bytes sent and bytes in total, and pct() is a whole percentage: 50 * 100 /
    // 200 = 25.
    popup.setProgress(50, 200);
    EXPECT_EQ(popup.pct(), 25);
}

} // namespace
