// Touch-to-sound latency: the real home screen (offscreen) plays through the app's sound output (a
// PulseAudio stream) into a private PulseAudio null sink whose monitor is recorded; each iteration times a
// synthesized touch to the note's onset in the recorded stream (the moment its first loud sample reached the
// recorder, less the frames after it in the same arrival). The figure includes the recorder's own 2 ms
// capture latency, so it is an upper bound of what reaches the speaker.
//
// Held tones count what was lost (steps in the recorded tone, and the stream's own underrun reports), once on
// the machine as it is and once with every core but one kept busy by this program.
//
// The figures that have goals are printed last, one a line: "figure: NAME | measured | goal | met".
//
// Start-up: runs build/bin/tackpiano --startup-report (offscreen) and takes the times it reports from the
// process start to the home screen set up (notes decoded, tiles made) and to its first frame drawn.

#include "tools/testkit/PrivatePulse.h"

#include "app/components/SoundItemRenderer.h"
#include "app/shell/Environment.h"
#include "app/shell/LiveSound.h"
#include "app/shell/Settings.h"
#include "app/views/TackPianoHomeView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointingDevice>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#if defined(TACK_BENCH_RTAUDIO)
#include <rtaudio/RtAudio.h>
#endif

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

tacktest::PrivatePulse* pulse = nullptr;

struct Figure {
    std::string name;
    double measured = 0;
    std::string unit;
    double goal = 0;
};
std::vector<Figure> figures;
std::atomic<std::uint64_t> rtAudioUnderruns{0};
void figure(std::string name, double measured, std::string unit, double goal) {
    figures.push_back({std::move(name), measured, std::move(unit), goal});
}
QQuickView* view = nullptr;

QPoint cellCentre(int cell, double fraction) {
    auto* home = qobject_cast<app::TackPianoHomeView*>(view->rootObject());
    QQuickItem* grid = view->rootObject()->findChild<QQuickItem*>(QStringLiteral("grid"));
    const double w = home->gridWidth() / home->cols(), h = home->gridHeight() / home->rows();
    return grid->mapToScene(QPointF((cell % home->cols() + 0.5) * w, (cell / home->cols() + fraction) * h))
        .toPoint();
}

// When the audio thread mixed the first block that holds a sounding note, on the recorder's clock: the
// split between the way to the mixer (touch delivery, the tile, the command queue, the wait for the next
// tick) and the way from the mixer to the ear (the sink's queue, the sound server, the recorder).
std::atomic<bool> awaitingMix{false};
std::atomic<qint64> mixedNs{0};
void noteMixed(const float* interleaved, std::size_t frames, void*) {
    if (!awaitingMix.load(std::memory_order_acquire))
        return;
    for (std::size_t i = 0; i < frames * 2; ++i) {
        if (std::abs(interleaved[i]) > 0.01f) {
            mixedNs.store(pulse->recordClock().nsecsElapsed(), std::memory_order_relaxed);
            awaitingMix.store(false, std::memory_order_release);
            return;
        }
    }
}

// Waits up to 2 s for a loud sample recorded from the interleaved index `from` on. Returns the seconds from
// `sinceNs` (on the recorder's clock) to its arrival: its chunk's arrival less the frames that followed it in
// that chunk. Nothing when no sound came.
std::optional<double> secondsToOnset(std::size_t from, qint64 sinceNs) {
    std::size_t onset = 0;
    QElapsedTimer waited;
    waited.start();
    while (onset == 0 && waited.elapsed() < 2000) {
        pulse->pump(1);
        const auto& samples = pulse->recorded();
        for (std::size_t i = from; i < samples.size(); ++i) {
            if (std::abs(samples[i]) > 0.01f) {
                onset = i;
                break;
            }
        }
    }
    if (onset == 0)
        return std::nullopt;
    std::size_t chunkEnd = onset;
    const qint64 arrivedNs = pulse->arrivalNs(onset);
    for (std::size_t i = onset; i < pulse->recorded().size() && pulse->arrivalNs(i) == arrivedNs; ++i)
        chunkEnd = i;
    const double lateFrames = static_cast<double>(chunkEnd - onset) / 2.0;
    return static_cast<double>(arrivedNs - sinceNs) / 1e9 - lateFrames / 44100.0;
}

void BM_TouchToSound(benchmark::State& state) {
    double toMixer = 0, fromMixer = 0;
    static QPointingDevice* screen = QTest::createTouchDevice();
    auto touch = QTest::touchEvent(view, screen, false);
    auto* home = qobject_cast<app::TackPianoHomeView*>(view->rootObject());
    int id = 0;
    double worst = 0, best = 1e9;
    for (auto _ : state) {
        const int cell = id % home->gridTotalCount();
        pulse->pump(700); // the last note has died away
        const std::size_t from = pulse->recorded().size();
        const qint64 touchedNs = pulse->recordClock().nsecsElapsed();
        mixedNs.store(0);
        awaitingMix.store(true, std::memory_order_release);
        touch.press(++id, cellCentre(cell, 0.1), view).commit();
        const std::optional<double> heard = secondsToOnset(from, touchedNs);
        touch.release(id, cellCentre(cell, 0.1), view).commit();
        if (!heard) {
            state.SkipWithError("no note arrived within 2 s");
            break;
        }
        const double latency = *heard;
        worst = std::max(worst, latency);
        const double mixedS = static_cast<double>(mixedNs.load() - touchedNs) / 1e9;
        toMixer += mixedS;
        fromMixer += latency - mixedS;
        best = std::min(best, latency);
        state.SetIterationTime(latency);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["to_mixer_ms"] = toMixer * 1000 / runs;
    state.counters["mixer_to_ear_ms"] = fromMixer * 1000 / runs;
    state.counters["goal_mean_ms"] = 6;
    state.counters["goal_worst_ms"] = 8;
    state.counters["best_ms"] = best * 1000;
    state.counters["worst_ms"] = worst * 1000;
    state.counters["queued_ms"] = app::LiveSound::instance().output().queuedFramesAtLastWrite() / 44.1;
    figure("touch to sound, mean of " + std::to_string(state.iterations()),
           1000 * (toMixer + fromMixer) / runs, "ms", 6);
    figure("touch to sound, worst of " + std::to_string(state.iterations()), worst * 1000, "ms", 8);
}
BENCHMARK(BM_TouchToSound)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// Keeps every core but one busy (at the ordinary policy, as builds beside the app would) while it lives.
class BusyCores {
public:
    BusyCores() {
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i + 1 < cores; ++i)
            _threads.emplace_back([this] {
                volatile double sink = 1;
                while (!_stop.load(std::memory_order_relaxed))
                    sink = sink * 1.0000001 + 1e-9;
            });
    }
    ~BusyCores() {
        _stop.store(true);
        for (auto& thread : _threads)
            thread.join();
    }

private:
    std::atomic<bool> _stop{false};
    std::vector<std::thread> _threads;
};

// Gaps in a 1.5 s tone as recorded: a step between neighbouring frames bigger than the tone's own is a
// moment the sound ran dry; the stream's own underrun reports count the same from the other side.
void BM_ToneGaps(benchmark::State& state) {
    const bool loaded = state.range(0) != 0;
    auto& output = app::LiveSound::instance().output();
    auto tone = std::make_shared<platform::PcmBuffer>();
    const std::size_t frames = 44100 * 3 / 2;
    for (std::size_t i = 0; i < frames; ++i) {
        const float v =
            0.5f * static_cast<float>(std::sin(2 * M_PI * 441.0 * static_cast<double>(i) / 44100.0));
        tone->interleaved.push_back(v);
        tone->interleaved.push_back(v);
    }
    const double biggestStep = 0.5 * 2 * M_PI * 441.0 / 44100.0 * 1.05 + 1e-3;
    std::size_t gaps = 0;
    std::uint64_t underruns = 0;
    // A recorder with room to spare, so what it loses is not counted as the output's.
    pulse->stopRecording();
    pulse->startRecording(40);
    pulse->pump(2500);
    std::unique_ptr<BusyCores> busy;
    if (loaded)
        busy = std::make_unique<BusyCores>();
    for (auto _ : state) {
        pulse->pump(200);
        const std::size_t from = pulse->recorded().size() / 2;
        const std::uint64_t underrunsBefore = output.deviceUnderruns();
        output.play(tone, 1.0f);
        pulse->pump(1900);
        underruns += output.deviceUnderruns() - underrunsBefore;
        const auto& recorded = pulse->recorded();
        std::size_t start = from;
        while (start < recorded.size() / 2 && std::abs(recorded[start * 2]) < 0.01f)
            ++start;
        if (start + frames >= recorded.size() / 2) {
            state.SkipWithError("the tone did not arrive whole");
            break;
        }
        for (std::size_t i = start + 100; i + 1 < start + frames - 100; ++i)
            if (std::abs(recorded[(i + 1) * 2] - recorded[i * 2]) > biggestStep)
                ++gaps;
        state.SetIterationTime(1.5);
    }
    state.counters["gaps"] = static_cast<double>(gaps);
    state.counters["underruns"] = static_cast<double>(underruns);
    busy.reset();
    const std::string when = loaded ? "every core but one busy" : "the machine as it is";
    figure("frames lost in " + std::to_string(state.iterations()) + " held tones, " + when + " (gaps heard)",
           static_cast<double>(gaps), "", 0);
    figure("frames lost in " + std::to_string(state.iterations()) + " held tones, " + when + " (underruns)",
           static_cast<double>(underruns), "", 0);
    // Back to the short recording the touch measurement needs.
    pulse->stopRecording();
    pulse->startRecording();
    pulse->pump(2500);
}
BENCHMARK(BM_ToneGaps)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->ArgName("loaded")
    ->Arg(0)
    ->Arg(1);

// The sound server frozen (SIGSTOP) while tiles are touched: the longest time the GUI thread went without
// its 1 ms timer, against the same measured with the server running, and whether notes still ended.
void BM_FrozenServer(benchmark::State& state) {
    static QPointingDevice* screen = QTest::createTouchDevice();
    auto touch = QTest::touchEvent(view, screen, false);
    auto* home = qobject_cast<app::TackPianoHomeView*>(view->rootObject());
    const bool frozen = state.range(0) != 0;
    qint64 longestMs = 0;
    int finger = 1000;
    for (auto _ : state) {
        if (frozen)
            pulse->pause();
        QTimer meter;
        meter.setTimerType(Qt::PreciseTimer);
        meter.setInterval(1);
        QElapsedTimer sinceTick;
        QObject::connect(&meter, &QTimer::timeout, [&] {
            if (sinceTick.isValid())
                longestMs = std::max(longestMs, sinceTick.restart());
            else
                sinceTick.start();
        });
        meter.start();
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 8; ++i) {
            const int cell = i % home->gridTotalCount();
            touch.press(++finger, cellCentre(cell, 0.1), view).commit();
            QTest::qWait(250);
            touch.release(finger, cellCentre(cell, 0.1), view).commit();
        }
        QTest::qWait(2500); // every note has ended by now, heard or not
        meter.stop();
        const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
        if (frozen)
            pulse->resume();
        state.SetIterationTime(seconds);
    }
    const auto playing = static_cast<double>(app::LiveSound::instance().output().playingCount());
    state.counters["longest_gap_ms"] = static_cast<double>(longestMs);
    state.counters["still_playing"] = playing;
    // The screen's own work (a touched tile drawn in software, offscreen) sets the gap with the server
    // running; what a frozen server adds to it is the figure.
    static double runningGapMs = -1;
    if (!frozen) {
        runningGapMs = static_cast<double>(longestMs);
    } else if (runningGapMs >= 0) {
        figure("longest GUI-thread gap with the sound server frozen, beyond the " +
                   std::to_string(static_cast<int>(runningGapMs)) + " ms of the same touches with it running",
               std::max(0.0, static_cast<double>(longestMs) - runningGapMs), "ms", 4);
        figure("notes still sounding 2.5 s after the last touch, sound server frozen", playing, "", 0);
    }
    pulse->pump(1000);
}
BENCHMARK(BM_FrozenServer)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->ArgName("frozen")
    ->Arg(0)
    ->Arg(1);

// The sound path alone, the same way for each API: a 0.2 s tone queued on a mixer, timed to its onset in the
// recording. The app's own output (PulseAudio's asynchronous API), and where the build has RtAudio, a mixer
// of the same kind played through RtAudio's PulseAudio back end with the buffer size the run names.
std::shared_ptr<platform::PcmBuffer> loudTone() {
    auto tone = std::make_shared<platform::PcmBuffer>();
    for (std::size_t i = 0; i < 44100 / 5; ++i) {
        const float v =
            0.5f * static_cast<float>(std::sin(2 * M_PI * 441.0 * static_cast<double>(i) / 44100.0));
        tone->interleaved.push_back(v);
        tone->interleaved.push_back(v);
    }
    return tone;
}

template <typename Play> void playToEar(benchmark::State& state, Play play, const std::string& name) {
    double total = 0, worst = 0;
    for (auto _ : state) {
        pulse->pump(400);
        const std::size_t from = pulse->recorded().size();
        const qint64 playedNs = pulse->recordClock().nsecsElapsed();
        play();
        const std::optional<double> heard = secondsToOnset(from, playedNs);
        if (!heard) {
            state.SkipWithError("the tone did not arrive within 2 s");
            return;
        }
        const double latency = *heard;
        total += latency;
        worst = std::max(worst, latency);
        state.SetIterationTime(latency);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["worst_ms"] = worst * 1000;
    std::printf("side by side: play to ear, %s: mean %.2f ms, worst %.2f ms of %d\n", name.c_str(),
                total * 1000 / runs, worst * 1000, static_cast<int>(state.iterations()));
}

void BM_PlayToEar(benchmark::State& state) {
    const auto tone = loudTone();
    auto& output = app::LiveSound::instance().output();
    playToEar(
        state, [&] { output.play(tone, 1.0f); }, "the app's output (PulseAudio's asynchronous API)");
}
BENCHMARK(BM_PlayToEar)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

#if defined(TACK_BENCH_RTAUDIO)
int mixThroughRtAudio(void* out, void*, unsigned frames, double, RtAudioStreamStatus status, void* mixer) {
    static_cast<platform::AudioMixer*>(mixer)->mix(static_cast<float*>(out), frames);
    if (status != 0)
        rtAudioUnderruns.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void BM_PlayToEarRtAudio(benchmark::State& state) {
    const auto tone = loudTone();
    auto mixer = std::make_unique<platform::AudioMixer>();
    try {
        RtAudio audio(RtAudio::LINUX_PULSE);
        RtAudio::StreamParameters parameters;
        parameters.deviceId = audio.getDefaultOutputDevice();
        parameters.nChannels = 2;
        RtAudio::StreamOptions options;
        options.flags = RTAUDIO_MINIMIZE_LATENCY | RTAUDIO_SCHEDULE_REALTIME;
        auto frames = static_cast<unsigned>(state.range(0));
        audio.openStream(&parameters, nullptr, RTAUDIO_FLOAT32, 44100, &frames, &mixThroughRtAudio,
                         mixer.get(), &options);
        audio.startStream();
        pulse->pump(1500);
        rtAudioUnderruns.store(0);
        std::uint64_t id = 0;
        playToEar(
            state, [&] { mixer->play(++id, tone.get(), 1.0f); },
            "RtAudio's PulseAudio back end, " + std::to_string(frames) + "-frame buffers");
        state.counters["underruns"] = static_cast<double>(rtAudioUnderruns.load());
        audio.stopStream();
        audio.closeStream();
        while (mixer->nextReleased()) {
        }
    } catch (const RtAudioError& error) {
        state.SkipWithError(error.getMessage().c_str());
    }
}
BENCHMARK(BM_PlayToEarRtAudio)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256);
#endif

void BM_StartUp(benchmark::State& state) {
    const QString app = QCoreApplication::applicationDirPath() + QStringLiteral("/tackpiano");
    double homeMs = 0, frameMs = 0;
    int runs = 0;
    for (auto _ : state) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        process.start(app, {QStringLiteral("--startup-report"), QStringLiteral("--layout"),
                            QStringLiteral("tablet"), QStringLiteral("--audio"), QStringLiteral("null")});
        if (!process.waitForFinished(20000) || process.exitCode() != 0) {
            state.SkipWithError("tackpiano --startup-report failed");
            break;
        }
        // "startup: home <ms> frame <ms>"
        const QStringList words = QString::fromLocal8Bit(process.readAllStandardOutput())
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const double frame = words.value(4).toDouble();
        homeMs += words.value(2).toDouble();
        frameMs += frame;
        ++runs;
        state.SetIterationTime(frame / 1000.0);
    }
    if (runs > 0) {
        state.counters["home_ready_ms"] = homeMs / runs;
        state.counters["first_frame_ms"] = frameMs / runs;
    }
}
BENCHMARK(BM_StartUp)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QML_NO_TOUCH_COMPRESSION", "1");
    QGuiApplication application(argc, argv);
    app::Settings::current().audio = app::Settings::Audio::Device;
    app::Environment::fixTablet(false);
    tacktest::PrivatePulse server;
    if (const QString error = server.start(); !error.isEmpty()) {
        std::fprintf(stderr, "bench_instrument: %s\n", qPrintable(error));
        return 1;
    }
    pulse = &server;
    if (!server.startRecording()) {
        std::fprintf(stderr, "bench_instrument: parec did not start\n");
        return 1;
    }
    QQuickView quickView;
    quickView.setResizeMode(QQuickView::SizeRootObjectToView);
    quickView.resize(480, 800);
    quickView.setSource(QUrl(QStringLiteral("qrc:/qt/qml/TackPiano/TackPianoHomeScreen.qml")));
    if (quickView.status() != QQuickView::Ready) {
        std::fprintf(stderr, "bench_instrument: the home screen did not load\n");
        return 1;
    }
    quickView.show();
    if (!QTest::qWaitForWindowExposed(&quickView) ||
        app::LiveSound::instance().output().backendName() != "device") {
        std::fprintf(stderr, "bench_instrument: no window or no sound device\n");
        return 1;
    }
    view = &quickView;
    app::LiveSound::instance().output().setBlockObserver(noteMixed, nullptr);
    server.pump(2500); // the recorder settles
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const Figure& f : figures) {
        char measured[64], goal[64];
        std::snprintf(measured, sizeof measured, f.unit.empty() ? "%.0f%s%s" : "%.2f%s%s", f.measured,
                      f.unit.empty() ? "" : " ", f.unit.c_str());
        std::snprintf(goal, sizeof goal, "<= %g%s%s", f.goal, f.unit.empty() ? "" : " ", f.unit.c_str());
        std::printf("figure: %s | %s | %s | %s\n", f.name.c_str(), measured, goal,
                    f.measured <= f.goal ? "met" : "NOT met");
    }
    return 0;
}
