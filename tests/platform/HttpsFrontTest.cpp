// The connection check and the upload over HTTPS through the deployment's own nginx front
// (deploy/nginx/tackshare.conf), with certificates from a private CA made for the test: trusted, not
// trusted, expired, for another host; a closed port; and redirects, followed on the same host only. Each
// failure says what is wrong in a sentence and on stderr. Everything on loopback.

#include "platform/network/MultipartUpload.h"
#include "platform/network/NetworkFailure.h"
#include "platform/network/ReachabilityCheck.h"

#include "tests/support/LoopbackHttpServer.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

using platform::MultipartUpload;
using platform::NetworkFailure;
using platform::ReachabilityCheck;
using testsupport::LoopbackHttpServer;

namespace {

// A real nginx runs on loopback between the network classes under test and a small HTTP server, so
// a request travels from client to TLS front to upstream. The requests recorded by the upstream
// show what got through. Certificates are made with openssl once for the suite, while fronts and
// upstream belong to a single test. Trust is process-wide state: trustCa has to be called before
// the request it is meant for, and SetUp puts it back to the system's own.
quint16 freePort() {
    // Port 0 lets the system choose a free one. The listener closes when probe goes out of scope,
    // which leaves the number for nginx to bind or, in the closed port case, with nobody
    // listening.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool run(const QString& program, const QStringList& arguments, const QString& folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    // openssl writes its complaints to stderr; merged, they appear in the failure text below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // waitForFinished is false both when the program cannot be started and when it takes over 30
    // seconds. A crash is told apart by exitStatus, since the exit code means nothing then.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString() << ":\n"
                      << process.readAll().toStdString();
        // ADD_FAILURE records the failure without leaving the function, so the result tells the
        // caller to stop.
        return false;
    }
    return true;
}

/// A certificate authority of the test's own, and server certificates it signs.
struct PrivateCa {
    QTemporaryDir dir;
    QString certificate() const { return dir.filePath("ca.pem"); }

    // Has to succeed before sign(), which reads ca.pem and ca.key. The -nodes option leaves the
    // key unencrypted, so openssl never waits for a passphrase.
    bool make() {
        return run("openssl",
                   {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=TackPiano test CA"},
                   dir.path());
    }
    /// Makes NAME.pem and NAME.key for `altNames` (as in subjectAltName), valid for `days` (negative: it
    /// expired that many days ago).
    bool sign(const QString& name, const QString& altNames, int days) {
        QFile ext(dir.filePath(name + ".ext"));
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        // The names go in through an extension file at the signing step, because the request
        // carries only a subject. That subject is no host name, so a match rests on altNames
        // alone.
        ext.write("subjectAltName=" + altNames.toUtf8() + "\n");
        // Closing flushes the text to disk before openssl reads it.
        ext.close();
        // The signing step needs the .csr of the first command, and && skips it if that failed.
        // The relative names work because both commands run inside dir. With days at -1 the end
        // date is yesterday.
        return run("openssl",
                   {"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=TackPiano test server"},
                   dir.path()) &&
               run("openssl",
                   {"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                    "-CAcreateserial", "-out", name + ".pem", "-days", QString::number(days), "-extfile",
                    name + ".ext"},
                   dir.path());
    }
};

/// nginx with the deployment's configuration, in front of one upstream, serving one certificate.
class NginxFront {
public:
    ~NginxFront() {
        // Not running means that start() failed early or nginx has already exited, and there is
        // nothing to stop.
        if (_nginx.state() != QProcess::NotRunning) {
            _nginx.terminate();
            _nginx.waitForFinished(5000);
        }
    }
    // Answers true only once the HTTPS port accepts a connection, so the caller can send requests
    // straight away. Both file paths must be absolute, since nginx resolves relative ones against
    // its own folders.
    bool start(const QString& certificate, const QString& key, quint16 upstreamPort) {
        _httpsPort = freePort();
        _httpPort = freePort();
        // The channels stay separate here: stdout is the finished configuration and stderr the
        // explanation of a failure.
        QProcess render;
        render.start("bash", {QStringLiteral(TACK_SOURCE_DIR "/deploy/render-nginx-conf.sh"),
                              QStringLiteral("INSTANCES=127.0.0.1:%1").arg(upstreamPort),
                              QStringLiteral("HTTPS_LISTEN=127.0.0.1:%1").arg(_httpsPort),
                              QStringLiteral("HTTP_LISTEN=127.0.0.1:%1").arg(_httpPort),
                              "SERVER_NAME=localhost", "CERTIFICATE=" + certificate, "CERTIFICATE_KEY=" + key,
                              "STORAGE=" + _dir.path(), "PLAY=" + _dir.path(), "MAX_BODY=21m"});
        if (!render.waitForFinished(10000) || render.exitCode() != 0) {
            ADD_FAILURE() << "render-nginx-conf: " << render.readAllStandardError().toStdString();
            return false;
        }
        QFile site(_dir.filePath("tackshare.conf"));
        // The rendered site has only the server part; this main file wraps it in an http block and
        // keeps the pid, logs and temporary folders inside _dir, so nginx needs no system folder.
        QFile main(_dir.filePath("nginx.conf"));
        if (!site.open(QIODevice::WriteOnly) || !main.open(QIODevice::WriteOnly))
            return false;
        site.write(render.readAllStandardOutput());
        const QByteArray d = _dir.path().toUtf8();
        // Under root the workers stay root: the test's folders are its own.
        main.write(QByteArray(geteuid() == 0 ? "user root;\n" : "") +
                   "worker_processes 1;\ndaemon off;\npid " + d + "/nginx.pid;\nerror_log " + d +
                   "/error.log warn;\nevents { worker_connections 64; }\nhttp {\n"
                   "  access_log " +
                   d + "/access.log;\n  client_body_temp_path " + d + "/body;\n  proxy_temp_path " + d +
                   "/proxy;\n  fastcgi_temp_path " + d + "/fastcgi;\n  uwsgi_temp_path " + d +
                   "/uwsgi;\n  scgi_temp_path " + d + "/scgi;\n  include " + d + "/tackshare.conf;\n}\n");
        // Both files must be flushed before nginx starts, or it could read them incomplete.
        site.close();
        main.close();
        _nginx.setProcessChannelMode(QProcess::MergedChannels);
        // With "daemon off" nginx stays in the foreground, so _nginx is the server itself and its
        // state and terminate() apply to it.
        _nginx.start(NGINX_BIN, {"-p", _dir.path(), "-c", _dir.filePath("nginx.conf")});
        // Waits for the listener: at most 100 rounds of a 100 ms connect and a 50 ms pause, about
        // 15 seconds. A refused connection returns at once, which makes it nearer 5.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, _httpsPort);
            if (probe.waitForConnected(100))
                return true;
            // nginx exits by itself on a configuration it rejects, and further waiting would be
            // useless.
            if (_nginx.state() == QProcess::NotRunning)
                break;
            // Runs the event loop while it waits, which lets _nginx notice that its process has
            // ended.
            QTest::qWait(50);
        }
        ADD_FAILURE() << "nginx did not start: " << _nginx.readAll().toStdString();
        return false;
    }
    QUrl https(const QString& path = "/") const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(_httpsPort).arg(path));
    }

private:
    // Declared before _nginx and therefore destroyed after it: the folder outlasts the process
    // that writes its logs there.
    QTemporaryDir _dir;
    QProcess _nginx;
    quint16 _httpsPort = 0;
    quint16 _httpPort = 0;
};

/// Trusts the private CA in this process's default TLS configuration (as the app does the system's
/// certificate folders), or goes back to the system's alone.
void trustCa(const QString* caFile) {
    // Captured on the first call, before this function has changed the default. Starting from this
    // copy keeps a CA added by one call out of the next.
    static const QSslConfiguration system = QSslConfiguration::defaultConfiguration();
    QSslConfiguration configuration = system;
    if (caFile != nullptr)
        configuration.addCaCertificates(*caFile);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

/// What the process writes to stderr meanwhile.
class StderrCapture {
public:
    // Swaps file descriptor 2 itself, so text is caught whether it comes through stdio or from a
    // direct write. The flush first sends anything already buffered to the old destination.
    StderrCapture() {
        _file.open();
        std::fflush(stderr);
        _saved = dup(2);
        dup2(_file.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    // Ends the capture before reading. A second call returns the same text, as the file is read
    // from its start again.
    QString text() {
        restore();
        _file.seek(0);
        return QString::fromLocal8Bit(_file.readAll());
    }

private:
    void restore() {
        // A negative _saved means stderr is already back, so the destructor does nothing after
        // text() and the descriptor is not closed twice.
        if (_saved < 0)
            return;
        // Flushed while descriptor 2 still points at the file, or the last buffered lines would
        // miss the capture.
        std::fflush(stderr);
        dup2(_saved, 2);
        close(_saved);
        _saved = -1;
    }
    QTemporaryFile _file;
    int _saved = -1;
};

class HttpsFrontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ca = std::make_unique<PrivateCa>();
        ASSERT_TRUE(ca->make());
        ASSERT_TRUE(ca->sign("good", "IP:127.0.0.1,DNS:localhost", 2));
        // Same names as "good", so the expiry is the only thing wrong with it; "otherhost"
        // likewise differs only in its name.
        ASSERT_TRUE(ca->sign("expired", "IP:127.0.0.1,DNS:localhost", -1));
        ASSERT_TRUE(ca->sign("otherhost", "DNS:share.example.org", 2));
    }
    static void TearDownTestSuite() {
        trustCa(nullptr);
        ca.reset();
    }
    // Keeps the trust chosen by one test out of the next.
    void SetUp() override { trustCa(nullptr); }
    // Gives null when nginx did not start, so callers assert on the result before using it. Fronts
    // made in one test share its upstream.
    std::unique_ptr<NginxFront> front(const QString& certificate) {
        auto made = std::make_unique<NginxFront>();
        if (!made->start(ca->dir.filePath(certificate + ".pem"), ca->dir.filePath(certificate + ".key"),
                         upstream.url().port()))
            return nullptr;
        return made;
    }
    struct Answer {
        bool reachable = false;
        QString reason;
    };
    static Answer check(const QUrl& url) {
        ReachabilityCheck check(url, {200});
        // Connected before start(), so the answer cannot be missed; wait() then runs the event
        // loop that the check needs.
        QSignalSpy answered(&check, &ReachabilityCheck::answered);
        check.start();
        EXPECT_TRUE(answered.wait(10000)) << url.toString().toStdString();
        return {check.isReachable(), check.failureReason()};
    }

    static inline std::unique_ptr<PrivateCa> ca;
    // A new server for each test, so request counts begin at zero.
    LoopbackHttpServer upstream;
};

TEST_F(HttpsFrontTest, TheCheckSaysWhatIsWrongWithTheCertificateOrTheAddress) {
    auto good = front("good");
    auto expired = front("expired");
    auto otherHost = front("otherhost");
    ASSERT_TRUE(good && expired && otherHost);
    const QString caFile = ca->certificate();
    const quint16 closed = freePort();
    struct Case {
        const char* what;
        QUrl url;
        bool trusted;
        bool reachable;
        QString reason;
    };
    const Case cases[] = {
        {"trusted", good->https(), true, true, ""},
        {"not trusted", good->https(), false, false,
         "The sharing server's certificate is not trusted on this device."},
        {"expired", expired->https(), true, false, "The sharing server's certificate has expired."},
        {"another host", otherHost->https(), true, false,
         "The sharing server's certificate is for another host than 127.0.0.1."},
        {"closed port", QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(closed)), true, false,
         QStringLiteral("The sharing server at 127.0.0.1:%1 refused the connection.").arg(closed)},
    };
    for (const Case& c : cases) {
        // Trust is set before check() creates its request, and the capture is read before the
        // expectations, so the log covers this one case.
        trustCa(c.trusted ? &caFile : nullptr);
        StderrCapture log;
        const Answer answer = check(c.url);
        const QString logged = log.text();
        EXPECT_EQ(answer.reachable, c.reachable) << c.what;
        EXPECT_EQ(answer.reason, c.reason) << c.what;
        // Success must be silent, while a failure has to log both the sentence and the host.
        if (c.reachable)
            EXPECT_EQ(logged, "") << c.what;
        else
            EXPECT_TRUE(logged.contains(c.reason) && logged.contains(c.url.host()))
                << c.what << ": " << logged.toStdString();
    }
}

TEST_F(HttpsFrontTest, ARedirectToHttpsOnTheSameHostIsFollowedAndOneElsewhereIsNamed) {
    auto good = front("good");
    ASSERT_TRUE(good);
    const QString caFile = ca->certificate();
    trustCa(&caFile);
    LoopbackHttpServer plain; // the site's plain-HTTP address
    // The handler holds a reference, so assigning target redirects the same server elsewhere. The
    // requested path is resolved against it and replaces the target's own path.
    QUrl target;
    plain.respond = [&](const LoopbackHttpServer::Request& request) {
        return LoopbackHttpServer::Response{
            301, "", "Location: " + target.resolved(QUrl(request.path)).toEncoded() + "\r\n"};
    };

    target = good->https();
    Answer answer = check(plain.url());
    EXPECT_TRUE(answer.reachable) << answer.reason.toStdString();
    EXPECT_EQ(answer.reason, "");
    // The connections made while waiting for nginx sent no request, so they do not count here.
    EXPECT_EQ(upstream.requests.size(), 1) << "the check reached the server behind the front";

    // "localhost" is the same machine but another host name: a redirect there is not followed.
    target = QUrl(QStringLiteral("https://localhost:%1/").arg(good->https().port()));
    answer = check(plain.url());
    EXPECT_FALSE(answer.reachable);
    EXPECT_EQ(answer.reason,
              QStringLiteral("The sharing server's address redirects to https://localhost:%1/.")
                  .arg(good->https().port()));
    // Still the one request from the first check: the refused redirect reached nobody.
    EXPECT_EQ(upstream.requests.size(), 1);

    // A loop ends.
    target = plain.url("/again");
    answer = check(plain.url());
    EXPECT_FALSE(answer.reachable);
    EXPECT_EQ(answer.reason, NetworkFailure::TOO_MANY_REDIRECTS);
    // The two earlier checks took one request each; the loop adds its first request and one for
    // each redirect followed before giving up.
    EXPECT_EQ(plain.requests.size(), 2 + 1 + NetworkFailure::MAX_REDIRECTS);
}

// Port, path and letter case of the host may change, and HTTP may become HTTPS. The whole host is
// compared, so a longer name that merely begins with the right one is refused, as is an empty
// target.
TEST(NetworkFailure, RedirectsAreFollowedOnTheSameHostAndNeverFromHttpsToHttp) {
    struct Case {
        const char* from;
        const char* to;
        bool follows;
    };
    for (const Case c : {Case{"http://share.example.org/", "https://share.example.org/", true},
                         Case{"http://share.example.org:8080/", "https://SHARE.example.org:8443/x", true},
                         Case{"http://share.example.org/", "http://share.example.org/new/", true},
                         Case{"https://share.example.org/", "https://share.example.org/new/", true},
                         Case{"https://share.example.org/", "http://share.example.org/", false},
                         Case{"http://share.example.org/", "https://elsewhere.example.org/", false},
                         Case{"http://share.example.org/", "https://share.example.org.evil.example/", false},
                         Case{"http://share.example.org/", "ftp://share.example.org/", false},
                         Case{"http://share.example.org/", "", false}})
        EXPECT_EQ(NetworkFailure::followsRedirect(QUrl(c.from), QUrl(c.to)), c.follows)
            << c.from << " -> " << c.to;
}

TEST_F(HttpsFrontTest, TheUploadGoesThroughTheFrontFollowsItsRedirectAndSaysWhyItFails) {
    auto good = front("good");
    ASSERT_TRUE(good);
    const QString caFile = ca->certificate();
    QTemporaryDir dir;
    QByteArray content(1500 * 1024, '\0'); // over nginx's in-memory body buffer
    // i * 13 alone would repeat every 256 bytes; i / 251 shifts the pattern, so byte 0 is 0 but
    // byte 256 is 1. A lost or moved block therefore shows in the comparison.
    for (int i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 13 + i / 251);
    QFile file(dir.filePath("tune.mp3"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    upstream.respond = [](const auto&) { return LoopbackHttpServer::Response{200, "stored", {}}; };
    LoopbackHttpServer plain;
    plain.respond = [&](const LoopbackHttpServer::Request& request) {
        return LoopbackHttpServer::Response{
            301, "", "Location: " + good->https().resolved(QUrl(request.path)).toEncoded() + "\r\n"};
    };
    // Finds the part named Filedata, skips the 4 bytes of the blank line that ends its headers,
    // and takes exactly the file's length, leaving out the closing boundary.
    const auto fileIn = [&](const QByteArray& body) {
        const qsizetype start = body.indexOf("\r\n\r\n", body.indexOf("name=\"Filedata\"")) + 4;
        return body.mid(start, content.size());
    };
    struct Outcome {
        bool completed = false;
        QString reason;
    };
    // Uses a new transfer for each call and waits up to 20 seconds for either signal, so a failure
    // returns without using up the time.
    const auto upload = [&](const QUrl& url) {
        MultipartUpload transfer;
        QSignalSpy completed(&transfer, &MultipartUpload::completed);
        QSignalSpy failed(&transfer, &MultipartUpload::ioError);
        transfer.start(url, {{"title", "tune"}}, file.fileName(), "tune.mp3");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !completed.isEmpty() || !failed.isEmpty(); }, 20000));
        return Outcome{!completed.isEmpty(), transfer.failureReason()};
    };

    trustCa(&caFile);
    Outcome outcome = upload(good->https("/dorovizeZirud/tackupload.cfm"));
    EXPECT_TRUE(outcome.completed);
    // Asserted rather than expected, because the next lines index into the list.
    ASSERT_EQ(upstream.requests.size(), 1);
    EXPECT_EQ(upstream.requests[0].method, "POST");
    EXPECT_EQ(fileIn(upstream.requests[0].body), content) << "byte-identical through the front";

    // From the plain-HTTP address: sent again, whole, to the HTTPS one.
    outcome = upload(plain.url("/dorovizeZirud/tackupload.cfm"));
    EXPECT_TRUE(outcome.completed) << outcome.reason.toStdString();
    ASSERT_EQ(upstream.requests.size(), 2);
    // Many clients turn a POST into a GET after a 301, which would lose the file.
    EXPECT_EQ(upstream.requests[1].method, "POST");
    EXPECT_EQ(upstream.requests[1].path, "/dorovizeZirud/tackupload.cfm");
    EXPECT_EQ(fileIn(upstream.requests[1].body), content);

    trustCa(nullptr);
    StderrCapture log;
    outcome = upload(good->https("/dorovizeZirud/tackupload.cfm"));
    const QString logged = log.text();
    EXPECT_FALSE(outcome.completed);
    EXPECT_EQ(outcome.reason, "The sharing server's certificate is not trusted on this device.");
    EXPECT_TRUE(logged.contains("network: the upload at https://127.0.0.1:") &&
                logged.contains(outcome.reason))
        << logged.toStdString();
    // The handshake fails before any HTTP is sent, so the count stays at the two uploads above.
    EXPECT_EQ(upstream.requests.size(), 2) << "nothing reached the server";
}

} // namespace
