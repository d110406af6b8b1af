#pragma once

#include "engine/musicprocessor/graph/MusicProcessorGraph.h"
#include "engine/musicprocessor/processors/Clock.h"
#include "engine/musicprocessor/processors/Sequencer.h"
#include "engine/musicprocessor/processors/SimpleSynth.h"
#include "engine/musicprocessor/processors/StereoOutputMusicProcessor.h"

namespace engine {

/// Wires the offline note renderer into `graph` and initializes it: the clock at 60 beats per minute in
/// 4/4 without a loop (a bar lasts 4 s), the sequencer timed by it and feeding the synthesizer, whose left
/// and right outputs go to the stereo output. The processors are borrowed and must outlive the graph's use
/// of them.
void wireNoteRenderChain(MusicProcessorGraph& graph, Clock& clock, Sequencer& sequencer, SimpleSynth& synth,
                         StereoOutputMusicProcessor& output);

} // namespace engine
