// The reachability check and the multipart upload, against a small HTTP server on loopback.
#include "platform/browser/Browser.h"
#include "platform/network/MultipartUpload.h"
#include "platform/network/ReachabilityCheck.h"

#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/UrlCatcher.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::MultipartUpload;
using platform::ReachabilityCheck;
using testsupport::LoopbackHttpServer;

namespace {

// Listening on port 0 lets the system pick a free port, and closing the probe leaves nobody there,
// so a connection is refused. The number has to be read before close(), since serverPort() is 0 on
// a server that does not listen.
QUrl closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
}

TEST(ReachabilityCheck, OnlyAnAcceptableStatusCountsAsReachable) {
    LoopbackHttpServer server;
    struct Case {
        int status;
        bool reachable;
    };
    // The accepted list holds 200 alone. 204 is a success in HTTP as well, yet it must count as
    // unreachable: the list decides, not the class of the status.
    for (const Case c : {Case{200, true}, Case{204, false}, Case{404, false}, Case{500, false}}) {
        server.respond = [&](const auto&) { return LoopbackHttpServer::Response{c.status, "x", {}}; };
        ReachabilityCheck check(server.url(), {200});
        QSignalSpy answered(&check, &ReachabilityCheck::answered);
        check.start();
        ASSERT_TRUE(answered.wait(5000)) << c.status;
        EXPECT_EQ(answered.size(), 1);
        EXPECT_TRUE(check.hasAnswer());
        EXPECT_EQ(check.isReachable(), c.reachable) << c.status;
        EXPECT_EQ(check.lastStatus(), c.status);
    }
    // The server keeps the requests of all four cases; the first stands for them.
    EXPECT_EQ(server.requests.first().method, "GET");
    EXPECT_EQ(server.requests.first().path, "/");
}

TEST(ReachabilityCheck, NoServerIsAnAnswerOfUnreachable) {
    ReachabilityCheck check(closedPort(), {200});
    QSignalSpy answered(&check, &ReachabilityCheck::answered);
    check.start();
    ASSERT_TRUE(answered.wait(5000));
    EXPECT_FALSE(check.isReachable());
    // Without an HTTP response there is no status to report, and 0 stands for that.
    EXPECT_EQ(check.lastStatus(), 0);
}

TEST(ReachabilityCheck, AServerThatNeverAnswersIsUnreachableAfterTheTimeWithoutProgress) {
    LoopbackHttpServer server;
    server.respond = [](const LoopbackHttpServer::Request&) {
        // The last field makes the server hold the response back until releaseHeld() is called.
        return LoopbackHttpServer::Response{200, "late", {}, true};
    };
    ReachabilityCheck check(server.url(), {200});
    // The limit is far below the 5000 of the wait, so it is the check's own timeout that gives the
    // answer and not the test that gives up.
    check.setStallTimeout(300);
    QSignalSpy answered(&check, &ReachabilityCheck::answered);
    check.start();
    ASSERT_TRUE(answered.wait(5000));
    EXPECT_FALSE(check.isReachable());
    // The held response is let go only after the check has answered. Arriving late, it must not
    // bring a second answer.
    server.releaseHeld();
    EXPECT_FALSE(answered.wait(100)) << "one answer";
}

TEST(ReachabilityCheck, ACancelledCheckNeverAnswers) {
    LoopbackHttpServer server;
    ReachabilityCheck check(server.url(), {200});
    QSignalSpy answered(&check, &ReachabilityCheck::answered);
    check.start();
    // The event loop has not run since start(), so nothing can have been answered yet, and
    // cancel() must also silence whatever start() set going.
    check.cancel();
    EXPECT_FALSE(answered.wait(300));
    EXPECT_FALSE(check.hasAnswer());
}

// One spy for each signal cannot tell which signal came first, so the names are also noted in one
// shared list. Progress stays out of that list because it may repeat, which would make the
// expected order unpredictable.
struct UploadSpies {
    explicit UploadSpies(MultipartUpload& upload)
        : opened(&upload, &MultipartUpload::opened), progress(&upload, &MultipartUpload::progress),
          completed(&upload, &MultipartUpload::completed), answer(&upload, &MultipartUpload::answerReceived),
          ioError(&upload, &MultipartUpload::ioError) {
        // The lambdas hold a pointer to this object, and their connections end with the upload,
        // not with the spies. The object has to stay in place for as long as the upload can emit.
        auto note = [this](const char* what) { order.append(what); };
        QObject::connect(&upload, &MultipartUpload::opened, [note] { note("opened"); });
        QObject::connect(&upload, &MultipartUpload::completed, [note] { note("completed"); });
        QObject::connect(&upload, &MultipartUpload::answerReceived, [note] { note("answer"); });
        QObject::connect(&upload, &MultipartUpload::ioError, [note] { note("ioError"); });
    }
    QSignalSpy opened, progress, completed, answer, ioError;
    QStringList order;
};

QString writeTemp(QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    // The file is closed, and its bytes flushed, when the QFile goes out of scope on return, so
    // the upload can read it at once. It lives only as long as the caller's directory object.
    return file.fileName();
}

TEST(MultipartUpload, PostsTheTitleAndTheFileAndDeliversTheAnswerAfterCompletion) {
    LoopbackHttpServer server;
    server.respond = [](const auto&) { return LoopbackHttpServer::Response{200, "OK  stored name\n", {}}; };
    QTemporaryDir dir;
    // The 307200 bytes follow i * 7 modulo 256, which runs through all 256 byte values before it
    // repeats: index 37 gives 259, stored as 3. Zeros and line-break characters are among them, so
    // a transfer that treated the file as text would show.
    QByteArray content(300 * 1024, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    const QString path = writeTemp(dir, "Morning tune.mp3", content);

    MultipartUpload upload;
    UploadSpies spies(upload);
    upload.start(server.url("/dorovizeZirud/tackupload.cfm"), {{"title", "Morning tune"}}, path,
                 "Morning tune.mp3");
    ASSERT_TRUE(spies.answer.wait(5000));
    // The answer is the last signal expected, so once it is there the whole order can be compared,
    // including that completion comes before the answer.
    EXPECT_EQ(spies.order, (QStringList{"opened", "completed", "answer"}));
    EXPECT_EQ(spies.answer[0][0].toString(), QStringLiteral("OK  stored name\n"));
    EXPECT_TRUE(spies.ioError.isEmpty());
    ASSERT_FALSE(spies.progress.isEmpty());

    ASSERT_EQ(server.requests.size(), 1);
    const auto& request = server.requests.first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/dorovizeZirud/tackupload.cfm");
    EXPECT_TRUE(request.head.contains("multipart/form-data"));
    // The match runs from the header through the blank line to the closing line break, so an extra
    // header after the name or stray bytes around the value would fail it.
    EXPECT_TRUE(
        request.body.contains("Content-Disposition: form-data; name=\"title\"\r\n\r\nMorning tune\r\n"));
    const QByteArray fileHeader =
        "Content-Disposition: form-data; name=\"Filedata\"; filename=\"Morning tune.mp3\"";
    ASSERT_TRUE(request.body.contains(fileHeader));
    // The content begins after the blank line that ends the part's headers. Searching from the
    // file header onwards tolerates further headers in between, and 4 is the length of the two
    // line breaks.
    const qsizetype start = request.body.indexOf("\r\n\r\n", request.body.indexOf(fileHeader)) + 4;
    EXPECT_EQ(request.body.mid(start, content.size()), content);
    EXPECT_LT(request.body.indexOf("name=\"title\""), request.body.indexOf(fileHeader));
}

TEST(MultipartUpload, AQuoteInTheNameCannotBreakThePartHeader) {
    LoopbackHttpServer server;
    QTemporaryDir dir;
    const QString path = writeTemp(dir, "a.mp3", "abc");
    MultipartUpload upload;
    UploadSpies spies(upload);
    // Left alone, the first quote would end the filename and the rest would read as a second name
    // parameter. Each quote becomes an underscore, which gives x_; name=_evil.mp3 inside a single
    // pair of quotes.
    upload.start(server.url("/up"), {{"title", "x\"y"}}, path, "x\"; name=\"evil.mp3");
    ASSERT_TRUE(spies.answer.wait(5000));
    EXPECT_TRUE(server.requests.first().body.contains("filename=\"x_; name=_evil.mp3\""));
    // A field's value stands after the blank line, where a quote has no meaning, so it needs no
    // replacing.
    EXPECT_TRUE(server.requests.first().body.contains("\r\n\r\nx\"y\r\n"))
        << "the title's value is sent unchanged";
}

TEST(MultipartUpload, FailuresArriveAsOneIoErrorAndNothingElse) {
    QTemporaryDir dir;
    const QString path = writeTemp(dir, "a.mp3", QByteArray(1000, 'a'));
    LoopbackHttpServer server;
    // The body begins with OK although the status is 500, so the test fails if the upload goes by
    // the text and not by the status.
    server.respond = [](const auto&) { return LoopbackHttpServer::Response{500, "OK but broken", {}}; };
    struct Case {
        const char* what;
        QUrl url;
        QString file;
        const char* text;
    };
    // The cases fail at three different points: at the connection, at the status of the response
    // and at the local file.
    const Case cases[] = {
        {"no server", closedPort(), path, "refused"},
        {"an HTTP error status", server.url("/up"), path, "HTTP 500"},
        {"a missing file", server.url("/up"), dir.filePath("missing.mp3"), "missing.mp3"},
    };
    for (const Case& c : cases) {
        MultipartUpload upload;
        UploadSpies spies(upload);
        upload.start(c.url, {{"title", "a"}}, c.file, "a.mp3");
        // wait() only notices signals emitted while it runs. An error raised inside start(), for
        // instance for the missing file, would be missed here, so failures have to be reported
        // later, from the event loop.
        ASSERT_TRUE(spies.ioError.wait(5000)) << c.what;
        QCoreApplication::processEvents();
        EXPECT_EQ(spies.ioError.size(), 1) << c.what;
        EXPECT_TRUE(spies.ioError[0][0].toString().contains(QLatin1String(c.text), Qt::CaseInsensitive))
            << c.what << ": " << spies.ioError[0][0].toString().toStdString();
        EXPECT_TRUE(spies.completed.isEmpty()) << c.what;
        EXPECT_TRUE(spies.answer.isEmpty()) << c.what;
    }
}

TEST(MultipartUpload, AnEmptyAnswerIsNotDeliveredAndCancelSilencesEverything) {
    QTemporaryDir dir;
    const QString path = writeTemp(dir, "a.mp3", QByteArray(1000, 'a'));
    LoopbackHttpServer server;
    // Status 200 with an empty body is still a success: completed arrives, but there is no text to
    // hand on.
    server.respond = [](const auto&) { return LoopbackHttpServer::Response{200, "", {}}; };
    {
        MultipartUpload upload;
        UploadSpies spies(upload);
        upload.start(server.url("/up"), {{"title", "a"}}, path, "a.mp3");
        ASSERT_TRUE(spies.completed.wait(5000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(spies.answer.isEmpty());
    }
    MultipartUpload upload;
    UploadSpies spies(upload);
    upload.start(server.url("/up"), {{"title", "a"}}, path, "a.mp3");
    // The first call finds an upload to stop and says so; the second finds nothing left and
    // answers false.
    EXPECT_TRUE(upload.cancel());
    EXPECT_FALSE(upload.cancel());
    EXPECT_FALSE(spies.completed.wait(300));
    EXPECT_TRUE(spies.ioError.isEmpty());
    EXPECT_TRUE(spies.answer.isEmpty());
}

TEST(Browser, HandsTheAddressToTheSystem) {
    testsupport::UrlCatcher catcher;
    EXPECT_TRUE(platform::Browser().openInNewWindow(QUrl("http://127.0.0.1:1/page?audio=a%20b")));
    ASSERT_EQ(catcher.urls.size(), 1);
    // By default toString() turns %20 back into a space. The fully encoded form shows whether the
    // escape went through untouched, neither decoded nor escaped a second time as %2520.
    EXPECT_EQ(catcher.urls.first().toString(QUrl::FullyEncoded), "http://127.0.0.1:1/page?audio=a%20b");
}

} // namespace
