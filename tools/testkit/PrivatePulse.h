#pragma once

// A private PulseAudio sound server for tests and benchmarks, run as a desktop runs it (shared memory on,
// so a low-latency stream's requests and data pass between the client and the sink's real-time thread
// without the server's main thread): its own runtime folder, one null sink
// ("tacknull") whose monitor can be recorded, and a silent keep-alive stream (without it a null sink
// that has gone idle freezes a new stream's first 1.5 s). Start it before the sound output is made: it
// points PULSE_SERVER of this process at itself.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>

#include <optional>
#include <vector>

namespace tacktest {

class PrivatePulse {
public:
    PrivatePulse() = default;
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;
    ~PrivatePulse() {
        stopRecording();
        for (QProcess* process : {&_keepAlive, &_daemon}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(3000))
                    process->kill();
                process->waitForFinished(1000);
            }
        }
    }

    /// Starts the server and the keep-alive stream. Returns an empty text, or why it failed.
    QString start() {
        // Whatever happens to this process, the helpers it starts end with it.
        for (QProcess* process : {&_daemon, &_keepAlive, &_recorder})
            process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        if (!_dir.isValid())
            return QStringLiteral("no temporary folder");
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
            return QStringLiteral("pulseaudio is not installed (scripts/install-deps.sh installs it)");
        const QString root = _dir.path();
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        _server = QStringLiteral("unix:") + root + QStringLiteral("/native");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root);
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), root + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("PULSE_STATE_PATH"), root + QStringLiteral("/state"));
        env.insert(QStringLiteral("PULSE_SERVER"), _server);
        _env = env;
        _daemon.setProcessEnvironment(env);
        _daemon.setStandardOutputFile(QProcess::nullDevice());
        _daemon.setStandardErrorFile(root + QStringLiteral("/daemon.log"));
        _daemon.start(QStringLiteral("pulseaudio"),
                      {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                       QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                       QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
                       QStringLiteral("module-null-sink sink_name=tacknull rate=44100"), QStringLiteral("-L"),
                       QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + root +
                           QStringLiteral("/native")});
        if (!_daemon.waitForStarted(5000))
            return QStringLiteral("pulseaudio did not start");
        QElapsedTimer clock;
        clock.start();
        while (!answers()) {
            if (clock.elapsed() > 8000 || _daemon.state() == QProcess::NotRunning)
                return QStringLiteral("pulseaudio did not answer (see its log)");
            QThread::msleep(50);
        }
        // Once it has set itself up, the server's main thread runs real-time too, as a desktop's sound server
        // can run all of it: at the ordinary policy, with every core busy, a stream a few milliseconds long
        // still ran dry now and then (measured with bench_instrument). PulseAudio makes its sink threads
        // real-time by itself. Refused quietly where the system does not grant it.
        sched_param param{};
        param.sched_priority = 5;
        sched_setscheduler(static_cast<pid_t>(_daemon.processId()), SCHED_RR, &param);
        qputenv("PULSE_SERVER", _server.toLocal8Bit());
        _keepAlive.setProcessEnvironment(env);
        _keepAlive.setStandardOutputFile(QProcess::nullDevice());
        _keepAlive.setStandardErrorFile(QProcess::nullDevice());
        _keepAlive.start(
            QStringLiteral("pacat"),
            {QStringLiteral("--latency-msec=20"), QStringLiteral("--volume=0"), QStringLiteral("/dev/zero")});
        if (!_keepAlive.waitForStarted(3000))
            return QStringLiteral("the keep-alive stream did not start");
        return {};
    }

    /// Ends the server as a crash would (SIGKILL), with its keep-alive stream and the recording; start()
    /// brings up a new one at the same address.
    void kill() {
        stopRecording();
        for (QProcess* process : {&_keepAlive, &_daemon}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
    }

    /// Freezes the server (SIGSTOP) as a hung one would be, and lets it go on (SIGCONT).
    void pause() { ::kill(static_cast<pid_t>(_daemon.processId()), SIGSTOP); }
    void resume() { ::kill(static_cast<pid_t>(_daemon.processId()), SIGCONT); }

    /// Runs pactl with `arguments` against this server. Returns its output, or nothing when it failed.
    std::optional<QString> pactl(const QStringList& arguments) {
        QProcess tool;
        tool.setProcessEnvironment(_env);
        tool.start(QStringLiteral("pactl"), arguments);
        if (!tool.waitForFinished(5000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return std::nullopt;
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }

    /// Starts recording a sink's monitor (the null sink's unless named) as interleaved stereo floats at
    /// 44100 Hz; every arrival is timed so a sample's time of arrival can be estimated. A short `latencyMs`
    /// times arrivals closely; a longer one never loses frames on a busy machine.
    bool startRecording(int latencyMs = 2, const QString& sink = QStringLiteral("tacknull")) {
        _recorded.clear();
        _arrivals.clear();
        _pending.clear();
        _recordClock.start();
        _recorder.setProcessEnvironment(_env);
        QObject::disconnect(&_recorder, &QProcess::readyReadStandardOutput, nullptr, nullptr);
        QObject::connect(&_recorder, &QProcess::readyReadStandardOutput, [this] { readRecorder(); });
        _recorder.start(QStringLiteral("parec"),
                        {QStringLiteral("--device=") + sink + QStringLiteral(".monitor"),
                         QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
                         QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"),
                         QStringLiteral("--latency-msec=%1").arg(latencyMs)});
        return _recorder.waitForStarted(3000);
    }
    void stopRecording() {
        if (_recorder.state() == QProcess::NotRunning)
            return;
        readRecorder();
        _recorder.terminate();
        _recorder.waitForFinished(2000);
    }
    /// Runs the event loop for `ms` milliseconds while collecting the recording as it arrives.
    void pump(int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            if (_recorder.state() == QProcess::Running)
                _recorder.waitForReadyRead(2);
        }
    }
    /// Collects what has arrived so far.
    void readRecorder() {
        const QByteArray bytes = _recorder.readAllStandardOutput();
        _pending.append(bytes);
        const qsizetype whole =
            _pending.size() / static_cast<qsizetype>(sizeof(float)) * static_cast<qsizetype>(sizeof(float));
        if (whole == 0)
            return;
        const auto* samples = reinterpret_cast<const float*>(_pending.constData());
        _recorded.insert(_recorded.end(), samples, samples + whole / static_cast<qsizetype>(sizeof(float)));
        _pending.remove(0, whole);
        _arrivals.push_back({_recorded.size(), _recordClock.nsecsElapsed()});
    }

    /// Interleaved stereo samples recorded so far.
    const std::vector<float>& recorded() const { return _recorded; }
    /// Nanoseconds since startRecording() at which sample `index` arrived (the arrival of its chunk).
    qint64 arrivalNs(std::size_t index) const {
        for (const auto& arrival : _arrivals)
            if (arrival.first > index)
                return arrival.second;
        return -1;
    }
    const QElapsedTimer& recordClock() const { return _recordClock; }
    QString server() const { return _server; }

private:
    bool answers() {
        QProcess info;
        info.setProcessEnvironment(_env);
        info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        return info.waitForFinished(2000) && info.exitStatus() == QProcess::NormalExit &&
               info.exitCode() == 0;
    }

    QTemporaryDir _dir;
    QString _server;
    QProcessEnvironment _env;
    QProcess _daemon;
    QProcess _keepAlive;
    QProcess _recorder;
    QByteArray _pending;
    std::vector<float> _recorded;
    std::vector<std::pair<std::size_t, qint64>> _arrivals;
    QElapsedTimer _recordClock;
};

} // namespace tacktest
