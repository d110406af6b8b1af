/*
 * Plays short note sequences through a clock, a sequencer and a graph and checks in which block
 * and on which frame the notes come out. An event's time is a position in bars going into the
 * sequencer and a frame within the block coming out; the sink adds its own block count. The clock
 * reaches the sequencer through the time info provider pointer, not through a graph connection.
 * Clock settings changed between two calls of blocks() show in the next block, so the order of
 * calls matters.
 */
#include "engine/musicprocessor/processors/Sequencer.h"

#include "engine/musicprocessor/MusicEventTypes.h"
#include "engine/musicprocessor/graph/MusicProcessorGraph.h"
#include "engine/musicprocessor/processors/Clock.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using namespace engine;

namespace {

struct Emitted {
    int block;
    double frame;
    std::int32_t index;
    double velocity;
    std::uint32_t type;
    // Compares exactly, also the two doubles, so an expected frame or velocity must match to the
    // last bit.
    bool operator==(const Emitted&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Emitted& e) {
    return out << "{block " << e.block << ", frame " << e.frame << ", index " << e.index << ", velocity "
               << e.velocity << ", type " << e.type << "}";
}

// Records every event arriving on its event input.
class EventSink : public MusicProcessor {
public:
    EventSink() { setNumberOfEventInputs(1); }
    void process(MultiChannelAudioBuffer&, MultiChannelAudioBuffer&, MultiChannelEventBuffer& in,
                 MultiChannelEventBuffer&) override {
        for (const MusicEvent* e = in.channels[0]->getHead(); e; e = e->next)
            received.push_back({block, e->time, e->int0, e->number0, e->type});
        // Counted after the events are stored, so blocks number from 0, and a block without events
        // counts too.
        ++block;
    }
    std::vector<Emitted> received;
    int block = 0;
};

// clock -> sequencer -> sink at tempo 60 in 4/4 with blocks of 8192 frames (176400 frames a bar).
struct Rig {
    Rig() {
        // With looping off, a position past the loop end stays as set, so a seek to 1.5 can find
        // the note at bar 2. The loop tests turn it on again.
        clock.setBoolParameterValue(Clock::P_LOOPING(), false);
        clock.setRealParameterValue(Clock::P_TEMPO(), 60);
        sequencer.setTimeInfoProvider(&clock);
        graph.addProcessor(clock);
        graph.addProcessor(sequencer);
        graph.addProcessor(sink);
        graph.connect(sequencer.getEventOutputPin(0), sink.getEventInputPin(0));
        graph.initialize();
    }
    // A note's index is its place in the list. The bars must not fall, since pushTail refuses a
    // time before the tail.
    static std::unique_ptr<SortedEventList> notesAt(std::initializer_list<double> bars) {
        auto list = std::make_unique<SortedEventList>();
        std::int32_t index = 0;
        for (double bar : bars)
            list->pushTail(MusicEventTypes::makeNoteOn(bar, std::uint32_t(index++), 0.5, 0));
        return list;
    }
    void blocks(int n) {
        for (int i = 0; i < n; ++i)
            graph.process();
    }
    Clock clock;
    Sequencer sequencer;
    EventSink sink;
    // Declared last so that it is destroyed first, while the processors added to it still exist.
    MusicProcessorGraph graph{8192};
};

constexpr double D = 8192.0 / 176400.0;

} // namespace

TEST(SequencerTest, Identity) {
    Sequencer sequencer;
    EXPECT_EQ(sequencer.getID(), "Sequencer 1.0a");
    EXPECT_EQ(sequencer.getVendor(), "Vexilo");
    EXPECT_TRUE(sequencer.isTimeInfoConsumer());
    EXPECT_EQ(sequencer.getNumberOfEventOutputs(), 1u);
}

TEST(SequencerTest, EmitsEachNoteOnItsFrameAsANoteOn) {
    Rig rig;
    auto list = Rig::notesAt({0, 0.25});
    list->pushTail(MusicEventTypes::makeNoteOff(0.5, 7, 0.2)); // played as a note-on all the same
    rig.sequencer.setEvents(std::move(list));
    // Twelve blocks are 98304 frames, enough to reach bar 0.5 at frame 88200. That is 6280 frames
    // past ten blocks (81920), and it too lands one frame early, at 6279.
    rig.blocks(12);
    // 0.25 bars is frame 44100, but five block advances add up to a hair below 0.25 - 40960/176400, so
    // the note lands one frame early: at 3139 of the sixth block.
    const std::vector<Emitted> expected = {{0, 0, 0, 0.5, MusicEventTypes::NOTE_ON},
                                           {5, 3139, 1, 0.5, MusicEventTypes::NOTE_ON},
                                           {10, 6279, 7, 0.2, MusicEventTypes::NOTE_ON}};
    EXPECT_EQ(rig.sink.received, expected);
}

TEST(SequencerTest, ANoteOnABlockBoundaryBelongsToTheBlockItStarts) {
    Rig rig;
    // A block includes its start but not its end: the note at D lies where block 0 ends and block
    // 1 starts, and must come once, at frame 0 of block 1.
    rig.sequencer.setEvents(Rig::notesAt({D, D + D}));
    rig.blocks(3);
    ASSERT_EQ(rig.sink.received.size(), 2u);
    EXPECT_EQ(rig.sink.received[0].block, 1);
    EXPECT_EQ(rig.sink.received[0].frame, 0);
    EXPECT_EQ(rig.sink.received[1].block, 2);
    EXPECT_EQ(rig.sink.received[1].frame, 0);
}

TEST(SequencerTest, AnEmptySequenceOrAMissingProviderEmitsNothing) {
    Rig rig;
    rig.blocks(3);
    rig.sequencer.setEvents(Rig::notesAt({0, 0.01}));
    rig.sequencer.setTimeInfoProvider(nullptr);
    rig.blocks(3);
    EXPECT_TRUE(rig.sink.received.empty());
}

TEST(SequencerTest, ALoopWrapInsideABlockPlaysBothSidesOfIt) {
    Rig rig;
    rig.clock.setBoolParameterValue(Clock::P_LOOPING(), true);
    rig.clock.setRealParameterValue(Clock::P_POSITION(), 0.98);
    rig.sequencer.setEvents(Rig::notesAt({0.01, 0.99}));
    // From 0.98 the loop end is 0.02 bars or 3528 frames away. The note at 0.99 comes first, at
    // 1764; the one at 0.01 follows 1764 frames after the wrap, at 5292. Index follows the list
    // and not the playing order, hence 1 before 0.
    rig.blocks(1);
    ASSERT_EQ(rig.sink.received.size(), 2u);
    EXPECT_EQ(rig.sink.received[0].index, 1);
    EXPECT_EQ(rig.sink.received[0].frame, 1764);
    EXPECT_EQ(rig.sink.received[1].index, 0);
    EXPECT_EQ(rig.sink.received[1].frame, 3528 + 1764);
}

TEST(SequencerTest, AWrapBeforeTheBlockTakesEffectAtItsFirstFrame) {
    Rig rig;
    rig.clock.setBoolParameterValue(Clock::P_LOOPING(), true);
    rig.clock.setRealParameterValue(Clock::P_POSITION(), 1.5);
    // The block starts half a bar past the loop end of 1: it plays from bar 0.5 of the loop.
    rig.sequencer.setEvents(Rig::notesAt({0.49, 0.52, 1.51}));
    // The block covers about 0.5 to 0.546, so 0.49 lies behind it and 1.51 lies outside the loop.
    // The note at 0.52 is 0.02 bars or 3528 frames in.
    rig.blocks(1);
    ASSERT_EQ(rig.sink.received.size(), 1u);
    EXPECT_EQ(rig.sink.received[0].index, 1);
    EXPECT_NEAR(rig.sink.received[0].frame, 0.02 * 176400, 1);
}

TEST(SequencerTest, StoppedTransportSeeksButEmitsNothing) {
    Rig rig;
    rig.sequencer.setEvents(Rig::notesAt({0, 1, 2}));
    rig.clock.setBoolParameterValue(Clock::P_PLAYING(), false);
    rig.clock.setRealParameterValue(Clock::P_POSITION(), 1.5);
    rig.blocks(2);
    EXPECT_TRUE(rig.sink.received.empty());
    // The seek went past bars 0 and 1 to the first event not behind 1.5.
    EXPECT_EQ(rig.sequencer.getCurrentEvent()->time, 2);
}

TEST(SequencerTest, NewEventsStartFromTheTopOrFromWhereTheOldOnesStood) {
    Rig rig;
    rig.sequencer.setEvents(Rig::notesAt({0}));
    rig.blocks(2);
    EXPECT_EQ(rig.sequencer.getCurrentEvent(), nullptr); // played to its end
    rig.sequencer.setEvents(Rig::notesAt({0, 3}));
    EXPECT_EQ(rig.sequencer.getCurrentEvent()->time, 0);

    Rig middle;
    middle.sequencer.setEvents(Rig::notesAt({0, 0.1, 1}));
    middle.blocks(4); // past 0.1
    EXPECT_EQ(middle.sequencer.getCurrentEvent()->time, 1);
    // The time of the old current event decides, not the clock: at about 0.186 bars, 0.5 is still
    // ahead, yet the new sequence starts at 1, where the old one stood.
    middle.sequencer.setEvents(Rig::notesAt({0.5, 0.9, 1, 2}));
    EXPECT_EQ(middle.sequencer.getCurrentEvent()->time, 1);
}

TEST(SequencerTest, AnEventBehindThePositionHoldsBackTheRestUntilTheNextSeek) {
    Rig rig;
    rig.blocks(10); // to 10 block advances, about 0.464 bars
    rig.clock.setBoolParameterValue(Clock::P_PLAYING(), false);
    rig.blocks(2); // the first stopped block announces the last move; the second is quiet
    // Given while nothing was current, the new sequence starts at its first event, 0.1: behind.
    rig.sequencer.setEvents(Rig::notesAt({0.1, 0.5}));
    rig.clock.setBoolParameterValue(Clock::P_PLAYING(), true);
    rig.blocks(1); // spans 0.464 to 0.511, which holds 0.5; the event at 0.1 holds it back
    EXPECT_TRUE(rig.sink.received.empty());
    rig.clock.setRealParameterValue(Clock::P_POSITION(), 0.45); // a seek frees it
    // Two blocks from 0.45 reach about 0.543, so 0.5 falls in the second. The event at 0.1 is
    // behind the seek and is skipped, not played late.
    rig.blocks(2);
    ASSERT_EQ(rig.sink.received.size(), 1u);
    EXPECT_EQ(rig.sink.received[0].index, 1);
}
