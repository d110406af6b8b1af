// The library: how fast it opens on a large folder and what it costs beside an empty one; press to sound,
// and the longest stall of the GUI thread meanwhile.
//
// For each count in `--sizes` (default 0, 1000 and 10000), a child process of this program fills a
// temporary documents folder with that many copies of a short recording, opens the library on it in a
// window (offscreen, Qt Quick's software renderer) and reports the time from the library's making to its
// first frame and the resident memory then. Each count runs `--runs` times; the best time and the lowest
// memory count, and the memory is set beside the empty folder's.
//
// For each length in `--minutes` (default 5 and 30), makes an MP3 of that much tone in a temporary
// documents folder, opens the library on it, presses the row's play toggle and runs the event loop until
// the recording sounds, while a 1 ms watchdog timer records the longest gap between its ticks (a touch or a
// frame waits that long at most). Prints the press itself, the longest gap, and the time from the press to
// the sound; repeats `--runs` times (default 3). The first run of each length is the one with cold caches.
#include "bench/support/Figures.h"
#include "tools/testkit/TestWave.h"

#include "app/TackPiano.h"
#include "app/shell/Services.h"
#include "app/views/TackPianoHomeView.h"
#include "app/views/popups/LibCallout.h"
#include "app/views/popups/LibCalloutItemRenderer.h"
#include "platform/files/DocumentsDirectory.h"

#include "platform/audio/SoundOutput.h"
#include "platform/encoding/Mp3Encoder.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

Q_IMPORT_QML_PLUGIN(TackPianoPlugin)

namespace {

QByteArray toneMp3(double minutes) {
    const auto frames = static_cast<std::uint32_t>(minutes * 60 * 44100);
    platform::Mp3Encoder encoder(testsupport::sineWave(frames, 0.3));
    while (!encoder.runSlice(std::chrono::seconds(10))) {
    }
    return encoder.result();
}

// The resident memory of this process, in bytes.
double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// Child mode: opens the library on `count` copies of a recording and prints
// "open: COUNT MS RESIDENT_BYTES"; 1 when the window never showed it.
int openOnce(QGuiApplication& app, int count) {
    QTemporaryDir docs;
    const QByteArray mp3 = toneMp3(0.5 / 60);
    for (int i = 0; i < count; ++i) {
        QFile file(docs.filePath(QStringLiteral("Take %1.mp3").arg(i)));
        if (!file.open(QIODevice::WriteOnly) || file.write(mp3) != mp3.size()) {
            std::fprintf(stderr, "could not write the recordings\n");
            return 1;
        }
    }
    platform::DocumentsDirectory documents(docs.path());
    app::Services services = app::TackPiano::services();
    services.documents = &documents;
    app::TackPiano::useServices(services);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent scene(&engine);
    scene.setData("import QtQuick\nimport QtQuick.Window\nimport TackPiano\n"
                  "Window { width: 1280; height: 800; visible: true; color: Style.background\n"
                  "  TackPianoHomeScreen { anchors.fill: parent; focus: true }\n"
                  "  PopupLayerView { anchors.fill: parent } }",
                  QUrl("qrc:/benchlibrary.qml"));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(scene.create()));
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(scene.errorString()));
        return 1;
    }
    int frames = 0;
    QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] { ++frames; });
    const auto waitForFrame = [&] {
        const int before = frames;
        QElapsedTimer waited;
        waited.start();
        while (frames == before && waited.elapsed() < 60000)
            app.processEvents(QEventLoop::WaitForMoreEvents, 5);
        return frames != before;
    };
    auto* home = window->findChild<app::TackPianoHomeView*>();
    if (home == nullptr || !waitForFrame())
        return 1;
    // The home screen settles (its splash, the first layout) before the library opens.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        app.processEvents(QEventLoop::WaitForMoreEvents, 5);

    // As the library button does: the callout is made, the folder read and the rows in sight drawn.
    QElapsedTimer opening;
    opening.start();
    home->libButtonPressed();
    home->libButtonReleased();
    const bool shown = home->callout() != nullptr && waitForFrame();
    const double openMs = double(opening.nsecsElapsed()) / 1e6;
    std::printf("open: %d %.3f %.0f\n", count, openMs, residentBytes());
    std::fflush(stdout);
    // The popup layer outlives the window here; nothing needs taking down in a process about to end.
    std::_Exit(shown ? 0 : 1);
}

struct OpenFigures {
    double bestMs = 0;
    double leastResident = 0;
};

// Runs the child for `count` recordings `runs` times.
bool measureOpen(int count, int runs, OpenFigures& figures) {
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--open"), QString::number(count)});
        if (!child.waitForFinished(300000) || child.exitCode() != 0) {
            std::fprintf(stderr, "the library did not open on %d recordings\n", count);
            return false;
        }
        const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
        if (words.size() != 4 || words[0] != "open:")
            return false;
        const double ms = words[2].toDouble();
        const double resident = words[3].toDouble();
        std::printf("%d recordings, run %d: opens in %.1f ms, %.1f MB resident\n", count, run + 1, ms,
                    resident / 1e6);
        figures.bestMs = run == 0 ? ms : std::min(figures.bestMs, ms);
        figures.leastResident = run == 0 ? resident : std::min(figures.leastResident, resident);
    }
    return true;
}

struct Figures {
    double worstGapMs = 0;
    double worstToSoundMs = 0;
    bool sounding = true;
};

Figures measure(QGuiApplication& app, double minutes, int runs) {
    QTemporaryDir docs;
    const QByteArray mp3 = toneMp3(minutes);
    QFile file(docs.filePath("Long.mp3"));
    if (mp3.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(mp3) != mp3.size()) {
        std::fprintf(stderr, "could not make the recording\n");
        return {0, 0, false};
    }
    file.close();
    std::printf("recording: %.1f min, %lld bytes of MP3\n", minutes, static_cast<long long>(mp3.size()));

    platform::SoundOutput output(platform::SoundOutput::Backend::Null);
    app::LibCallout library(output, docs.path());
    app::LibCalloutItemRenderer* row = library.row(0);

    Figures figures;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer sinceTick;
        double longestGap = 0;
        QTimer watchdog;
        watchdog.setTimerType(Qt::PreciseTimer);
        watchdog.setInterval(1);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        watchdog.start();
        sinceTick.start();
        // Let the watchdog settle first.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 50)
            app.processEvents(QEventLoop::WaitForMoreEvents, 5);
        longestGap = 0;

        QElapsedTimer sincePress;
        sincePress.start();
        row->togglePlayButton()->activate();
        const double pressMs = double(sincePress.nsecsElapsed()) / 1e6;
        while (row->channel() == 0 && row->isPlaying() && sincePress.elapsed() < 30000)
            app.processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double toSoundMs = double(sincePress.nsecsElapsed()) / 1e6;
        const bool sounding = row->channel() != 0 && output.isPlaying(row->channel());
        // A few more ticks, so a stall right at the start of the sound is counted too.
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 20)
            app.processEvents(QEventLoop::WaitForMoreEvents, 5);
        watchdog.stop();
        longestGap = std::max(longestGap, pressMs);
        figures.worstGapMs = std::max(figures.worstGapMs, longestGap);
        figures.worstToSoundMs = std::max(figures.worstToSoundMs, toSoundMs);
        std::printf("run %d: press %.2f ms, longest GUI-thread gap %.2f ms, sound after %.1f ms%s\n", run + 1,
                    pressMs, longestGap, toSoundMs, sounding ? "" : " (NOT SOUNDING)");
        row->stop();
        if (!sounding) {
            figures.sounding = false;
            break;
        }
    }
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser options;
    options.addHelpOption();
    options.addOption({"minutes", "Lengths of the recording, separated by commas.", "minutes", "5,30"});
    options.addOption({"runs", "Presses to measure for each length, openings for each count.", "runs", "3"});
    options.addOption({"sizes",
                       "Numbers of recordings to open the library on, separated by commas (0 "
                       "is measured too, for the memory beside an empty folder).",
                       "counts", "1000,10000"});
    options.addOption({"open", "(child mode) Open the library once on this many recordings.", "count"});
    options.process(app);
    if (options.isSet("open"))
        return openOnce(app, options.value("open").toInt());
    const int runs = std::max(1, options.value("runs").toInt());

    bool allOpened = true;
    OpenFigures empty;
    const QStringList sizes = options.value("sizes").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!sizes.isEmpty() && !measureOpen(0, runs, empty))
        allOpened = false;
    for (const QString& size : sizes) {
        const int count = size.toInt();
        OpenFigures figures;
        if (count <= 0 || !allOpened)
            continue;
        if (!measureOpen(count, runs, figures)) {
            allOpened = false;
            break;
        }
        const double extraMb = (figures.leastResident - empty.leastResident) / 1e6;
        std::printf("%d recordings: opens in %.1f ms (goal 100), %.1f MB beside an empty library (goal 5)\n",
                    count, figures.bestMs, extraMb);
        const std::string recordings = bench::format("%.0f recordings", count);
        bench::recordFigure({"library opens on " + recordings + " (bench_library)",
                             bench::format("%.1f ms", figures.bestMs), "100 ms", figures.bestMs <= 100});
        bench::recordFigure({"library's memory with " + recordings + " beside none (bench_library)",
                             bench::format("%.1f MB", extraMb), "5 MB", extraMb <= 5});
    }

    bool allSounded = true;
    for (const QString& length : options.value("minutes").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const double minutes = length.toDouble();
        const Figures figures = measure(app, minutes, runs);
        allSounded = allSounded && figures.sounding;
        std::printf("%g min: press_to_sound_ms %.1f (goal 30), longest_gap_ms %.2f (keep under 17)\n",
                    minutes, figures.worstToSoundMs, figures.worstGapMs);
        const std::string recording = bench::format("%g-minute recording", minutes);
        bench::recordFigure(
            {"library press to sound, " + recording + " (bench_library)",
             figures.sounding ? bench::format("%.1f ms", figures.worstToSoundMs) : "never sounded", "30 ms",
             figures.sounding && figures.worstToSoundMs <= 30});
        bench::recordFigure({"longest GUI-thread gap while it starts, " + recording + " (bench_library)",
                             bench::format("%.2f ms", figures.worstGapMs), "under 17 ms (one frame)",
                             figures.worstGapMs < 17});
    }
    bench::printFigures();
    return allSounded && allOpened ? 0 : 1;
}
