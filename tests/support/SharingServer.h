#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace testsupport {

/// The sharing server (the tackshare program at `program`) on a free loopback port with a data folder of
/// its own, stopped when this object dies. url() is empty, and the test has failed, when it did not start.
class SharingServer {
public:
    explicit SharingServer(const QString& program, const QStringList& extraArguments = {}) {
        _process.setProcessChannelMode(QProcess::MergedChannels);
        _process.start(program, QStringList{"--host", "127.0.0.1", "--port", "0", "--data", dataPath()} +
                                    extraArguments);
        const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)/"));
        QString log;
        for (int i = 0; i < 100 && _url.isEmpty(); ++i) {
            _process.waitForReadyRead(100);
            log += QString::fromUtf8(_process.readAll());
            if (const auto m = listening.match(log); m.hasMatch())
                _url = QUrl(m.captured(1));
        }
        if (_url.isEmpty())
            ADD_FAILURE() << "tackshare did not start: " << log.toStdString();
    }
    ~SharingServer() {
        _process.terminate();
        _process.waitForFinished(5000);
    }
    SharingServer(const SharingServer&) = delete;
    SharingServer& operator=(const SharingServer&) = delete;

    /// The server's address, e.g. http://127.0.0.1:40123, without a trailing slash.
    QUrl url() const { return _url; }
    /// The folder the server keeps its recordings in (media/ below it).
    QString dataPath() const { return _data.filePath("data"); }

private:
    QTemporaryDir _data;
    QProcess _process;
    QUrl _url;
};

} // namespace testsupport
