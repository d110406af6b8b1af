/*
 * Exercises MusicProcessor directly, without a graph: identity, pins, audio format, time info and
 * parameters. TestProcessor makes the protected setters public and logs which parameters changed;
 * the small builder functions supply parameter records whose initial and default values differ, so
 * a test can tell which of the two is in force. Refused calls are matched by message through
 * expectError, and many are followed by a read showing that the earlier state still stands. Format
 * calls have an order: set rate and block size, initialize, start, process, stop, uninitialize.
 */
#include "engine/musicprocessor/MusicProcessor.h"
#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/parameters/BoolParameter.h"
#include "engine/musicprocessor/parameters/BoolParameterProperties.h"
#include "engine/musicprocessor/parameters/IntegerParameter.h"
#include "engine/musicprocessor/parameters/IntegerParameterProperties.h"
#include "engine/musicprocessor/parameters/RealParameter.h"
#include "engine/musicprocessor/parameters/RealParameterProperties.h"
#include "engine/musicprocessor/parameters/StringParameter.h"
#include "engine/musicprocessor/parameters/StringParameterProperties.h"

#include "tests/engine/EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

using enginetest::expectError;

// Opens the subclass-only setters so a scene can declare a processor inline.
class TestProcessor : public MusicProcessor {
public:
    using MusicProcessor::_timeInfo;
    using MusicProcessor::consumesTimeInfo;
    using MusicProcessor::getParameterSet;
    using MusicProcessor::getTimeInfo;
    using MusicProcessor::providesTimeInfo;
    using MusicProcessor::setLatency;
    using MusicProcessor::setName;
    using MusicProcessor::setNumberOfAudioInputs;
    using MusicProcessor::setNumberOfAudioOutputs;
    using MusicProcessor::setNumberOfEventInputs;
    using MusicProcessor::setNumberOfEventOutputs;
    using MusicProcessor::setVendor;
    using MusicProcessor::setVersionString;

    // The processor hears about its own parameters through this hook. Logging the ID and not the
    // value gives one entry per notification, so a repeated set of the same value or a refused one
    // can be seen to add nothing.
    void onParameterChange(Parameter& parameter) override {
        changes.push_back(parameter.getProperties().getID());
    }

    std::vector<std::string> changes;
};

class RecordingListener : public IParameterChangeListener {
public:
    // Logs the value as text, so the entries show both what was set and how often this listener
    // was called.
    void onParameterChange(Parameter& parameter) override { seen.push_back(parameter.getValueAsString()); }
    std::vector<std::string> seen;
};

// Initial 100, default 120, range 50 to 200. Returned as the base type, which lets
// createAndAddParameter choose the parameter class from the record.
std::unique_ptr<ParameterProperties> tempo() {
    return std::make_unique<RealParameterProperties>("/tempo/", "Tempo", "", "", "", "bpm", false, 0, 100,
                                                     120, 50, 200);
}

// Initial 4, default 3, range 1 to 32.
std::unique_ptr<ParameterProperties> numerator() {
    return std::make_unique<IntegerParameterProperties>("/numerator/", "Numerator", "", "", "", "", false, 0,
                                                        4, 3, 1, 32);
}

// Starts false and defaults to true, so setParametersToDefaults has a visible effect.
std::unique_ptr<ParameterProperties> loop() {
    return std::make_unique<BoolParameterProperties>("/loop/", "Loop", "", "", "", false, 0, false, true);
}

// Keeps its concrete type because the test builds a StringParameter from it directly. The initial
// text is "first", the default "none".
std::unique_ptr<StringParameterProperties> label() {
    return std::make_unique<StringParameterProperties>("/label/", "Label", "", "", "", false, 0, "first",
                                                       "none");
}

} // namespace

TEST(MusicProcessorTest, FreshProcessorIdentityAndFormat) {
    TestProcessor processor;
    EXPECT_EQ(processor.getName(), "unnamed processor");
    EXPECT_EQ(processor.getVendor(), "unnamed vendor");
    EXPECT_EQ(processor.getVersionString(), "1.0a");
    EXPECT_EQ(processor.getID(), "unnamed processor 1.0a");
    // The number grows with the version: 1.0a gives 10000001, and 2.0a in the next test gives
    // 20000001.
    EXPECT_EQ(processor.getVersion().getAsUint(), 10000001u);
    EXPECT_EQ(processor.getAudioSampleRate(), 44100);
    EXPECT_EQ(processor.getAudioBlockSize(), 512);
    EXPECT_EQ(processor.getLatency(), 0);
    EXPECT_FALSE(processor.isInitialized());
    EXPECT_FALSE(processor.isTimeInfoProvider());
    EXPECT_FALSE(processor.isTimeInfoConsumer());
    EXPECT_EQ(processor.getNumberOfAudioInputs(), 0u);
    EXPECT_EQ(processor.getNumberOfParameters(), 0u);
    processor.setLatency(64);
    EXPECT_EQ(processor.getLatency(), 64);
}

TEST(MusicProcessorTest, IdIsNameAndVersionWithoutVendor) {
    TestProcessor processor;
    processor.setName("Clock");
    processor.setVendor("Vexilo");
    EXPECT_EQ(processor.getID(), "Clock 1.0a");
    EXPECT_EQ(processor.getVendor(), "Vexilo");

    processor.setVersionString("1.2.3rc42");
    EXPECT_EQ(processor.getVersionString(), "1.2.3rc42");
    EXPECT_EQ(processor.getID(), "Clock 1.2.3rc42");
    // The version is picked out of the surrounding words, and the ID carries its parsed form and
    // not the text given: 2.0a1 is written 2.0a, and its number ends in 1 just as that of 1.0a
    // does.
    processor.setVersionString("release 2.0a1 of today");
    EXPECT_EQ(processor.getID(), "Clock 2.0a");

    // A text without a version throws and stores nothing, so ID and number still say 2.0a.
    expectError([&] { processor.setVersionString("no version"); }, "Failed to set processor version string");
    EXPECT_EQ(processor.getID(), "Clock 2.0a");
    EXPECT_EQ(processor.getVersion().getAsUint(), 20000001u);

    expectError([&] { processor.setName(""); }, "Must supply a name in setProcessorName");
    expectError([&] { processor.setVendor(""); }, "Must supply a name in setProcessorVendor");
    EXPECT_EQ(processor.getName(), "Clock");
    EXPECT_EQ(processor.getVendor(), "Vexilo");
}

TEST(MusicProcessorTest, PinsAreNumberedPerKindAndChecked) {
    TestProcessor processor;
    // Four different counts, 2, 3, 1 and 0, so that a mix-up between kinds would show; the 0
    // covers a kind with no pins.
    processor.setNumberOfAudioInputs(2);
    processor.setNumberOfAudioOutputs(3);
    processor.setNumberOfEventInputs(1);
    processor.setNumberOfEventOutputs(0);

    // One row per pin kind: its three getters, the expected results, and the message thrown for a
    // bad index. The loop below can then put all four through the same checks.
    struct Kind {
        std::function<std::uint32_t()> count;
        std::function<Pin&(std::uint32_t)> pin;
        std::function<std::vector<Pin*>()> pins;
        std::uint32_t expectedCount;
        std::uint32_t type;
        bool isInput;
        const char* message;
    };
    // The lambdas hold processor by reference, so the table must not outlive it. Those returning a
    // pin spell out Pin&, since a deduced return type would be a Pin by value and not the
    // processor's own pin.
    const std::vector<Kind> kinds = {
        {[&] { return processor.getNumberOfAudioInputs(); },
         [&](auto i) -> Pin& { return processor.getAudioInputPin(i); },
         [&] { return processor.getAudioInputPins(); }, 2, Pin::AUDIO_PIN, true,
         "Trying to get a nonexisting audio input pin"},
        {[&] { return processor.getNumberOfAudioOutputs(); },
         [&](auto i) -> Pin& { return processor.getAudioOutputPin(i); },
         [&] { return processor.getAudioOutputPins(); }, 3, Pin::AUDIO_PIN, false,
         "Trying to get a nonexisting audio output pin"},
        {[&] { return processor.getNumberOfEventInputs(); },
         [&](auto i) -> Pin& { return processor.getEventInputPin(i); },
         [&] { return processor.getEventInputPins(); }, 1, Pin::EVENT_PIN, true,
         "Trying to get a nonexisting event input pin"},
        {[&] { return processor.getNumberOfEventOutputs(); },
         [&](auto i) -> Pin& { return processor.getEventOutputPin(i); },
         [&] { return processor.getEventOutputPins(); }, 0, Pin::EVENT_PIN, false,
         "Trying to get a nonexisting event output pin"},
    };
    for (const Kind& kind : kinds) {
        ASSERT_EQ(kind.count(), kind.expectedCount) << kind.message;
        const auto pins = kind.pins();
        ASSERT_EQ(pins.size(), kind.expectedCount);
        for (std::uint32_t i = 0; i < kind.expectedCount; ++i) {
            Pin& pin = kind.pin(i);
            // Same address both ways: the list points at the pins that the indexed getter returns,
            // with no copies.
            EXPECT_EQ(&pin, pins[i]);
            EXPECT_EQ(pin.getIndex(), i);
            EXPECT_EQ(pin.getType(), kind.type);
            EXPECT_EQ(pin.isInputPin(), kind.isInput);
            EXPECT_EQ(&pin.getProcessor(), &processor);
            EXPECT_FALSE(pin.isConnected());
        }
        // Valid indexes end at count - 1, so the count itself is the first one refused. For event
        // outputs that is index 0.
        expectError([&] { kind.pin(kind.expectedCount); }, kind.message);
    }
}

TEST(MusicProcessorTest, ConnectedPinsCannotBeReplaced) {
    TestProcessor source;
    TestProcessor sink;
    source.setNumberOfAudioOutputs(1);
    sink.setNumberOfAudioInputs(1);
    // No graph is involved, so the wire is recorded on both pins by hand, once from each end.
    sink.getAudioInputPin(0).connect(source.getAudioOutputPin(0));
    source.getAudioOutputPin(0).connect(sink.getAudioInputPin(0));
    Pin* kept = &sink.getAudioInputPin(0);
    // Pins are replaced when the count changes, which would leave source pointing at a pin that is
    // gone. Hence the refusal, even for a larger count.
    expectError([&] { sink.setNumberOfAudioInputs(2); }, "Trying to replace pins which are connected.");
    EXPECT_EQ(&sink.getAudioInputPin(0), kept);
    EXPECT_EQ(sink.getNumberOfAudioInputs(), 1u);
    sink.setNumberOfEventInputs(2); // another kind is free to change
    EXPECT_EQ(sink.getNumberOfEventInputs(), 2u);
}

TEST(MusicProcessorTest, FormatIsFixedWhileInitialized) {
    TestProcessor processor;
    processor.setAudioSampleRate(48000);
    processor.setAudioBlockSize(8192);
    EXPECT_TRUE(processor.initialize());
    EXPECT_TRUE(processor.isInitialized());
    expectError([&] { processor.setAudioBlockSize(256); }, "Setting audio block size after initialization.");
    expectError([&] { processor.setAudioSampleRate(22050); },
                "Setting audio sample rate after initialization.");
    EXPECT_EQ(processor.getAudioSampleRate(), 48000);
    EXPECT_EQ(processor.getAudioBlockSize(), 8192);

    // The calls of one session in order. Both buffers are empty, so this shows just that a
    // processor without pins gets through a block.
    processor.startProcessing();
    MultiChannelAudioBuffer audio;
    MultiChannelEventBuffer events;
    processor.process(audio, audio, events, events);
    processor.stopProcessing();
    processor.uninitialize();
    EXPECT_FALSE(processor.isInitialized());
    processor.setAudioBlockSize(256);
    EXPECT_EQ(processor.getAudioBlockSize(), 256);
}

TEST(MusicProcessorTest, ConsumersReadTheProvidersOwnRecord) {
    TestProcessor clock;
    clock.providesTimeInfo();
    // The record exists from providesTimeInfo on. ASSERT, because it is dereferenced below.
    ASSERT_NE(clock._timeInfo, nullptr);
    EXPECT_TRUE(clock.isTimeInfoProvider());
    TestProcessor sequencer;
    sequencer.consumesTimeInfo();
    EXPECT_TRUE(sequencer.isTimeInfoConsumer());

    // A consumer without a provider reads null and gets no error, so callers have to check for it.
    EXPECT_EQ(sequencer.getTimeInfo(), nullptr);
    sequencer.setTimeInfoProvider(&clock);
    // The address is that of the clock's record: a later write by the clock is seen at once, and
    // the pointer is good only as long as the clock lives.
    EXPECT_EQ(sequencer.getTimeInfo(), clock._timeInfo.get());
    clock._timeInfo->barPosition = 3.5;
    EXPECT_EQ(sequencer.getTimeInfo()->barPosition, 3.5);
    sequencer.setTimeInfoProvider(nullptr);
    EXPECT_EQ(sequencer.getTimeInfo(), nullptr);

    TestProcessor notProvider;
    sequencer.setTimeInfoProvider(&clock);
    expectError([&] { sequencer.setTimeInfoProvider(&notProvider); },
                "Trying to use a processor to provide time info, but it isn't a time info provider.");
    EXPECT_EQ(sequencer.getTimeInfo(), clock._timeInfo.get()) << "a refused provider changes nothing";

    TestProcessor plain;
    // A processor that did not call consumesTimeInfo is refused even a null provider, and asking
    // it for time info throws where an unattached consumer gets null.
    expectError([&] { plain.setTimeInfoProvider(nullptr); },
                "Trying to give time info to a processor which does not need it.");
    expectError([&] { plain.setTimeInfoProvider(&clock); },
                "Trying to give time info to a processor which does not need it.");
    expectError([&] { plain.getTimeInfo(); },
                "Processors which are not time info consumers may not use time info.");
}

TEST(MusicProcessorTest, ParametersAreOwnedAndListenedTo) {
    TestProcessor processor;
    // The reference stays good while more parameters are added: the lookup after three further
    // additions returns the same address.
    Parameter& made = processor.createAndAddParameter(tempo());
    processor.createAndAddParameter(numerator());
    processor.createAndAddParameter(loop());
    processor.addParameter(std::make_unique<StringParameter>(label()));
    ASSERT_EQ(processor.getNumberOfParameters(), 4u);
    EXPECT_EQ(processor.getParameter("/tempo/"), &made);
    // Indexes follow the order of adding, from 0.
    EXPECT_EQ(&processor.getParameterByIndex(1), processor.getParameter("/numerator/"));
    // An unknown ID gives null, while an index past the end throws: with four parameters, 4 is the
    // first bad one.
    EXPECT_EQ(processor.getParameter("/missing/"), nullptr);
    EXPECT_THROW(processor.getParameterByIndex(4), MusicProcessorError);
    EXPECT_TRUE(processor.changes.empty()) << "initial values notify nobody";

    EXPECT_EQ(processor.getRealParameterValue("/tempo/"), 100);
    EXPECT_EQ(processor.getIntegerParameterValue("/numerator/"), 4);
    EXPECT_FALSE(processor.getBoolParameterValue("/loop/"));
    EXPECT_EQ(processor.getStringParameterValue("/label/"), "first");

    // 200 is the maximum and is allowed. A value just above it is refused with false and not
    // clamped, so the parameter keeps 200.
    EXPECT_TRUE(processor.setRealParameterValue("/tempo/", 200));
    EXPECT_FALSE(processor.setRealParameterValue("/tempo/", 200.0000001));
    EXPECT_TRUE(processor.setRealParameterValue("/tempo/", 200)); // unchanged: nobody told
    EXPECT_TRUE(processor.setIntegerParameterValue("/numerator/", 7));
    EXPECT_FALSE(processor.setIntegerParameterValue("/numerator/", 33));
    EXPECT_TRUE(processor.setBoolParameterValue("/loop/", true));
    EXPECT_TRUE(processor.setStringParameterValue("/label/", "second"));
    // One entry per real change: of the three tempo calls one is logged, since one was refused and
    // one changed nothing.
    EXPECT_EQ(processor.changes, (std::vector<std::string>{"/tempo/", "/numerator/", "/loop/", "/label/"}));
    EXPECT_EQ(processor.getRealParameterValue("/tempo/"), 200);
    EXPECT_EQ(processor.getIntegerParameterValue("/numerator/"), 7);

    // The leading integer counts and the rest is ignored; a text that does not start with a number
    // returns false.
    EXPECT_TRUE(processor.setParameterFromString("/numerator/", "12 bars"));
    EXPECT_EQ(processor.getIntegerParameterValue("/numerator/"), 12);
    EXPECT_FALSE(processor.setParameterFromString("/numerator/", "bars"));

    // Goes to the defaults, not back to the initial values: tempo becomes 120 although it began at
    // 100.
    processor.setParametersToDefaults();
    EXPECT_EQ(processor.getRealParameterValue("/tempo/"), 120);
    EXPECT_EQ(processor.getIntegerParameterValue("/numerator/"), 3);
    EXPECT_TRUE(processor.getBoolParameterValue("/loop/"));
    EXPECT_EQ(processor.getStringParameterValue("/label/"), "none");
}

TEST(MusicProcessorTest, DescribedParametersAreMadeWithTheirTextsAsGiven) {
    TestProcessor processor;
    // The descriptions are filled by designated initializers, which must follow the order of the
    // struct's members. What is left out keeps the struct's own default.
    RealParameter& gain = processor.addRealParameter({.id = "/gain/",
                                                      .name = "Gain",
                                                      .description = "How loud",
                                                      .unit = "dB",
                                                      .minimum = -60,
                                                      .maximum = 6,
                                                      .initial = -6,
                                                      .defaultValue = 0,
                                                      .ioDirection = IODirection::INPUT_ONLY});
    IntegerParameter& steps = processor.addIntegerParameter(
        {.id = "/steps/", .name = "Steps", .shortName = "St", .maximum = 16, .initial = 8, .save = false});
    BoolParameter& mute = processor.addBoolParameter({.id = "/mute/", .name = "Mute", .trueText = "muted"});
    EXPECT_EQ(processor.getParameter("/gain/"), &gain);
    EXPECT_EQ(gain.getValue(), -6);
    const auto& gainRecord = gain.getProperties();
    EXPECT_EQ(gainRecord.getShortName(), "") << "an empty short name is not filled from the name";
    EXPECT_EQ(gainRecord.getShortDescription(), "");
    EXPECT_EQ(gainRecord.getDescription(), "How loud");
    EXPECT_EQ(gainRecord.getUnit(), "dB");
    EXPECT_EQ(gainRecord.getIODirection(), IODirection::INPUT_ONLY);
    // The call returns the parameter, so it can be chained. The real value 0 is written with
    // twenty decimals.
    EXPECT_EQ(gain.setToDefaultValue().getValueAsString(), "0.00000000000000000000");
    EXPECT_EQ(steps.getValue(), 8);
    EXPECT_EQ(steps.getProperties().getShortName(), "St");
    EXPECT_FALSE(steps.getProperties().getSave());
    // 17 is above the maximum of 16, so it is refused and leaves no entry in changes.
    EXPECT_FALSE(steps.setValue(17));
    EXPECT_EQ(mute.getValueAsString(), "false");
    EXPECT_TRUE(mute.setValue(true));
    EXPECT_EQ(mute.getValueAsString(), "muted");
    EXPECT_EQ(processor.changes, (std::vector<std::string>{"/gain/", "/mute/"}));
    // The records' own constructor checks apply, and a refused description adds nothing.
    expectError(
        [&] { processor.addRealParameter({.id = "/bad/", .minimum = 1, .maximum = 0}); },
        "Maximum value is smaller than minimum value in RealParameterProperties.RealParameterProperties");
    expectError([&] { processor.addIntegerParameter({.id = "/steps/"}); },
                "parameter with ID /steps/ already exists in ParameterSet.addParameter");
    EXPECT_EQ(processor.getNumberOfParameters(), 3u);
}

TEST(MusicProcessorTest, NormalizedAccessGoesThroughTheNormalizer) {
    TestProcessor processor;
    processor.createAndAddParameter(tempo());
    processor.createAndAddParameter(numerator());
    processor.createAndAddParameter(loop());
    // Linear over the range: 50 + 0.5 * (200 - 50) = 125, and back to 0.5.
    EXPECT_TRUE(processor.setRealParameterValueNormalized("/tempo/", 0.5));
    EXPECT_DOUBLE_EQ(processor.getRealParameterValue("/tempo/"), 125);
    EXPECT_DOUBLE_EQ(processor.getRealParameterValueNormalized("/tempo/"), 0.5);
    EXPECT_TRUE(processor.setIntegerParameterValueNormalized("/numerator/", 1));
    EXPECT_EQ(processor.getIntegerParameterValue("/numerator/"), 32);
    EXPECT_DOUBLE_EQ(processor.getIntegerParameterValueNormalized("/numerator/"), 1);
    // A bool keeps no fraction: 0.75 sets true, which reads back as 1.
    EXPECT_TRUE(processor.setBoolParameterValueNormalized("/loop/", 0.75));
    EXPECT_TRUE(processor.getBoolParameterValue("/loop/"));
    EXPECT_EQ(processor.getBoolParameterValueNormalized("/loop/"), 1);
}

TEST(MusicProcessorTest, TypedAccessToMissingOrOtherKindFails) {
    TestProcessor processor;
    processor.createAndAddParameter(tempo());
    processor.createAndAddParameter(loop());
    expectError([&] { processor.getRealParameterValue("/missing/"); },
                "Trying to use a parameter which does not exist: /missing/");
    expectError([&] { processor.setBoolParameterValue("/missing/", true); },
                "Trying to use a parameter which does not exist: /missing/");
    expectError([&] { processor.setParameterFromString("/missing/", "1"); },
                "Trying to use a parameter which does not exist: /missing/");
    // No conversion between kinds: an accessor has to match the parameter's own kind, and the
    // message names both.
    expectError([&] { processor.getIntegerParameterValue("/tempo/"); },
                "Trying to use the Real parameter /tempo/ with the Integer accessors.");
    expectError([&] { processor.setRealParameterValue("/loop/", 1); },
                "Trying to use the Bool parameter /loop/ with the Real accessors.");
}

TEST(MusicProcessorTest, OutsideListenersComeAndGoById) {
    TestProcessor processor;
    processor.createAndAddParameter(numerator());
    RecordingListener listener;
    processor.addParameterListener("/numerator/", listener);
    // Registering twice is allowed and counts twice, so the change to 5 is reported two times.
    processor.addParameterListener("/numerator/", listener);
    processor.setIntegerParameterValue("/numerator/", 5);
    // Removal takes out one registration, so the other still reports 6.
    processor.removeParameterListener("/numerator/", listener);
    processor.setIntegerParameterValue("/numerator/", 6);
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"5", "5", "6"}));
    // The processor's own notice is separate from outside listeners: one entry for each change,
    // whatever was added or removed.
    EXPECT_EQ(processor.changes, (std::vector<std::string>{"/numerator/", "/numerator/"}));
    expectError([&] { processor.addParameterListener("/missing/", listener); },
                "Trying to use a parameter which does not exist: /missing/");
}
