/*
 * Checks how input and output pins are linked: which pairs may be joined, what each pin reports
 * about its links, and which errors a wrong connect or disconnect raises. Each test builds its own
 * PinScene, whose pins share one owning processor. A link has two halves, one kept by each pin, so
 * the scene's wire and unwire call both sides. An output has a single target, while an input can
 * be fed by several outputs.
 */
#include "engine/musicprocessor/Pin.h"
#include "engine/musicprocessor/MusicProcessor.h"
#include "engine/musicprocessor/MusicProcessorError.h"

#include "tests/engine/EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

using enginetest::expectError;

// Adds nothing to MusicProcessor and serves as the processor that a pin must be given when it is
// built.
class PinOwner : public MusicProcessor {};

struct PinScene {
    // Members are initialized in the order they are declared, so the owner has to stay above the
    // pins that take a reference to it. Indexes start again at 0 for each type and direction.
    PinOwner owner;
    Pin audioInput{owner, 0, Pin::AUDIO_PIN, true};
    Pin otherAudioInput{owner, 1, Pin::AUDIO_PIN, true};
    Pin audioOutput{owner, 0, Pin::AUDIO_PIN, false};
    Pin secondAudioOutput{owner, 1, Pin::AUDIO_PIN, false};
    Pin eventInput{owner, 0, Pin::EVENT_PIN, true};
    Pin eventOutput{owner, 0, Pin::EVENT_PIN, false};

    // Both halves, as the graph makes a connection.
    static void wire(Pin& output, Pin& input) {
        // The output goes first: if it already has a target, it throws here and the input keeps
        // its state. With the calls swapped, the input would list an output that points elsewhere.
        output.connect(input);
        input.connect(output);
    }
    static void unwire(Pin& output, Pin& input) {
        output.disconnect(input);
        input.disconnect(output);
    }
};

} // namespace

TEST(PinTest, NewPinIsUnconnected) {
    PinScene scene;
    EXPECT_TRUE(scene.audioInput.isInputPin());
    EXPECT_EQ(scene.otherAudioInput.getIndex(), 1u);
    EXPECT_EQ(scene.eventOutput.getType(), Pin::EVENT_PIN);
    EXPECT_EQ(&scene.audioOutput.getProcessor(), &scene.owner);
    EXPECT_FALSE(scene.audioInput.isConnected());
    EXPECT_FALSE(scene.audioInput.isConnected(&scene.audioOutput));
    EXPECT_EQ(scene.audioOutput.getOutput(), nullptr);
    EXPECT_EQ(scene.audioInput.getNumInputConnections(), 0);
}

// The pair may be given in either order. It needs one input and one output of the same type, and
// the output must still be free.
TEST(PinTest, ConnectabilityFollowsDirectionTypeAndExistingLinks) {
    PinScene scene;
    EXPECT_TRUE(Pin::areConnectable(scene.audioOutput, scene.audioInput));
    EXPECT_TRUE(Pin::areConnectable(scene.audioInput, scene.audioOutput));
    EXPECT_FALSE(Pin::areConnectable(scene.audioInput, scene.otherAudioInput));
    EXPECT_FALSE(Pin::areConnectable(scene.audioOutput, scene.secondAudioOutput));
    EXPECT_FALSE(Pin::areConnectable(scene.audioOutput, scene.eventInput));
    EXPECT_FALSE(Pin::areConnectable(scene.eventOutput, scene.audioInput));
    EXPECT_TRUE(Pin::areConnectable(scene.eventOutput, scene.eventInput));

    PinScene::wire(scene.audioOutput, scene.audioInput);
    // An output with a target connects to nothing more, whichever side is asked first.
    EXPECT_FALSE(Pin::areConnectable(scene.audioOutput, scene.otherAudioInput));
    EXPECT_FALSE(Pin::areConnectable(scene.otherAudioInput, scene.audioOutput));
    EXPECT_FALSE(Pin::areConnectable(scene.audioInput, scene.audioOutput));
    // The fed input still takes other outputs.
    EXPECT_TRUE(Pin::areConnectable(scene.secondAudioOutput, scene.audioInput));
    EXPECT_TRUE(Pin::areConnectable(scene.audioInput, scene.secondAudioOutput));

    EXPECT_TRUE(Pin::areDisconnectable(scene.audioOutput, scene.audioInput));
    EXPECT_TRUE(Pin::areDisconnectable(scene.audioInput, scene.audioOutput));
    // The two pins would fit together, but a pair can be taken apart only if it is linked now.
    EXPECT_FALSE(Pin::areDisconnectable(scene.secondAudioOutput, scene.audioInput));
}

TEST(PinTest, InputFedByTwoOutputsStaysConnectedUntilTheLastLeaves) {
    PinScene scene;
    PinScene::wire(scene.audioOutput, scene.audioInput);
    PinScene::wire(scene.secondAudioOutput, scene.audioInput);
    EXPECT_EQ(scene.audioInput.getNumInputConnections(), 2);
    // The input lists its sources in the order they were connected, and the comparison depends on
    // that order.
    EXPECT_EQ(scene.audioInput.getInputs(),
              (std::vector<Pin*>{&scene.audioOutput, &scene.secondAudioOutput}));
    EXPECT_EQ(scene.audioOutput.getOutput(), &scene.audioInput);

    PinScene::unwire(scene.audioOutput, scene.audioInput);
    EXPECT_TRUE(scene.audioInput.isConnected());
    EXPECT_FALSE(scene.audioInput.isConnected(&scene.audioOutput));
    EXPECT_FALSE(scene.audioOutput.isConnected());
    EXPECT_EQ(scene.audioOutput.getOutput(), nullptr);
    // Removing one source leaves the other in the list, so the input goes on counting as
    // connected.
    EXPECT_EQ(scene.audioInput.getInputs(), std::vector<Pin*>{&scene.secondAudioOutput});

    PinScene::unwire(scene.secondAudioOutput, scene.audioInput);
    EXPECT_FALSE(scene.audioInput.isConnected());
    EXPECT_EQ(scene.audioInput.getNumInputConnections(), 0);
    EXPECT_TRUE(scene.audioInput.getInputs().empty());
}

TEST(PinTest, ConnectAndDisconnectRefuseWhatIsNotThere) {
    PinScene scene;
    PinScene::wire(scene.audioOutput, scene.audioInput);
    // These calls go to one pin directly instead of through wire, so that the error comes from the
    // half being tested. The state is read after the refusals to show that they changed nothing.
    expectError([&] { scene.audioInput.connect(scene.audioOutput); },
                "Trying to connect the same processor twice to the same input pin!");
    EXPECT_EQ(scene.audioInput.getNumInputConnections(), 1);
    expectError([&] { scene.audioOutput.connect(scene.otherAudioInput); },
                "Trying to connect an output pin which is already connected!");
    EXPECT_EQ(scene.audioOutput.getOutput(), &scene.audioInput);
    // The second output was not linked at all, while the output in the next check has a link, but
    // to another input. Both are refused in the same way.
    expectError([&] { scene.audioInput.disconnect(scene.secondAudioOutput); },
                "Trying to disconnect pins which are not connected!");
    expectError([&] { scene.audioOutput.disconnect(scene.otherAudioInput); },
                "Trying to disconnect pins which are not connected!");
    EXPECT_TRUE(scene.audioInput.isConnected(&scene.audioOutput));
    EXPECT_EQ(scene.audioInput.getNumInputConnections(), 1);
}
