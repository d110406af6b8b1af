// The engine's per-block work: buffer operations on the renderer's stereo 8192-frame block and the event
// list operations every block makes. Each benchmark reports ns_per_frame (or ns_per_event) and
// allocs_per_op, the heap allocations of one operation counted by the operator new of the allocation counter;
// the buffer and list operations are meant to allocate nothing. The figures after the table: the heap
// allocations of all of them, the slowest buffer operation on a block beside the render tick that processes
// one block, and the dearest event-list operation per event.

#include "engine/musicprocessor/AudioDataEvent.h"
#include "engine/musicprocessor/MultiChannelAudioBuffer.h"
#include "engine/musicprocessor/MusicEvent.h"
#include "engine/musicprocessor/SortedEventList.h"

#include "bench/support/BenchmarkMain.h"
#include "tools/testkit/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace {

using engine::MultiChannelAudioBuffer;
using engine::MusicEvent;
using engine::SortedEventList;

constexpr std::uint32_t BLOCK = 8192;

// The figures so far, over every benchmark that has run.
struct EngineFigures {
    double allocsPerOp = 0;
    double slowestBlockUs = 0;
    double dearestEventNs = 0;
    bool anyBuffer = false;
    bool anyList = false;
};

void recordEngineFigures(const char* perUnitName, double nsPerUnit, double allocsPerOp) {
    static EngineFigures f;
    f.allocsPerOp = std::max(f.allocsPerOp, allocsPerOp);
    bench::recordFigure({"heap allocations of a buffer or event-list operation (bench_engine)",
                         bench::format("%.3g per operation, the most of any", f.allocsPerOp), "0",
                         f.allocsPerOp == 0});
    if (std::string_view(perUnitName) == "ns_per_frame") {
        f.slowestBlockUs = std::max(f.slowestBlockUs, nsPerUnit * BLOCK / 1000);
        f.anyBuffer = true;
    } else {
        f.dearestEventNs = std::max(f.dearestEventNs, nsPerUnit);
        f.anyList = true;
    }
    if (f.anyBuffer)
        bench::recordFigure({"slowest buffer operation on a stereo 8192-frame block (bench_engine)",
                             bench::format("%.1f us", f.slowestBlockUs),
                             "under 170 us (1 % of the 17 ms render tick that processes one block)",
                             f.slowestBlockUs < 170});
    if (f.anyList)
        bench::recordFigure({"dearest event-list operation, per event (bench_engine)",
                             bench::format("%.0f ns", f.dearestEventNs), "under 1000 ns",
                             f.dearestEventNs < 1000});
}

// Runs the operation as the benchmark's loop, counting the heap allocations made inside the operation
// itself (not those of the benchmark library around it), and reports them per operation together with
// the time per unit (frame or event).
template <typename Operation>
void measure(benchmark::State& state, const char* perUnitName, double unitsPerOperation,
             Operation&& operation) {
    std::uint64_t allocated = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const long long before = alloccount::heapAllocations();
        operation();
        allocated += std::uint64_t(alloccount::heapAllocations() - before);
    }
    const double nanoseconds =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double operations = static_cast<double>(state.iterations());
    state.counters[perUnitName] = nanoseconds / (operations * unitsPerOperation);
    state.counters["allocs_per_op"] = static_cast<double>(allocated) / operations;
    recordEngineFigures(perUnitName, nanoseconds / (operations * unitsPerOperation),
                        static_cast<double>(allocated) / operations);
}

void fillSine(MultiChannelAudioBuffer& buffer, double amplitude) {
    for (std::uint32_t k = 0; k < buffer.getNumChannels(); ++k) {
        for (std::uint32_t i = 0; i < BLOCK; ++i) {
            (*buffer.channels[k])[i].value = amplitude * std::sin(0.01 * i + k);
        }
    }
}

void BM_BufferClear(benchmark::State& state) {
    MultiChannelAudioBuffer buffer(BLOCK, 2);
    fillSine(buffer, 0.5);
    measure(state, "ns_per_frame", BLOCK, [&] {
        benchmark::DoNotOptimize(&buffer.clear());
        benchmark::ClobberMemory();
    });
}

void BM_BufferAdd(benchmark::State& state) {
    MultiChannelAudioBuffer target(BLOCK, 2);
    MultiChannelAudioBuffer source(BLOCK, 2);
    fillSine(source, 1e-9);
    measure(state, "ns_per_frame", BLOCK, [&] {
        benchmark::DoNotOptimize(&target.add(source));
        benchmark::ClobberMemory();
    });
}

void BM_BufferMultiplyAdd(benchmark::State& state) {
    MultiChannelAudioBuffer target(BLOCK, 2);
    MultiChannelAudioBuffer source(BLOCK, 2);
    fillSine(source, 0.5);
    measure(state, "ns_per_frame", BLOCK, [&] {
        benchmark::DoNotOptimize(&target.multiplyAdd(source, 1e-9));
        benchmark::ClobberMemory();
    });
}

// Clips a block that overshoots in both directions; scaling it back up afterwards keeps the clip doing
// real work in every round, so the figure is clip plus scale.
void BM_BufferClipAndScale(benchmark::State& state) {
    MultiChannelAudioBuffer buffer(BLOCK, 2);
    fillSine(buffer, 1.5);
    measure(state, "ns_per_frame", BLOCK, [&] {
        buffer.clip();
        benchmark::DoNotOptimize(&buffer.scale(1.5));
        benchmark::ClobberMemory();
    });
}

// The renderer's own step: clip the output block and write it as float frames into a request whose
// storage is already there.
void BM_BufferClipAndWriteToAudioDataEvent(benchmark::State& state) {
    MultiChannelAudioBuffer buffer(BLOCK, 2);
    fillSine(buffer, 1.5);
    engine::AudioDataEvent request;
    request.data.reserve(BLOCK * engine::AudioDataEvent::BYTES_PER_FRAME);
    measure(state, "ns_per_frame", BLOCK, [&] {
        request.data.clear();
        buffer.clipAndWriteToAudioDataEvent(request);
        benchmark::DoNotOptimize(request.data.data());
    });
}

// Events made once and cycled through a list: what the list itself costs per event, not the events.
std::vector<std::unique_ptr<MusicEvent>> makeEvents(std::size_t count, bool shuffled) {
    std::vector<std::unique_ptr<MusicEvent>> events;
    events.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A fixed stride through the block gives an unordered but repeatable set of times.
        const double time =
            shuffled ? static_cast<double>((i * 2654435761u) % BLOCK) : static_cast<double>(i);
        events.push_back(std::make_unique<MusicEvent>(time));
    }
    return events;
}

// A block's event channel: events appended in time order, then taken from the front.
void BM_EventListPushTailPopHead(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    auto events = makeEvents(count, false);
    SortedEventList list;
    measure(state, "ns_per_event", static_cast<double>(count), [&] {
        for (auto& event : events) {
            list.pushTail(std::move(event));
        }
        for (auto& event : events) {
            event = list.popHead();
        }
        benchmark::DoNotOptimize(events.data());
    });
}

// Sorted insertion of unordered times (a walk from the head per event), then taken from the front.
void BM_EventListSortedPushPopHead(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    auto events = makeEvents(count, true);
    SortedEventList list;
    measure(state, "ns_per_event", static_cast<double>(count), [&] {
        for (auto& event : events) {
            list.push(std::move(event));
        }
        for (auto& event : events) {
            event = list.popHead();
        }
        benchmark::DoNotOptimize(events.data());
    });
}

// For comparison, what the per-block lists cost when each event is made anew (the sequencer clones its
// stored events into the block's channel, and the graph empties the channel at the next block). Events
// come from MusicEventPool, so once it is warm a clone is no heap allocation either.
void BM_EventListCloneInAndClear(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    auto events = makeEvents(count, false);
    SortedEventList list;
    measure(state, "ns_per_event", static_cast<double>(count), [&] {
        for (const auto& event : events) {
            list.pushTail(event->clone());
        }
        list.clear();
    });
}

} // namespace

BENCHMARK(BM_BufferClear);
BENCHMARK(BM_BufferAdd);
BENCHMARK(BM_BufferMultiplyAdd);
BENCHMARK(BM_BufferClipAndScale);
BENCHMARK(BM_BufferClipAndWriteToAudioDataEvent);
BENCHMARK(BM_EventListPushTailPopHead)->Arg(16)->Arg(256);
BENCHMARK(BM_EventListSortedPushPopHead)->Arg(16)->Arg(256);
BENCHMARK(BM_EventListCloneInAndClear)->Arg(16);

int main(int argc, char** argv) {
    return bench::runBenchmarksAndPrintFigures(argc, argv);
}
