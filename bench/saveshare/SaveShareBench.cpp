// Save-and-share benchmarks over the seeded 60-second, 240-note performance rendered with the app's notes:
//  - BM_EncodeRender: the MP3 conversion of the whole render, in times realtime, sliced as in the app;
//  - BM_RenderTicks and BM_EncodeSlices: the longest and the mean time one render tick or one encoder
//    slice keeps the GUI thread, called back to back;
//  - BM_GuiThreadGaps: render and conversion run from the event loop exactly as the save does (a 17 ms
//    render timer, encoder slices from a zero timer), while a 1 ms watchdog timer records the longest gap
//    between its ticks: what a touch or a frame would wait for at most.
#include "bench/support/Figures.h"
#include "bench/support/NoteCatalogue.h"
#include "bench/support/SeededPerformance.h"
#include "bench/support/SeededRender.h"

#include "app/QtRenderTimer.h"
#include "app/SteppedRenderTimer.h"
#include "app/TackGraph.h"
#include "app/TackPianoRenderer.h"
#include "bench/saveshare/ByteArrayWaveSink.h"

#include "platform/encoding/Mp3Encoder.h"
#include "platform/wav/WavFilePlayer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

using Catalogue = bench::NoteCatalogue;

double audioSeconds(const QByteArray& wav) {
    return double(wav.size() - 44) / 4.0 / 44100.0;
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_EncodeRender(benchmark::State& state) {
    const QByteArray& wav = bench::seededRenderWave();
    double busy = 0, longest = 0;
    qsizetype mp3Bytes = 0;
    int slices = 0;
    for (auto _ : state) {
        platform::Mp3Encoder encoder(wav);
        bool done = false;
        while (!done) {
            const auto start = Clock::now();
            done = encoder.runSlice(platform::Mp3Encoder::SLICE_BUDGET);
            const double slice = ms(Clock::now() - start);
            busy += slice;
            longest = std::max(longest, slice);
            ++slices;
        }
        if (!encoder.isFinished())
            state.SkipWithError("the conversion failed");
        mp3Bytes = encoder.result().size();
    }
    state.counters["x_realtime"] = audioSeconds(wav) * double(state.iterations()) / (busy / 1000.0);
    state.counters["audio_s"] = audioSeconds(wav);
    state.counters["mp3_kB"] = double(mp3Bytes) / 1024.0;
    state.counters["longest_slice_ms"] = longest;
    state.counters["mean_slice_ms"] = busy / slices;
}
BENCHMARK(BM_EncodeRender)->Unit(benchmark::kMillisecond)->Iterations(3);

// The save dialog turns the finished render into playable frames on a worker thread (too slow for one GUI
// slice once a recording runs past a minute): how long a preview waits for them.
void BM_PreviewDecode(benchmark::State& state) {
    const QByteArray& wav = bench::seededRenderWave();
    double longest = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto pcm = platform::WavFilePlayer::decode(wav);
        benchmark::DoNotOptimize(pcm);
        longest = std::max(longest, ms(Clock::now() - start));
    }
    state.counters["audio_s"] = audioSeconds(wav);
    state.counters["longest_ms"] = longest;
}
BENCHMARK(BM_PreviewDecode)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RenderTicks(benchmark::State& state) {
    Catalogue catalogue;
    auto timer = std::make_unique<app::SteppedRenderTimer>();
    app::SteppedRenderTimer* t = timer.get();
    app::TackGraph graph(catalogue.sounds(), std::move(timer));
    const auto performance = bench::seededPerformance();
    double longest = 0, busy = 0;
    long ticks = 0;
    for (auto _ : state) {
        graph.renderToWaveFile(performance);
        for (;;) {
            const auto start = Clock::now();
            if (!t->tick())
                break;
            const double tick = ms(Clock::now() - start);
            longest = std::max(longest, tick);
            busy += tick;
            ++ticks;
        }
    }
    state.counters["longest_tick_ms"] = longest;
    state.counters["mean_tick_ms"] = busy / double(ticks);
}
BENCHMARK(BM_RenderTicks)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GuiThreadGaps(benchmark::State& state) {
    Catalogue catalogue;
    const auto sounds = catalogue.sounds();
    const auto performance = bench::seededPerformance();
    double renderGap = 0, encodeGap = 0, wallMs = 0;
    // The same gaps in the GUI thread's own processor time: the work that kept it, without the time the
    // system gave its core to other programs (which a loaded machine adds to the wall-clock gaps).
    double renderWork = 0, encodeWork = 0;
    for (auto _ : state) {
        app::ByteArrayWaveSink sink;
        app::TackPianoRenderer renderer(sounds, std::make_unique<app::QtRenderTimer>());
        std::unique_ptr<platform::Mp3Encoder> encoder;
        QEventLoop loop;
        bool encoding = false;
        QElapsedTimer sinceTick;
        double lastCpu = 0;
        QTimer watchdog;
        watchdog.setTimerType(Qt::PreciseTimer);
        watchdog.setInterval(1);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            const double gap = double(sinceTick.nsecsElapsed()) / 1e6;
            (encoding ? encodeGap : renderGap) = std::max(encoding ? encodeGap : renderGap, gap);
            sinceTick.restart();
            const double cpu = threadCpuMs();
            (encoding ? encodeWork : renderWork) =
                std::max(encoding ? encodeWork : renderWork, cpu - lastCpu);
            lastCpu = cpu;
        });
        renderer.addProgressListener([&](double done, double total) {
            if (done != total)
                return;
            encoder = std::make_unique<platform::Mp3Encoder>(sink.take());
            QObject::connect(encoder.get(), &platform::Mp3Encoder::completed, &loop, &QEventLoop::quit);
            QObject::connect(encoder.get(), &platform::Mp3Encoder::error, &loop, &QEventLoop::quit);
            encoding = true;
            encoder->start();
        });
        QElapsedTimer wall;
        wall.start();
        sinceTick.start();
        lastCpu = threadCpuMs();
        watchdog.start();
        // As the app's controller does: the render is made straight into the bytes the encoder takes.
        sink.restart(app::TackGraph::waveFileSizeOf(performance));
        renderer.tackGraph.setWaveSink(&sink);
        renderer.renderToWav(performance);
        loop.exec();
        watchdog.stop();
        wallMs += double(wall.nsecsElapsed()) / 1e6;
        if (!encoder || !encoder->isFinished())
            state.SkipWithError("the save did not complete");
    }
    state.counters["longest_gap_render_ms"] = renderGap;
    state.counters["longest_gap_encode_ms"] = encodeGap;
    state.counters["longest_work_render_ms"] = renderWork;
    state.counters["longest_work_encode_ms"] = encodeWork;
    bench::recordFigure(
        {"longest GUI-thread gap while a save encodes MP3 (bench_saveshare)",
         bench::format("%.1f ms", encodeGap) + bench::format(" (%.1f ms while it renders;", renderGap) +
             bench::format(" the GUI thread's own work at most %.2f ms", std::max(encodeWork, renderWork)) +
             ")",
         "4 ms", encodeGap <= 4});
    state.counters["wall_ms"] = wallMs / double(state.iterations());
}
BENCHMARK(BM_GuiThreadGaps)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
