#pragma once

#include "engine/musicprocessor/MusicProcessor.h"

namespace engine {

/// The sink of a graph: a left (0) and a right (1) audio input and nothing else. It does nothing itself,
/// so after the graph's process() its input buffer holds the finished stereo block.
class StereoOutputMusicProcessor : public MusicProcessor {
public:
    StereoOutputMusicProcessor() {
        setName("StereoOutputMusicProcessor");
        setNumberOfAudioInputs(2);
    }
};

} // namespace engine
