/*
 * Checks a clock that turns audio blocks into musical time, through its own parameters and through
 * the record it passes to a consuming processor. A rig attaches a probe to the clock; its block()
 * runs the clock for one block and hands back the record, and changes() then lists the position
 * changes in it. When process returns, the position parameter has already moved on to where the
 * next block starts, while the record still tells where this block began. The exact numbers
 * expected below rest on the rig's block size and tempo, so changing either there changes them.
 */
#include "engine/musicprocessor/processors/Clock.h"

#include "engine/musicprocessor/MusicEventTypes.h"
#include "engine/musicprocessor/parameters/BoolParameterProperties.h"
#include "engine/musicprocessor/parameters/IntegerParameterProperties.h"
#include "engine/musicprocessor/parameters/RealParameterProperties.h"
#include "engine/musicprocessor/utils/WallClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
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

// The clock keeps its position from one block to the next, so the calls a test makes on one rig
// build on each other; a fresh rig starts at bar 0.
struct Rig {
    Rig() {
        clock.setAudioBlockSize(8192);
        clock.initialize();
        probe.setTimeInfoProvider(&clock);
        // Looping is on by default with the loop end at bar 1. It is turned off here so that
        // positions can run on freely, and the loop tests turn it on again.
        clock.setBoolParameterValue(Clock::P_LOOPING(), false);
        // At 60 beats a minute in 4/4 a beat lasts one second and a bar four.
        clock.setRealParameterValue(Clock::P_TEMPO(), 60);
    }
    // Time moves on by the 8192 frames set in the constructor, although the buffers passed in are
    // default-built. The result is a reference rather than a copy, so read it before running
    // another block.
    TimeInfo& block() {
        clock.process(none, none, noEvents, noEvents);
        return probe.info();
    }
    double position() const { return clock.getRealParameterValue(Clock::P_POSITION()); }
    // Gives pairs of a frame offset within the block and the bar position that takes effect there.
    // The record holds the changes of the latest block alone, so call this before the next block.
    // An event of another type fails the test but is still listed, because the check does not stop
    // the loop.
    std::vector<std::pair<double, double>> changes() {
        std::vector<std::pair<double, double>> list;
        for (const MusicEvent* e = probe.info().events.getHead(); e; e = e->next) {
            EXPECT_EQ(e->type, MusicEventTypes::POSITION_CHANGE);
            list.emplace_back(e->time, e->number0);
        }
        return list;
    }
    // Declared before the probe, so it is destroyed after it and the probe's provider stays valid
    // for as long as the probe exists.
    Clock clock;
    Probe probe;
    MultiChannelAudioBuffer none;
    MultiChannelEventBuffer noEvents;
};

// The part of a bar that one block covers at the rig's settings: four seconds at 44100 frames a
// second make 176400 frames, so 8192 frames are about 0.0464 bar.
constexpr double D = 8192.0 / 176400.0;

} // namespace

TEST(ClockTest, IdentityAndParameters) {
    Clock clock;
    EXPECT_EQ(clock.getID(), "Clock 1.0a");
    EXPECT_EQ(clock.getVendor(), "Vexilo");
    EXPECT_TRUE(clock.isTimeInfoProvider());
    const char* ids[] = {"/loop/start/",
                         "/loop/end/",
                         "/loop/",
                         "/tempo/",
                         "/transport/",
                         "/position/",
                         "/numerator/",
                         "/denominator/",
                         "/numerator/reference/",
                         "/denominator/reference/"};
    ASSERT_EQ(clock.getNumberOfParameters(), 10u);
    // The index order is part of what is checked; the table in the next test walks the parameters
    // in the same order.
    for (std::uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(clock.getParameterByIndex(i).getProperties().getID(), ids[i]);
    EXPECT_EQ(clock.getRealParameterValue(Clock::P_TEMPO()), 100);
    EXPECT_TRUE(clock.getBoolParameterValue(Clock::P_LOOPING()));
    EXPECT_EQ(clock.getRealParameterValue(Clock::P_LOOP_END()), 1);
    // Both values lie outside the tempo's range of 50 to 200. The setter reports false and leaves
    // 100 in place instead of moving to the nearest bound.
    EXPECT_FALSE(clock.setRealParameterValue(Clock::P_TEMPO(), 40));
    EXPECT_FALSE(clock.setRealParameterValue(Clock::P_TEMPO(), 250));
    EXPECT_EQ(clock.getRealParameterValue(Clock::P_TEMPO()), 100);
}

// Every record of the clock as saved forms and hosts see it: kind, name, range, start value, unit, texts,
// direction and save flag, and the descriptive fields left at their defaults.
TEST(ClockTest, ParameterRecordsFollowTheClocksTable) {
    constexpr double LARGEST = std::numeric_limits<double>::max();
    // One row shape serves all three kinds of parameter: integers are held as doubles, which
    // represent them exactly, and a flag's value is held as 0 or 1.
    struct Row {
        const char* id;
        const char* name;
        const char* type;
        double minimum, maximum, value;
        const char* unit;
        const char* onText;
        const char* offText;
        std::int32_t ioDirection;
        bool save;
    };
    const Row rows[] = {
        {"/loop/start/", "Loop start", "Real", 0, LARGEST, 0, "bars", "", "", 0, true},
        {"/loop/end/", "Loop end", "Real", 0, LARGEST, 1, "bars", "", "", 0, true},
        {"/loop/", "Loop", "Bool", 0, 1, 1, "", "on", "off", 0, true},
        {"/tempo/", "Tempo", "Real", 50, 200, 100, "bpm", "", "", 0, true},
        {"/transport/", "Transport", "Bool", 0, 1, 1, "", "play", "pauze", 0, false},
        {"/position/", "Position", "Real", 0, LARGEST, 0, "bars", "", "", 3, true},
        {"/numerator/", "Numerator", "Integer", 1, 32, 4, "", "", "", 0, true},
        {"/denominator/", "Denominator", "Integer", 1, 32, 4, "", "", "", 0, true},
        {"/numerator/reference/", "Numerator reference", "Integer", 1, 32, 1, "", "", "", 0, true},
        {"/denominator/reference/", "Denominator reference", "Integer", 1, 32, 4, "", "", "", 0, true},
    };
    Clock clock;
    // Stops the test on a wrong count, so that the loop never asks for an index the clock lacks.
    ASSERT_EQ(clock.getNumberOfParameters(), std::size(rows));
    for (std::uint32_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.id);
        Parameter& parameter = clock.getParameterByIndex(i);
        const ParameterProperties& record = parameter.getProperties();
        EXPECT_EQ(record.getID(), row.id);
        EXPECT_EQ(record.getName(), row.name);
        EXPECT_EQ(record.getType(), row.type);
        EXPECT_EQ(record.getUnit(), row.unit);
        EXPECT_EQ(record.getIODirection(), row.ioDirection);
        EXPECT_EQ(record.getSave(), row.save);
        EXPECT_EQ(record.getShortName(), "");
        EXPECT_EQ(record.getDescription(), "");
        EXPECT_EQ(record.getShortDescription(), "");
        EXPECT_FALSE(record.getRealTimeFlag());
        EXPECT_FALSE(record.getSmoothingFlag());
        EXPECT_FALSE(record.getRandomizationFlag());
        EXPECT_TRUE(record.getNormalizationFlag());
        // The record's dynamic type picks the checks. The two pointer casts give null on a
        // mismatch and fall through, while the reference cast in the last branch throws, and so
        // fails the test, if the record is none of the three kinds.
        if (const auto* real = dynamic_cast<const RealParameterProperties*>(&record)) {
            EXPECT_EQ(real->getMinimumValue(), row.minimum);
            EXPECT_EQ(real->getMaximumValue(), row.maximum);
            EXPECT_EQ(real->getDefaultValue(), row.value);
            EXPECT_EQ(real->getInitialValue(), row.value);
            EXPECT_EQ(real->getNormalizer().getType(), "LinearParameterNormalizer");
            EXPECT_EQ(clock.getRealParameterValue(row.id), row.value);
        } else if (const auto* integer = dynamic_cast<const IntegerParameterProperties*>(&record)) {
            EXPECT_EQ(integer->getMinimumValue(), row.minimum);
            EXPECT_EQ(integer->getMaximumValue(), row.maximum);
            EXPECT_EQ(integer->getDefaultValue(), row.value);
            EXPECT_EQ(integer->getInitialValue(), row.value);
            EXPECT_EQ(integer->getNormalizer().getType(), "LinearParameterNormalizer");
            EXPECT_EQ(clock.getIntegerParameterValue(row.id), row.value);
        } else {
            const auto& flag = dynamic_cast<const BoolParameterProperties&>(record);
            EXPECT_EQ(flag.getDefaultValue(), row.value == 1);
            EXPECT_EQ(flag.getInitialValue(), row.value == 1);
            EXPECT_EQ(flag.getTrueRepresentation(), row.onText);
            EXPECT_EQ(flag.getFalseRepresentation(), row.offText);
            EXPECT_EQ(flag.getNormalizer().getType(), "LinearParameterNormalizer");
            // Both flags start as true, so the text for true is the one expected: "on" for the
            // loop and "play" for the transport.
            EXPECT_EQ(parameter.getValueAsString(), row.onText);
        }
    }
}

TEST(ClockTest, AdvancesOneBlockAtATimeAndAnnouncesEachBlocksStart) {
    Rig rig;
    TimeInfo& first = rig.block();
    EXPECT_EQ(first.transport, TimeInfo::TRANSPORT_PLAYING);
    EXPECT_EQ(first.barPosition, 0);
    EXPECT_EQ(first.secondsPerBar, 4);
    EXPECT_EQ(first.bpm, 60);
    // The block starts at bar 0, where a fresh clock already stands, so there is no change to
    // announce.
    EXPECT_TRUE(rig.changes().empty());
    EXPECT_EQ(rig.position(), D);

    rig.block();
    EXPECT_EQ(rig.changes(), (std::vector<std::pair<double, double>>{{0, D}}));
    for (int i = 2; i < 10; ++i)
        rig.block();
    // Ten additions can round differently from one multiplication by ten, and the comparison below
    // is exact.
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
    // The jump is announced at frame 0 even though the transport is stopped, and the position then
    // stays where it was put.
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
    // The loop end is 0.02 bar away from 0.98, which is 0.02 * 176400 = 3528 frames and so inside
    // the block. The other 4664 frames run from the loop start and leave the position at about
    // 0.0264.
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
    // The loop is one bar long, so the wrap takes 1.5 back to 0.5 for the first frame, and the
    // block adds D to that.
    EXPECT_NEAR(rig.position(), 0.5 + D, 1e-12);
    rig.block();
    EXPECT_EQ(rig.changes().size(), 1u);
    EXPECT_EQ(rig.changes()[0].first, 0);
}

TEST(ClockTest, BarLengthFollowsSignatureReferenceAndTempo) {
    Rig rig;
    // Six eighths hold three quarter-note beats, the default reference, and at 60 a minute they
    // last three seconds.
    rig.clock.setIntegerParameterValue(Clock::P_NUMERATOR(), 6);
    rig.clock.setIntegerParameterValue(Clock::P_DENOMINATOR(), 8);
    EXPECT_EQ(rig.block().secondsPerBar, 3);
    rig.clock.setIntegerParameterValue(Clock::P_NUMERATOR(), 3);
    rig.clock.setIntegerParameterValue(Clock::P_DENOMINATOR(), 4);
    // With an eighth note as the beat, three quarters hold six beats; at 120 a minute each lasts
    // half a second, which gives three seconds again.
    rig.clock.setIntegerParameterValue(Clock::P_DENOMINATOR_REFERENCE(), 8);
    rig.clock.setRealParameterValue(Clock::P_TEMPO(), 120);
    EXPECT_EQ(rig.block().secondsPerBar, 3);
    EXPECT_EQ(rig.probe.info().numerator, 3u);
    EXPECT_EQ(rig.probe.info().denominatorReference, 8u);
}

TEST(ClockTest, WallClockReadsZeroFirstThenTheTimeSinceThen) {
    // In a fresh process, so that this is the program's first reading.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test program anew for this statement, so readings taken by
    // other tests cannot have started the clock. The child can report only through its exit code:
    // 0 if both readings are as expected, 1 otherwise.
    EXPECT_EXIT(
        {
            const double first = WallClock::getTime();
            const double later = WallClock::getTime();
            std::exit(first == 0 && later >= 0 && later < 1000 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
