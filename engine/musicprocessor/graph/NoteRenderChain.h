#pragma once

#include "musicprocessor/graph/MusicProcessorGraph.h"
#include "musicprocessor/processors/Clock.h"
#include "musicprocessor/processors/Sequencer.h"
#include "musicprocessor/processors/SimpleSynth.h"
#include "musicprocessor/processors/StereoOutputMusicProcessor.h"

namespace engine {

/// Wires the offline note renderer into `graph` and initializes it: the clock at 60 beats per minute in
/// 4/4 without a loop (a bar lasts 4 s), the sequencer timed by it and feeding the synthesizer, whose left
/// and right outputs go to the stereo output. The processors are borrowed and must outlive the graph's use
/// of them.
void wireNoteRenderChain(MusicProcessorGraph& graph, Clock& clock, Sequencer& sequencer, SimpleSynth& synth,
                         StereoOutputMusicProcessor& output);

} // namespace engine
