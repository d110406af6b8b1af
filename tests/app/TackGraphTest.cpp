// The offline renderer, stepped tick by tick: block and notification counts, file sizes, restarts, and
// the exact value of every mixed sample.
#include "app/TackGraph.h"
#include "app/QtRenderTimer.h"
#include "app/SteppedRenderTimer.h"
#include "app/TackPianoRenderer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

using app::NoteRecord;
using app::NoteSequence;
using app::SteppedRenderTimer;
using app::TackGraph;

namespace {

// A sound of `frames` frames given by a formula, decoded front to back like a platform decoder.
class FormulaSound final : public engine::IPlatformSound {
public:
    FormulaSound(std::size_t frames, float (*left)(std::size_t), float (*right)(std::size_t))
        : _frames(frames), _left(left), _right(right) {}
    std::size_t decodeFrames(std::size_t maxFrames, std::vector<float>& out) override {
        const std::size_t n = std::min(maxFrames, _frames - _next);
        for (std::size_t i = 0; i < n; ++i, ++_next) {
            out.push_back(_left(_next));
            out.push_back(_right(_next));
        }
        return n;
    }

private:
    std::size_t _frames, _next = 0;
    float (*_left)(std::size_t);
    float (*_right)(std::size_t);
};

float wobble(std::size_t i) {
    return float(0.6 * std::sin(double(i) * 0.01));
}
float slope(std::size_t i) {
    return float(double(i % 5000) / 5000.0 - 0.5);
}
float loud(std::size_t) {
    return 0.9f;
}
float loudNegative(std::size_t) {
    return -0.9f;
}

struct Progress {
    double done, total;
    bool operator==(const Progress&) const = default;
};

// A renderer over sounds 0 (wobble/slope, 30000 frames), 1 (slope/wobble, 70000 frames), 2 (0.9 both
// sides) and 3 (-0.9 both sides), stepped by hand.
struct Rig {
    Rig()
        : a(30000, wobble, slope), b(70000, slope, wobble), c(20000, loud, loud),
          d(20000, loudNegative, loudNegative), graph({{0, &a}, {1, &b}, {2, &c}, {3, &d}}, makeTimer()) {
        graph.addProgressListener([this](double done, double total) { progress.push_back({done, total}); });
    }
    std::unique_ptr<SteppedRenderTimer> makeTimer() {
        auto t = std::make_unique<SteppedRenderTimer>();
        timer = t.get();
        return t;
    }
    const std::vector<std::uint8_t>& render(const NoteSequence& notes) {
        graph.renderToWaveFile(notes);
        timer->runUntilStopped();
        return *graph.getWaveFile();
    }
    static std::int16_t sample(const std::vector<std::uint8_t>& wav, std::size_t frame, int channel) {
        const std::size_t at = 44 + 4 * frame + 2 * std::size_t(channel);
        return std::int16_t(wav[at] | wav[at + 1] << 8);
    }
    FormulaSound a, b, c, d;
    SteppedRenderTimer* timer = nullptr;
    TackGraph graph;
    std::vector<Progress> progress;
};

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

// What the file must hold at a frame: the sum of every sounding note's sample times its volume (in the
// order the synthesizer adds them, newest first), clipped to -1..1, times 32767, truncated.
std::int16_t expectedSample(double sum) {
    return std::int16_t(std::clamp(sum, -1.0, 1.0) * 32767);
}

} // namespace

TEST(TackGraphTest, OneNoteRendersSixteenBlocksAndSeventeenNotifications) {
    Rig rig;
    EXPECT_EQ(rig.graph.getWaveFile(), nullptr);
    rig.graph.renderToWaveFile({{0, 0, 1}});
    EXPECT_TRUE(rig.timer->isActive());
    EXPECT_EQ(rig.timer->period(), std::chrono::milliseconds(17));
    EXPECT_EQ(rig.timer->runUntilStopped(), 17u);

    ASSERT_EQ(rig.progress.size(), 17u);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(rig.progress[i], (Progress{8192.0 * double(i + 1), 132300})) << i;
    EXPECT_EQ(rig.progress.back(), (Progress{132300, 132300}));

    std::vector<std::uint8_t>* wav = rig.graph.getWaveFile();
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(wav->size(), 524332u);
    EXPECT_EQ(le32(*wav, 4), 524324u);
    EXPECT_EQ(le32(*wav, 40), 524288u);
    EXPECT_EQ(rig.graph.getWaveFile(), wav); // the very same bytes on every call
    EXPECT_FALSE(rig.timer->tick());
    EXPECT_FALSE(rig.graph.clock.getBoolParameterValue(engine::Clock::P_PLAYING()));
}

TEST(TackGraphTest, TheLastNoteDecidesTheLength) {
    Rig rig;
    const auto& wav = rig.render({{0, 0, 1}, {2500, 1, 0.5}, {10000, 2, 0.2}});
    EXPECT_EQ(rig.progress.size(), 70u);
    EXPECT_EQ(rig.progress.back(), (Progress{573300, 573300}));
    EXPECT_EQ(rig.progress[68], (Progress{565248, 573300}));
    EXPECT_EQ(wav.size(), 44u + 565248u * 4);
}

TEST(TackGraphTest, MixesEverySampleExactly) {
    Rig rig;
    // Note 1 at 0 ms; note 2 at 1000 ms; two notes of sound 2 at 1500 ms that clip, and one of sound 3 at
    // 2000 ms that clips the other way. The later ones land one frame before offsetMs x 44.1: the block
    // starts, summed in bars, fall a hair short of the exact values.
    const auto& wav = rig.render({{0, 0, 1}, {1000, 1, 0.5}, {1500, 2, 1}, {1500, 2, 0.5}, {2000, 3, 1}});
    const std::size_t second = 44099, third = 66149, fourth = 88199;
    for (std::size_t f = 0; f < 200000 && f < (wav.size() - 44) / 4; ++f) {
        double left = 0, right = 0;
        // Newest first: later notes were started later and sit at the head of the active voices.
        if (f >= fourth && f < fourth + 20000)
            left += double(loudNegative(f - fourth)), right += double(loudNegative(f - fourth));
        if (f >= third && f < third + 20000) {
            left += double(loud(f - third)) * 0.5, right += double(loud(f - third)) * 0.5;
            left += double(loud(f - third)), right += double(loud(f - third));
        }
        if (f >= second && f < second + 70000)
            left += double(slope(f - second)) * 0.5, right += double(wobble(f - second)) * 0.5;
        if (f < 30000)
            left += double(wobble(f)), right += double(slope(f));
        ASSERT_EQ(Rig::sample(wav, f, 0), expectedSample(left)) << "frame " << f;
        ASSERT_EQ(Rig::sample(wav, f, 1), expectedSample(right)) << "frame " << f;
    }
    EXPECT_EQ(Rig::sample(wav, third + 10, 0), 32767);
    EXPECT_EQ(Rig::sample(wav, second - 1, 0), 0);
    EXPECT_EQ(Rig::sample(wav, second, 0), -8191);
}

TEST(TackGraphTest, NeverWritesMinus32768) {
    Rig rig;
    const auto& wav = rig.render({{0, 3, 1}, {0, 3, 1}});
    EXPECT_EQ(Rig::sample(wav, 0, 0), -32767);
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2)
        ASSERT_NE(std::int16_t(wav[i] | wav[i + 1] << 8), -32768);
}

TEST(TackGraphTest, TwoNotesAtOneOffsetBothSoundFromTheSameFrame) {
    Rig rig;
    const auto& wav = rig.render({{0, 0, 0.2}, {500, 1, 0.5}, {500, 0, 1}});
    const std::size_t at = 22050;
    EXPECT_EQ(Rig::sample(wav, at - 1, 0), expectedSample(double(wobble(at - 1)) * 0.2));
    EXPECT_EQ(Rig::sample(wav, at, 0),
              expectedSample(double(wobble(0)) + double(slope(0)) * 0.5 + double(wobble(at)) * 0.2));
    EXPECT_EQ(Rig::sample(wav, at + 7, 1),
              expectedSample(double(slope(7)) + double(wobble(7)) * 0.5 + double(slope(at + 7)) * 0.2));
}

TEST(TackGraphTest, ARestartAbandonsTheRunningRenderAndStartsFromSilence) {
    Rig fresh;
    const NoteSequence second = {{0, 0, 1}, {300, 2, 0.5}};
    const std::vector<std::uint8_t> expected = fresh.render(second);

    Rig rig;
    rig.graph.renderToWaveFile({{0, 1, 1}, {5000, 0, 1}});
    for (int i = 0; i < 3; ++i)
        rig.timer->tick(); // sound 1 is sounding now
    ASSERT_EQ(rig.graph.synth.getNumberOfActiveVoices(), 1u);
    rig.progress.clear();
    rig.graph.renderToWaveFile(second);
    EXPECT_EQ(rig.graph.getWaveFile(), nullptr);
    rig.timer->tick();
    EXPECT_EQ(rig.progress, (std::vector<Progress>{{8192, 132300 + 300 * 44.1}}));
    rig.timer->runUntilStopped();
    EXPECT_EQ(rig.progress.back().done, rig.progress.back().total);
    EXPECT_EQ(rig.progress.size(), 18u);
    ASSERT_NE(rig.graph.getWaveFile(), nullptr);
    // Nothing of the abandoned render is heard: the file is the one a fresh renderer makes.
    EXPECT_EQ(*rig.graph.getWaveFile(), expected);

    // Rendering again, finished or not, gives the same file again.
    EXPECT_EQ(rig.render(second), expected);
}

TEST(TackGraphTest, ARecordingThatStartsLateAfterAnAbandonedOneStillPlaysItsFirstNote) {
    Rig rig;
    rig.graph.renderToWaveFile({{0, 0, 1}});
    rig.graph.renderToWaveFile({{400, 1, 1}}); // before any block: the clock never moved
    rig.timer->runUntilStopped();
    EXPECT_EQ(Rig::sample(*rig.graph.getWaveFile(), 400 * 44.1 + 5, 0), expectedSample(double(slope(5))));
}

TEST(TackGraphTest, RefusesAPerformanceItCannotRenderAndKeepsTheRunningOne) {
    Rig rig;
    rig.graph.renderToWaveFile({{0, 0, 1}});
    rig.timer->tick();
    EXPECT_THROW(rig.graph.renderToWaveFile({}), std::invalid_argument);
    EXPECT_THROW(rig.graph.renderToWaveFile({{100, 0, 1}, {50, 0, 1}}), std::invalid_argument);
    // Past 4 GiB the file's 32-bit sizes would wrap: about 6.76 hours is the most a file can hold.
    EXPECT_THROW(rig.graph.renderToWaveFile({{0, 0, 1}, {6.8 * 3600 * 1000, 0, 1}}), std::invalid_argument);
    rig.timer->runUntilStopped();
    EXPECT_EQ(rig.progress.size(), 17u);
    EXPECT_EQ(rig.graph.getWaveFile()->size(), 524332u);
}

TEST(TackGraphTest, AListenerMayLeaveWhileBeingTold) {
    Rig rig;
    int calls = 0, id = 0;
    id = rig.graph.addProgressListener([&](double, double) {
        ++calls;
        rig.graph.removeProgressListener(id);
    });
    rig.render({{0, 0, 1}});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rig.progress.size(), 17u);
}

TEST(TackPianoRendererTest, ForwardsProgressAndBytesUnchanged) {
    FormulaSound sound(30000, wobble, slope);
    auto timer = std::make_unique<SteppedRenderTimer>();
    SteppedRenderTimer& ticks = *timer;
    app::TackPianoRenderer renderer({{7, &sound}}, std::move(timer));
    std::vector<Progress> seen;
    renderer.addProgressListener([&](double done, double total) { seen.push_back({done, total}); });
    renderer.renderToWav({{0, 7, 1}});
    EXPECT_TRUE(renderer.isRendering());
    EXPECT_EQ(renderer.getWaveFile(), nullptr);
    ticks.runUntilStopped();
    EXPECT_EQ(seen.size(), 17u);
    EXPECT_EQ(seen.back(), (Progress{132300, 132300}));
    ASSERT_NE(renderer.getWaveFile(), nullptr);
    EXPECT_EQ(renderer.getWaveFile(), renderer.tackGraph.getWaveFile());
    EXPECT_EQ(Rig::sample(*renderer.getWaveFile(), 100, 1), expectedSample(double(slope(100))));
}

TEST(QtRenderTimerTest, TicksFromTheEventLoopUntilStopped) {
    app::QtRenderTimer timer;
    int ticks = 0;
    timer.setTickHandler([&] {
        if (++ticks == 3)
            timer.stop();
    });
    timer.start(std::chrono::milliseconds(1));
    EXPECT_TRUE(timer.isActive());
    QElapsedTimer waited;
    waited.start();
    while (timer.isActive() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer.isActive());
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace {

// A sink that keeps the streamed bytes and can be made to fail after a number of appends.
struct KeepingSink : engine::WaveSink {
    std::vector<std::uint8_t> bytes;
    int appendsLeft = 1 << 30;
    void append(const std::uint8_t* data, std::size_t count) override {
        if (appendsLeft-- == 0)
            throw std::runtime_error("disk full");
        bytes.insert(bytes.end(), data, data + count);
    }
    void overwrite(std::size_t offset, const std::uint8_t* data, std::size_t count) override {
        std::copy(data, data + count, bytes.begin() + std::ptrdiff_t(offset));
    }
};

} // namespace

TEST(TackGraphTest, AStreamedRenderWritesTheBytesOfTheRenderInMemory) {
    const NoteSequence notes = {{0, 0, 1}, {1000, 1, 0.5}, {1500, 2, 1}, {1500, 2, 0.5}, {2000, 3, 1}};
    Rig memory;
    const std::vector<std::uint8_t> expected = memory.render(notes);

    Rig rig;
    KeepingSink sink;
    rig.graph.setWaveSink(&sink);
    rig.graph.renderToWaveFile(notes);
    rig.timer->runUntilStopped();
    EXPECT_EQ(sink.bytes, expected);
    EXPECT_EQ(TackGraph::waveFileSizeOf(notes), expected.size());
    EXPECT_EQ(TackGraph::waveFileSizeOf({{0, 0, 1}}), 524332u);
    EXPECT_EQ(TackGraph::waveFileSizeOf({{0, 0, 1}, {10000, 1, 1}}), 44u + 565248u * 4);
    EXPECT_EQ(rig.graph.getWaveFile(), nullptr);
    EXPECT_EQ(rig.progress, memory.progress);

    // A sink that fails ends the render there: the failure reaches the ticker, nothing completes.
    KeepingSink failing;
    failing.appendsLeft = 3; // the header and two blocks
    rig.graph.setWaveSink(&failing);
    rig.progress.clear();
    rig.graph.renderToWaveFile(notes);
    EXPECT_TRUE(rig.timer->tick());
    EXPECT_TRUE(rig.timer->tick());
    EXPECT_THROW(rig.timer->tick(), std::runtime_error);
    EXPECT_FALSE(rig.graph.isRendering());
    EXPECT_FALSE(rig.graph.clock.getBoolParameterValue(engine::Clock::P_PLAYING()));
    EXPECT_EQ(rig.progress.size(), 2u);
    EXPECT_EQ(failing.bytes.size(), 44u + 2 * 32768);
}
