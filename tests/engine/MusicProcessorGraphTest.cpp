/*
 * Wires small processor graphs and checks what reaches a sink's input buffers after a block, which
 * processors ran and how many pooled channels and lists were taken. Node writes known values, so a
 * buffer's content tells which producers fed it. The order of use is to build processors with
 * their pins, then addProcessor, connect, initialize and process, and last to read the buffers.
 * Refused calls are matched by their message through failureOf, with checks of pins and counts to
 * show that nothing was left half wired.
 */
#include "engine/musicprocessor/graph/MusicProcessorGraph.h"
#include "engine/musicprocessor/graph/NoteRenderChain.h"

#include "tests/engine/EngineTestHelpers.h"

#include "engine/musicprocessor/MusicEventTypes.h"
#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/processors/Clock.h"
#include "engine/musicprocessor/processors/Sequencer.h"
#include "engine/musicprocessor/processors/SimpleSynth.h"
#include "engine/musicprocessor/processors/StereoOutputMusicProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

using enginetest::failureOf;

// A processor with the pins asked for that adds `level` to frame 0 of each present audio output and
// appends one note-on at frame `noteFrame` to each present event output.
class Node : public MusicProcessor {
public:
    // Pins are made here, before addProcessor, because the graph takes its slots from the pins
    // present at that moment. Event counts default to 0 so audio tests can name two numbers.
    Node(std::uint32_t audioIn, std::uint32_t audioOut, std::uint32_t eventIn = 0,
         std::uint32_t eventOut = 0) {
        setNumberOfAudioInputs(audioIn);
        setNumberOfAudioOutputs(audioOut);
        setNumberOfEventInputs(eventIn);
        setNumberOfEventOutputs(eventOut);
    }
    // Adds instead of assigning, so shared and stale buffers both show: two producers at 0.25
    // leave 0.5, and a buffer not cleared between blocks would keep growing. The inputs are
    // ignored, so a node passes nothing on from its own producers.
    void process(MultiChannelAudioBuffer&, MultiChannelAudioBuffer& audioOut, MultiChannelEventBuffer&,
                 MultiChannelEventBuffer& eventOut) override {
        for (AudioChannel* channel : audioOut.channels)
            if (channel)
                (*channel)[0].value += level;
        for (SortedEventList* list : eventOut.channels)
            if (list) {
                // The first argument is the event time, which is what the tests read back. With 40
                // already in the list, a note at 3 fails the tail test and goes through push,
                // giving 3, 40.
                auto note = MusicEventTypes::makeNoteOn(noteFrame, 0, 1, 0);
                // Several producers may feed one list: keep it in time order.
                if (list->empty() || list->getTail()->time <= noteFrame)
                    list->pushTail(std::move(note));
                else
                    list->push(std::move(note));
            }
        ++runs;
    }
    // Pins made after the node was added to a graph, which has no slots for them.
    void growPins(std::uint32_t audioIn, std::uint32_t eventIn) {
        // Setting a count replaces the pins of that kind and is refused while they are connected,
        // so call this before wiring.
        setNumberOfAudioInputs(audioIn);
        setNumberOfEventInputs(eventIn);
    }
    // 0.25 and its small sums are exact in binary, which lets the tests compare with EXPECT_EQ.
    double level = 0.25;
    double noteFrame = 0;
    int runs = 0;
};

class Provider : public MusicProcessor {
public:
    Provider() { providesTimeInfo(); }
};

} // namespace

TEST(MusicProcessorGraphTest, AddingAndRemovingProcessors) {
    MusicProcessorGraph graph(64);
    Node a(0, 1), b(1, 0);
    Provider first, second;
    graph.addProcessor(a);
    EXPECT_EQ(failureOf([&] { graph.addProcessor(a); }),
              "Trying to add a processor which is already in the graph");
    graph.addProcessor(first);
    // The limit counts providers now in the graph: taking first out makes room for second.
    EXPECT_EQ(failureOf([&] { graph.addProcessor(second); }),
              "For now we can only have one time provider per graph... :-)");
    graph.removeProcessor(first);
    EXPECT_NO_THROW(graph.addProcessor(second));
    EXPECT_EQ(failureOf([&] { graph.removeProcessor(b); }),
              "Trying to remove a processor which is not in the graph");
    // b has not been added yet. Buffer queries answer null for an unknown processor, while
    // removeProcessor throws.
    EXPECT_EQ(graph.getAudioInputBuffers(b), nullptr);
    EXPECT_EQ(graph.getEventInputBuffers(b), nullptr);

    // Removing a processor disconnects all its pins and leaves every other node as it was.
    Node c(1, 1);
    graph.addProcessor(b);
    graph.addProcessor(c);
    // c sits between a and b, so its removal has to free a pin on both neighbours.
    graph.connect(a.getAudioOutputPin(0), c.getAudioInputPin(0));
    graph.connect(c.getAudioOutputPin(0), b.getAudioInputPin(0));
    graph.removeProcessor(c);
    EXPECT_FALSE(a.getAudioOutputPin(0).isConnected());
    EXPECT_FALSE(b.getAudioInputPin(0).isConnected());
    EXPECT_EQ(graph.getAudioInputBuffers(b)->channels[0], nullptr);
    graph.connect(a.getAudioOutputPin(0), b.getAudioInputPin(0));
    graph.initialize();
    graph.process();
    EXPECT_EQ(graph.getAudioInputBuffers(b)->channels[0]->getFirst()->value, 0.25);
    EXPECT_EQ(c.runs, 0);
}

TEST(MusicProcessorGraphTest, RefusedConnectionsChangeNothing) {
    MusicProcessorGraph graph(64);
    Node a(1, 1, 1, 1), b(2, 1, 1, 1), stranger(1, 1);
    graph.addProcessor(a);
    graph.addProcessor(b);
    // The third argument turns this refusal into a silent no-op; the same pair throws without it.
    EXPECT_NO_THROW(graph.connect(a.getAudioInputPin(0), b.getAudioInputPin(0), true));
    EXPECT_EQ(failureOf([&] { graph.connect(a.getAudioInputPin(0), b.getAudioInputPin(0)); }),
              "Trying to connect different types of pins!");
    EXPECT_EQ(failureOf([&] { graph.connect(a.getAudioOutputPin(0), b.getEventInputPin(0)); }),
              "Trying to connect different types of pins!");
    // The quiet flag does not cover a processor outside the graph, so this throws even with true.
    EXPECT_EQ(failureOf([&] { graph.connect(stranger.getAudioOutputPin(0), b.getAudioInputPin(0), true); }),
              "One of both nodes is null, did you forget to addProcessor?");
    graph.connect(a.getAudioOutputPin(0), b.getAudioInputPin(0));
    // One output feeds one input only; a pair is connected once.
    EXPECT_EQ(failureOf([&] { graph.connect(a.getAudioOutputPin(0), b.getAudioInputPin(1)); }),
              "Trying to connect different types of pins!");
    EXPECT_EQ(failureOf([&] { graph.connect(a.getAudioOutputPin(0), b.getAudioInputPin(0)); }),
              "Trying to connect different types of pins!");
    // These pins exist but run the other way from the wire made above, so there is nothing to
    // undo.
    EXPECT_EQ(failureOf([&] { graph.disconnect(b.getAudioOutputPin(0), a.getAudioInputPin(0)); }),
              "Trying to disconnect unconnected pins!");
    EXPECT_NO_THROW(graph.disconnect(b.getAudioOutputPin(0), a.getAudioInputPin(0), true));
    EXPECT_EQ(graph.getNumberOfAudioChannels(), 1u);
    EXPECT_EQ(graph.getNumberOfEventLists(), 0u);
    EXPECT_FALSE(b.getAudioInputPin(1).isConnected());
}

TEST(MusicProcessorGraphTest, APinAddedAfterItsProcessorIsRefusedAndLeavesNoWire) {
    MusicProcessorGraph graph(64);
    Node source(0, 1, 0, 1), sink(1, 0, 1, 0);
    graph.addProcessor(source);
    graph.addProcessor(sink);
    // The graph has one audio and one event input slot for sink. Growing to 3 makes index 2 a
    // valid pin of the processor, yet one outside the graph's slots.
    sink.growPins(3, 3);
    const std::string message =
        "Trying to connect a pin its processor did not have when it was added to the graph";
    // Throws despite the quiet flag, unlike a mismatch of pin types.
    EXPECT_EQ(failureOf([&] { graph.connect(source.getAudioOutputPin(0), sink.getAudioInputPin(2), true); }),
              message);
    EXPECT_EQ(failureOf([&] { graph.connect(source.getEventOutputPin(0), sink.getEventInputPin(2)); }),
              message);
    EXPECT_EQ(graph.getNumberOfConnections(), 0u);
    EXPECT_EQ(graph.getNumberOfAudioChannels() + graph.getNumberOfEventLists(), 0u);
    EXPECT_FALSE(source.getAudioOutputPin(0).isConnected());
    EXPECT_FALSE(sink.getEventInputPin(2).isConnected());
    // The slots that were there still wire and carry a block; removing the node finds no stale wire.
    graph.connect(source.getAudioOutputPin(0), sink.getAudioInputPin(0));
    graph.connect(source.getEventOutputPin(0), sink.getEventInputPin(0));
    EXPECT_EQ(graph.getNumberOfConnections(), 2u);
    graph.initialize();
    graph.process();
    EXPECT_EQ(graph.getAudioInputBuffers(sink)->channels[0]->getFirst()->value, 0.25);
    EXPECT_EQ(graph.getEventInputBuffers(sink)->channels[0]->getNumNodes(), 1u);
    graph.removeProcessor(sink);
    EXPECT_EQ(graph.getNumberOfConnections(), 0u);
    EXPECT_FALSE(source.getAudioOutputPin(0).isConnected());
}

TEST(MusicProcessorGraphTest, LoopsAreRefusedDirectAndRoundabout) {
    MusicProcessorGraph graph(64);
    Node a(1, 1, 1, 1), b(1, 1, 1, 1), c(1, 1, 1, 1);
    for (Node* n : {&a, &b, &c})
        graph.addProcessor(*n);
    const std::string refused = "Trying to connect pins in a loop: a processor would feed itself!";
    EXPECT_EQ(failureOf([&] { graph.connect(a.getAudioOutputPin(0), a.getAudioInputPin(0)); }), refused);
    graph.connect(a.getAudioOutputPin(0), b.getAudioInputPin(0));
    graph.connect(b.getEventOutputPin(0), c.getEventInputPin(0));
    // a feeds b by audio and b feeds c by events, so this wire would close a ring of three. The
    // search has to follow both kinds of wire.
    EXPECT_EQ(failureOf([&] { graph.connect(c.getAudioOutputPin(0), a.getAudioInputPin(0)); }), refused);
    // The same ring closed by events, with the quiet flag: refused without throwing, and c stays
    // unwired on that pin.
    EXPECT_NO_THROW(graph.connect(c.getEventOutputPin(0), a.getEventInputPin(0), true));
    EXPECT_FALSE(c.getEventOutputPin(0).isConnected());
    EXPECT_EQ(graph.getNumberOfAudioChannels(), 1u);
    EXPECT_EQ(graph.getNumberOfEventLists(), 1u);
    graph.initialize();
    graph.process();
    EXPECT_EQ(a.runs + b.runs + c.runs, 3);
}

TEST(MusicProcessorGraphTest, PinsMayBeGivenInputFirst) {
    MusicProcessorGraph graph(64);
    Node source(0, 1), sink(1, 0);
    graph.addProcessor(source);
    graph.addProcessor(sink);
    // connect takes the pair in either order, and isConnected then finds the wire when asked
    // output first.
    graph.connect(sink.getAudioInputPin(0), source.getAudioOutputPin(0));
    EXPECT_TRUE(graph.isConnected(source.getAudioOutputPin(0), sink.getAudioInputPin(0)));
    graph.initialize();
    graph.process();
    EXPECT_EQ(graph.getAudioInputBuffers(sink)->channels[0]->getFirst()->value, 0.25);
    graph.disconnect(sink.getAudioInputPin(0), source.getAudioOutputPin(0));
    EXPECT_FALSE(source.getAudioOutputPin(0).isConnected());
}

TEST(MusicProcessorGraphTest, OutputsIntoOneInputShareItsChannelAndSum) {
    MusicProcessorGraph graph(64);
    Node a(0, 1), b(0, 1), sink(1, 0);
    for (Node* n : {&a, &b, &sink})
        graph.addProcessor(*n);
    graph.connect(a.getAudioOutputPin(0), sink.getAudioInputPin(0));
    graph.connect(b.getAudioOutputPin(0), sink.getAudioInputPin(0));
    // The second wire joins the channel the first one took, so two producers cost one channel.
    EXPECT_EQ(graph.getNumberOfAudioChannels(), 1u);
    graph.initialize();
    graph.process();
    AudioChannel* channel = graph.getAudioInputBuffers(sink)->channels[0];
    EXPECT_EQ(channel->getFirst()->value, 0.5);
    graph.process(); // zeroed before every block
    // Without the zeroing this would read 1.0.
    EXPECT_EQ(channel->getFirst()->value, 0.5);

    // The channel stays while b still writes to it; the last disconnect is what releases it.
    graph.disconnect(a.getAudioOutputPin(0), sink.getAudioInputPin(0));
    EXPECT_EQ(graph.getAudioInputBuffers(sink)->channels[0], channel);
    graph.disconnect(b.getAudioOutputPin(0), sink.getAudioInputPin(0));
    EXPECT_EQ(graph.getAudioInputBuffers(sink)->channels[0], nullptr);
    // The released channel is the next one handed out; the pool does not grow.
    Node c(0, 1);
    graph.addProcessor(c);
    graph.connect(c.getAudioOutputPin(0), sink.getAudioInputPin(0));
    EXPECT_EQ(graph.getAudioInputBuffers(sink)->channels[0], channel);
    EXPECT_EQ(graph.getNumberOfAudioChannels(), 1u);
}

TEST(MusicProcessorGraphTest, EventsFromSeveralProducersArriveInTimeOrder) {
    MusicProcessorGraph graph(64);
    Node late(0, 0, 0, 1), early(0, 0, 0, 1), sink(0, 0, 1, 0);
    late.noteFrame = 40;
    early.noteFrame = 3;
    // sink is added first, so its producers must be put ahead of it by the wiring and not by the
    // order of adding.
    for (Node* n : {&sink, &late, &early})
        graph.addProcessor(*n);
    graph.connect(late.getEventOutputPin(0), sink.getEventInputPin(0));
    graph.connect(early.getEventOutputPin(0), sink.getEventInputPin(0));
    graph.initialize();
    graph.process();
    const SortedEventList* list = graph.getEventInputBuffers(sink)->channels[0];
    EXPECT_EQ(list->toString(), "3, 40");
    graph.process(); // emptied before every block
    // Two notes again; a list that was not emptied would hold four.
    EXPECT_EQ(list->getNumNodes(), 2u);
}

TEST(MusicProcessorGraphTest, TheRenderersGraphRunsProducersFirst) {
    MusicProcessorGraph graph(8192);
    Clock clock;
    Sequencer sequencer;
    StereoOutputMusicProcessor output;
    SimpleSynth synth({});
    // This call adds, connects and initializes: process follows directly, and a further initialize
    // is refused below.
    wireNoteRenderChain(graph, clock, sequencer, synth, output);
    EXPECT_EQ(synth.getAudioBlockSize(), 8192);
    EXPECT_EQ(clock.getAudioSampleRate(), 44100);
    graph.process();
    // Compared by address, in the order run. After the second block the list must still hold four
    // entries, so it describes the last block and does not grow.
    const std::vector<const MusicProcessor*> order = {&clock, &sequencer, &synth, &output};
    EXPECT_EQ(graph.getLastProcessingOrder(), order);
    graph.process();
    EXPECT_EQ(graph.getLastProcessingOrder(), order);
    EXPECT_EQ(graph.getNumberOfAudioChannels(), 2u);
    EXPECT_EQ(graph.getNumberOfEventLists(), 1u);
    MultiChannelAudioBuffer* out = graph.getAudioInputBuffers(output);
    ASSERT_EQ(out->getNumChannels(), 2u);
    EXPECT_EQ(out->channels[0]->getLength(), 8192u);
    EXPECT_NE(out->channels[0], out->channels[1]);
    EXPECT_EQ(output.getID(), "StereoOutputMusicProcessor 1.0a");

    // Initialized processors cannot be initialized again without uninitializing first.
    EXPECT_EQ(failureOf([&] { graph.initialize(); }), "Setting audio block size after initialization.");
    // The refusal comes from the processors' own block size setter, which initialize calls.
    // uninitialize unlocks them, even after the failed attempt.
    graph.uninitialize();
    EXPECT_NO_THROW(graph.initialize());
}
