/*
 * Sets up a fixed chain of four processors, configuring the clock first and initializing the graph
 * only when every processor and wire is in place.
 */
#include "engine/musicprocessor/graph/NoteRenderChain.h"

namespace engine {

void wireNoteRenderChain(MusicProcessorGraph& graph, Clock& clock, Sequencer& sequencer, SimpleSynth& synth,
                         StereoOutputMusicProcessor& output) {
    clock.setBoolParameterValue(Clock::P_LOOPING(), false);
    clock.setIntegerParameterValue(Clock::P_NUMERATOR(), 4);
    clock.setIntegerParameterValue(Clock::P_DENOMINATOR(), 4);
    clock.setRealParameterValue(Clock::P_TEMPO(), 60);
    sequencer.setTimeInfoProvider(&clock);

    // The clock gets no wire below: the sequencer reaches it through the time info provider, so
    // following connections back from the output never arrives at it.
    graph.addProcessor(clock);
    graph.addProcessor(sequencer);
    graph.addProcessor(output);
    graph.addProcessor(synth);
    graph.connect(sequencer.getEventOutputPin(0), synth.getEventInputPin(0));
    graph.connect(synth.getAudioOutputPin(0), output.getAudioInputPin(0));
    graph.connect(synth.getAudioOutputPin(1), output.getAudioInputPin(1));
    graph.initialize();
}

} // namespace engine
