// Press to sound in the library, and the longest stall of the GUI thread meanwhile.
//
// For each length in `--minutes` (default 5 and 30), makes an MP3 of that much tone in a temporary
// documents folder, opens the library on it, presses the row's play toggle and runs the event loop until
// the recording sounds, while a 1 ms watchdog timer records the longest gap between its ticks (a touch or a
// frame waits that long at most). Prints the press itself, the longest gap, and the time from the press to
// the sound; repeats `--runs` times (default 3). The first run of each length is the one with cold caches.
#include "bench/support/Figures.h"
#include "tools/testkit/TestWave.h"

#include "app/views/popups/LibCallout.h"
#include "app/views/popups/LibCalloutItemRenderer.h"

#include "platform/audio/SoundOutput.h"
#include "platform/encoding/Mp3Encoder.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

Q_IMPORT_QML_PLUGIN(TackPianoPlugin)

namespace {

QByteArray toneMp3(double minutes) {
    const auto frames = static_cast<std::uint32_t>(minutes * 60 * 44100);
    platform::Mp3Encoder encoder(testsupport::sineWave(frames, 0.3));
    while (!encoder.runSlice(std::chrono::seconds(10))) {
    }
    return encoder.result();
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
    app::LibCalloutItemRenderer* row = library.rows().at(0);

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
    options.addOption({"runs", "Presses to measure for each length.", "runs", "3"});
    options.process(app);
    const int runs = std::max(1, options.value("runs").toInt());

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
    return allSounded ? 0 : 1;
}
