// Render benchmarks: the cost of one 8192-frame block at 1, 8 and 32 sounding voices, a whole render of
// the seeded 60-second, 240-note performance in times realtime, and heap allocations per block.
#include "bench/support/BenchmarkMain.h"
#include "bench/support/NoteCatalogue.h"
#include "bench/support/SeededPerformance.h"

#include "app/SteppedRenderTimer.h"
#include "app/TackGraph.h"
#include "engine/musicprocessor/DecodedSound.h"
#include "engine/musicprocessor/MusicEventPool.h"

// Every heap allocation of the program is counted, so a benchmark can tell how many a block costs.
#include "tools/testkit/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr double SECONDS_PER_BLOCK = 8192.0 / 44100.0;
using Clock = std::chrono::steady_clock;

// A 30-second tone, long enough to sound through every block the block benchmark renders.
std::vector<float> longTone() {
    std::vector<float> frames(2 * 44100 * 30);
    for (std::size_t i = 0; i < frames.size() / 2; ++i)
        frames[2 * i] = frames[2 * i + 1] = float(0.2 * std::sin(double(i) * 0.0627));
    return frames;
}

using Catalogue = bench::NoteCatalogue;

Catalogue& catalogue() {
    static Catalogue c;
    return c;
}

struct Render {
    app::SteppedRenderTimer* timer;
    std::unique_ptr<app::TackGraph> graph;
    Render(const engine::SoundList& sounds) {
        auto t = std::make_unique<app::SteppedRenderTimer>();
        timer = t.get();
        graph = std::make_unique<app::TackGraph>(sounds, std::move(t));
    }
};

void BM_Block(benchmark::State& state) {
    const auto voices = int(state.range(0));
    engine::DecodedSound tone(longTone());
    Render render({{0, &tone}});
    // `voices` notes of the tone at once, and a silent last note (an index without a sound) at 25 s so the
    // render lasts while the voices sound.
    app::NoteSequence notes(std::size_t(voices), app::NoteRecord{0, 0, 0.5});
    notes.push_back({25000, 99, 1});
    // One whole render first decodes the tone, as the app's second render finds its sounds decoded.
    render.graph->renderToWaveFile(notes);
    render.timer->runUntilStopped();
    render.graph->renderToWaveFile(notes);
    render.timer->tick();
    if (render.graph->synth.getNumberOfActiveVoices() != std::uint32_t(voices))
        state.SkipWithError("the voices did not start");

    long long blocks = 0, allocations = 0;
    double busySeconds = 0;
    for (auto _ : state) {
        const long long before = alloccount::heapAllocations();
        const auto start = Clock::now();
        render.timer->tick();
        busySeconds += std::chrono::duration<double>(Clock::now() - start).count();
        allocations += alloccount::heapAllocations() - before;
        ++blocks;
        if (!render.graph->isRendering() ||
            render.graph->synth.getNumberOfActiveVoices() != std::uint32_t(voices)) {
            state.PauseTiming();
            render.graph->renderToWaveFile(notes);
            render.timer->tick();
            state.ResumeTiming();
        }
    }
    state.counters["voices"] = voices;
    state.counters["allocs_per_block"] = double(allocations) / double(blocks);
    state.counters["x_realtime"] = double(blocks) * SECONDS_PER_BLOCK / busySeconds;
}
BENCHMARK(BM_Block)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// The seeded performance, rendered as the app renders it: through the note catalogue's MP3s. The first
// render of a renderer decodes the notes it meets; later renders find them decoded.
void fullRender(benchmark::State& state, bool firstRender) {
    const auto performance = bench::seededPerformance();
    long long blocks = 0, allocations = 0, renders = 0;
    double audioSeconds = 0, busySeconds = 0;
    std::unique_ptr<Render> reused;
    for (auto _ : state) {
        if (firstRender || !reused) {
            state.PauseTiming();
            reused = std::make_unique<Render>(catalogue().sounds());
            if (!firstRender) {
                reused->graph->renderToWaveFile(performance);
                reused->timer->runUntilStopped();
            }
            state.ResumeTiming();
        }
        const auto start = Clock::now();
        reused->graph->renderToWaveFile(performance);
        const long long before = alloccount::heapAllocations(); // once playing: the ticks alone
        blocks += (long long)reused->timer->runUntilStopped() - 1;
        allocations += alloccount::heapAllocations() - before;
        busySeconds += std::chrono::duration<double>(Clock::now() - start).count();
        ++renders;
        audioSeconds += double(reused->graph->getWaveFile()->size() - 44) / 4 / 44100;
    }
    state.counters["blocks"] = double(blocks) / double(renders);
    state.counters["allocs_per_block"] = double(allocations) / double(blocks);
    // Notes are what could cost a block an allocation (the sequencer makes a note-on event for each); the
    // events' memory is recycled, so a warm render shows 0, a first one only its decoding.
    state.counters["allocs_per_note"] = double(allocations) / double(renders * (long long)performance.size());
    state.counters["x_realtime"] = audioSeconds / busySeconds;
    if (!firstRender) {
        // 8.25 ms on this machine class before the wave file's conversion was vectorised.
        const double ms = 1000 * busySeconds / double(renders);
        bench::recordFigure(
            {"in-process warm render, 60 s / 240 notes (bench_render)",
             bench::format("%.2f ms", ms) + bench::format(", %.0fx realtime", audioSeconds / busySeconds),
             "2x faster than 8.25 ms: 4.1 ms", ms <= 8.25 / 2});
    }
}

void BM_FullRender_First(benchmark::State& state) {
    fullRender(state, true);
}
void BM_FullRender_Repeat(benchmark::State& state) {
    fullRender(state, false);
}
BENCHMARK(BM_FullRender_First)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FullRender_Repeat)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The heap bytes a render's start asks for, with no spare event memory to draw on.
long long startBytes(const app::NoteSequence& performance) {
    Render render(catalogue().sounds());
    engine::MusicEventPool::releaseSpare();
    const long long before = alloccount::heapBytes();
    render.graph->renderToWaveFile(performance);
    return alloccount::heapBytes() - before;
}

// What the events built before a render cost a note: the bytes renderToWaveFile asks of the heap for a
// dense 60-second performance of 144,000 notes beyond what it asks for the same 60 s with only the first
// and the last of them (the wave file and the rest of the render's start cost both the same).
void BM_EventBytesPerNote(benchmark::State& state) {
    const auto many = bench::seededPerformance(20261223, 144000, 60000);
    const app::NoteSequence ends{many.front(), many.back()};
    double perNote = 0;
    for (auto _ : state)
        perNote = double(startBytes(many) - startBytes(ends)) / double(many.size() - ends.size());
    state.counters["bytes_per_note"] = perNote;
    bench::recordFigure({"events built before a render, 144,000 notes (bench_render)",
                         bench::format("%.0f B a note", perNote), "64 B a note", perNote <= 64});
}
BENCHMARK(BM_EventBytesPerNote)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarksAndPrintFigures(argc, argv);
}
