#pragma once

// A private JACK server for MIDI tests: the dummy driver (no sound hardware), no real-time scheduling, and a
// name of its own, which JACK_DEFAULT_SERVER of this process then names, so this process's JACK clients
// (RtMidi's among them) reach it and no other program's MIDI does. Started at the first started(), stopped
// when the object goes. Links libjack (pkg-config jack).

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <jack/jack.h>
#include <unistd.h>

namespace tacktest {

class PrivateJack {
public:
    PrivateJack() = default;
    PrivateJack(const PrivateJack&) = delete;
    PrivateJack& operator=(const PrivateJack&) = delete;
    ~PrivateJack() {
        if (_process.state() == QProcess::NotRunning)
            return;
        _process.terminate();
        if (!_process.waitForFinished(5000)) {
            _process.kill();
            _process.waitForFinished(2000);
        }
    }

    /// Starts the server at the first call; every call answers why it could not be started ("" when it runs).
    const QString& started() {
        if (!_tried) {
            _tried = true;
            _error = start();
        }
        return _error;
    }

private:
    QString start() {
        // libjack prints each failed attempt to reach a server, and the wait below makes some.
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
        const QString jackd = QStandardPaths::findExecutable(QStringLiteral("jackd"));
        if (jackd.isEmpty())
            return QStringLiteral("jackd is not installed (Debian package jackd2)");
        const QString name = QStringLiteral("tackpiano-test-%1").arg(::getpid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("JACK_NO_AUDIO_RESERVATION"), QStringLiteral("1"));
        _process.setProcessEnvironment(environment);
        _process.setProcessChannelMode(QProcess::MergedChannels);
        // The first -r: no real-time scheduling; the driver's -r: its rate.
        _process.start(jackd, {QStringLiteral("-r"), QStringLiteral("-n"), name, QStringLiteral("-d"),
                               QStringLiteral("dummy"), QStringLiteral("-r"), QStringLiteral("44100"),
                               QStringLiteral("-p"), QStringLiteral("256")});
        if (!_process.waitForStarted(5000))
            return QStringLiteral("jackd did not start: ") + _process.errorString();
        qputenv("JACK_DEFAULT_SERVER", name.toUtf8());
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 15000) {
            if (jack_client_t* client =
                    jack_client_open("tackpiano-test-probe", JackNoStartServer, nullptr)) {
                jack_client_close(client);
                return {};
            }
            if (_process.state() != QProcess::Running)
                return QStringLiteral("jackd ended: ") + QString::fromUtf8(_process.readAll());
            QThread::msleep(50);
        }
        return QStringLiteral("jackd did not answer within 15 s: ") + QString::fromUtf8(_process.readAll());
    }

    QProcess _process;
    QString _error;
    bool _tried = false;
};

} // namespace tacktest
