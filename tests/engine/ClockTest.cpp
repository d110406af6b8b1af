#include "musicprocessor/processors/Clock.h"

#include "musicprocessor/MusicEventTypes.h"
#include "musicprocessor/utils/WallClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

using namespace engine;

namespace {

// A consumer that lets the test read the clock's record.
class Probe : public MusicProcessor {
public:
    Probe() { consumesTimeInfo(); }
    TimeInfo& info() { return *getTimeInfo(); }
};

struct Rig {
    Rig() {
        clock.setAudioBlockSize(8192);
        clock.initialize();
        probe.setTimeInfoProvider(&clock);
        clock.setBoolParameterValue(Clock::P_LOOPING(), false);
        clock.setRealParameterValue(Clock::P_TEMPO(), 60);
    }
    TimeInfo& block() {
        clock.process(none, none, noEvents, noEvents);
        return probe.info();
    }
    double position() const { return clock.getRealParameterValue(Clock::P_POSITION()); }
    std::vector<std::pair<double, double>> changes() {
        std::vector<std::pair<double, double>> list;
        for (const MusicEvent* e = probe.info().events.getHead(); e; e = e->next) {
            EXPECT_EQ(e->type, MusicEventTypes::POSITION_CHANGE);
            list.emplace_back(e->time, e->number0);
        }
        return list;
    }
    Clock clock;
    Probe probe;
    MultiChannelAudioBuffer none;
    MultiChannelEventBuffer noEvents;
};

constexpr double D = 8192.0 / 176400.0;

} // namespace

TEST(ClockTest, IdentityAndParameters) {
    Clock clock;
    EXPECT_EQ(clock.getID(), "Clock 1.0a");
    EXPECT_EQ(clock.getVendor(), "Vexilo");
    EXPECT_TRUE(clock.isTimeInfoProvider());
    const char* ids[] = {"/loop/start/", "/loop/end/", "/loop/", "/tempo/", "/transport/", "/position/",
                         "/numerator/", "/denominator/", "/numerator/reference/", "/denominator/reference/"};
    ASSERT_EQ(clock.getNumberOfParameters(), 10u);
    for (std::uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(clock.getParameterByIndex(i).getProperties().getID(), ids[i]);
    EXPECT_EQ(clock.getRealParameterValue(Clock::P_TEMPO()), 100);
    EXPECT_TRUE(clock.getBoolParameterValue(Clock::P_LOOPING()));
    EXPECT_EQ(clock.getRealParameterValue(Clock::P_LOOP_END()), 1);
    EXPECT_FALSE(clock.setRealParameterValue(Clock::P_TEMPO(), 40));
    EXPECT_FALSE(clock.setRealParameterValue(Clock::P_TEMPO(), 250));
    EXPECT_EQ(clock.getRealParameterValue(Clock::P_TEMPO()), 100);
}

TEST(ClockTest, AdvancesOneBlockAtATimeAndAnnouncesEachBlocksStart) {
    Rig rig;
    TimeInfo& first = rig.block();
    EXPECT_EQ(first.transport, TimeInfo::TRANSPORT_PLAYING);
    EXPECT_EQ(first.barPosition, 0);
    EXPECT_EQ(first.secondsPerBar, 4);
    EXPECT_EQ(first.bpm, 60);
    EXPECT_TRUE(rig.changes().empty());
    EXPECT_EQ(rig.position(), D);

    rig.block();
    EXPECT_EQ(rig.changes(), (std::vector<std::pair<double, double>>{{0, D}}));
    for (int i = 2; i < 10; ++i)
        rig.block();
    double expected = 0; // summed block by block, as the clock does
    for (int i = 0; i < 10; ++i)
        expected += D;
    EXPECT_EQ(rig.position(), expected);
}

TEST(ClockTest, StoppedTransportHoldsThePositionButAnnouncesJumps) {
    Rig rig;
    rig.clock.setBoolParameterValue(Clock::P_PLAYING(), false);
    EXPECT_EQ(rig.block().transport, TimeInfo::TRANSPORT_STOPPED);
    rig.block();
    EXPECT_EQ(rig.position(), 0);
    EXPECT_TRUE(rig.changes().empty());
    rig.clock.setRealParameterValue(Clock::P_POSITION(), 2.5);
    rig.block();
    EXPECT_EQ(rig.changes(), (std::vector<std::pair<double, double>>{{0, 2.5}}));
    EXPECT_EQ(rig.position(), 2.5);
}

TEST(ClockTest, LoopsBackInsideTheBlockThatReachesTheLoopEnd) {
    Rig rig;
    rig.clock.setBoolParameterValue(Clock::P_LOOPING(), true);
    rig.clock.setRealParameterValue(Clock::P_POSITION(), 0.98);
    rig.block();
    const auto changes = rig.changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], std::make_pair(0.0, 0.98));
    EXPECT_NEAR(changes[1].first, 3528, 1e-6);
    EXPECT_EQ(changes[1].second, 0);
    EXPECT_NEAR(rig.position(), 0.98 + D - 1, 1e-12);
}

TEST(ClockTest, ABlockStartingPastTheLoopEndWrapsBeforeItsFirstFrame) {
    Rig rig;
    rig.clock.setBoolParameterValue(Clock::P_LOOPING(), true);
    rig.clock.setRealParameterValue(Clock::P_POSITION(), 1.5);
    rig.block();
    // The wrap replaces the change to 1.5: it lies before the block (its time is negative) and carries the
    // loop start; the position goes on from where the wrap puts the block's first frame.
    EXPECT_EQ(rig.changes(), (std::vector<std::pair<double, double>>{{(1 - 1.5) * 176400, 0}}));
    EXPECT_NEAR(rig.position(), 0.5 + D, 1e-12);
    rig.block();
    EXPECT_EQ(rig.changes().size(), 1u);
    EXPECT_EQ(rig.changes()[0].first, 0);
}

TEST(ClockTest, BarLengthFollowsSignatureReferenceAndTempo) {
    Rig rig;
    rig.clock.setIntegerParameterValue(Clock::P_NUMERATOR(), 6);
    rig.clock.setIntegerParameterValue(Clock::P_DENOMINATOR(), 8);
    EXPECT_EQ(rig.block().secondsPerBar, 3);
    rig.clock.setIntegerParameterValue(Clock::P_NUMERATOR(), 3);
    rig.clock.setIntegerParameterValue(Clock::P_DENOMINATOR(), 4);
    rig.clock.setIntegerParameterValue(Clock::P_DENOMINATOR_REFERENCE(), 8);
    rig.clock.setRealParameterValue(Clock::P_TEMPO(), 120);
    EXPECT_EQ(rig.block().secondsPerBar, 3);
    EXPECT_EQ(rig.probe.info().numerator, 3u);
    EXPECT_EQ(rig.probe.info().denominatorReference, 8u);
}

TEST(ClockTest, WallClockReadsZeroFirstThenTheTimeSinceThen) {
    // In a fresh process, so that this is the program's first reading.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const double first = WallClock::getTime();
            const double later = WallClock::getTime();
            std::exit(first == 0 && later >= 0 && later < 1000 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
