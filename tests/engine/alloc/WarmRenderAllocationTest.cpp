// The offline render path allocates nothing once warm: the renderer's graph of clock, sequencer, sample
// player and stereo output renders a performance a second time without one heap allocation in any block,
// however many notes start. Every allocation of this program is counted, so anything on that path that
// starts to allocate (an event per note, a growing list, a wave file that reallocates) fails here.
#include "app/SteppedRenderTimer.h"
#include "app/TackGraph.h"
#include "engine/musicprocessor/IPlatformSound.h"
#include "engine/musicprocessor/SoundList.h"

#include "tools/testkit/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

using namespace engine;

namespace {

constexpr std::uint32_t BLOCK = 8192;
constexpr double RATE = 44100;

// A decaying tone of its own pitch and length, decoded on request like a platform sound.
class ToneSound final : public IPlatformSound {
public:
    ToneSound(double hertz, std::size_t frames) : _hertz(hertz), _frames(frames) {}
    std::size_t decodeFrames(std::size_t maxFrames, std::vector<float>& out) override {
        const std::size_t n = std::min(maxFrames, _frames - _next);
        for (std::size_t i = 0; i < n; ++i, ++_next) {
            const double t = double(_next) / RATE;
            const auto value = float(0.6 * std::exp(-3 * t) * std::sin(2 * M_PI * _hertz * t));
            out.push_back(value);
            out.push_back(-value);
        }
        return n;
    }

private:
    double _hertz;
    std::size_t _frames;
    std::size_t _next = 0;
};

// The app's renderer, stepped by hand. `blockAllocations` counts the allocations made while the blocks
// were rendered and written, the start of the render (its event list and its wave file) left out.
struct Renderer {
    explicit Renderer(const SoundList& sounds) {
        auto timer = std::make_unique<app::SteppedRenderTimer>();
        ticks = timer.get();
        graph = std::make_unique<app::TackGraph>(sounds, std::move(timer));
    }

    std::vector<std::uint8_t> render(const app::NoteSequence& notes, long long& blockAllocations) {
        graph->renderToWaveFile(notes);
        const long long before = alloccount::heapAllocations();
        ticks->runUntilStopped();
        blockAllocations = alloccount::heapAllocations() - before;
        return *graph->getWaveFile();
    }

    app::SteppedRenderTimer* ticks = nullptr;
    std::unique_ptr<app::TackGraph> graph;
};

// Runs of notes of every kind the render path meets: single notes, chords starting on one frame, more at
// once than there are voices (the rest dropped), several notes in one block, notes for an index without a
// sound, and gaps of silence.
app::NoteSequence performance() {
    app::NoteSequence notes;
    double at = 0;
    for (int bar = 0; bar < 12; ++bar) {
        for (std::uint32_t i = 0; i < 12; ++i)
            notes.push_back({at + i * 15, (std::uint32_t(bar) * 5 + i) % 37, i % 3 == 0 ? 1 : 0.5});
        at += 500;
        for (std::uint32_t i = 0; i < 40; ++i)
            notes.push_back({at, i % 37, 0.2});
        notes.push_back({at + 40, 99, 1});
        at += 1500 + 100 * bar;
    }
    return notes;
}

} // namespace

TEST(WarmRenderAllocationTest, ASecondRenderAllocatesNothingInAnyBlockAndWritesTheSameBytes) {
    std::vector<std::unique_ptr<ToneSound>> tones;
    SoundList sounds;
    for (std::int32_t i = 0; i < 37; ++i) {
        tones.push_back(
            std::make_unique<ToneSound>(110 * std::pow(2.0, i / 12.0), 20000 + 3000 * std::size_t(i)));
        sounds.emplace_back(i, tones.back().get());
    }
    Renderer renderer(sounds);
    const auto notes = performance();

    long long first = 0, second = 0;
    const auto firstBytes = renderer.render(notes, first);
    const auto secondBytes = renderer.render(notes, second);

    // The first render decodes the sounds as the voices reach them, so the counter does see allocations.
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, 0) << "allocations in the blocks of a warm render of " << notes.size() << " notes";
    EXPECT_EQ(secondBytes, firstBytes);
    EXPECT_GT(secondBytes.size(), 44u + 40 * BLOCK * 4);
}

// The clock's position changes, one at every loop wrap here, come from the events' own pool like every
// other event: once the pool is warm, a clock that wraps in every block allocates nothing.
class TimeInfoProbe : public MusicProcessor {
public:
    TimeInfoProbe() { consumesTimeInfo(); }
    const SortedEventList& events() const { return getTimeInfo()->events; }
};

TEST(WarmRenderAllocationTest, AClockWrappingEveryBlockAllocatesNothingOnceWarm) {
    Clock clock;
    TimeInfoProbe probe;
    probe.setTimeInfoProvider(&clock);
    clock.setAudioBlockSize(BLOCK);
    clock.initialize();
    clock.setRealParameterValue(Clock::P_TEMPO(), 60);
    clock.setRealParameterValue(Clock::P_LOOP_END(), 0.01); // a block is 0.046 bars at tempo 60
    MultiChannelAudioBuffer none;
    MultiChannelEventBuffer noEvents;
    const auto blocks = [&](int count) {
        for (int i = 0; i < count; ++i)
            clock.process(none, none, noEvents, noEvents);
    };
    blocks(4);
    ASSERT_FALSE(probe.events().empty());
    const long long before = alloccount::heapAllocations();
    blocks(1000);
    EXPECT_EQ(alloccount::heapAllocations() - before, 0);
    EXPECT_FALSE(probe.events().empty());
}
