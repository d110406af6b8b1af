#pragma once

#include "app/IRenderTimer.h"
#include "app/vo/NoteRecord.h"

#include "engine/musicprocessor/SoundList.h"
#include "engine/musicprocessor/graph/MusicProcessorGraph.h"
#include "engine/musicprocessor/processors/Clock.h"
#include "engine/musicprocessor/processors/Sequencer.h"
#include "engine/musicprocessor/processors/SimpleSynth.h"
#include "engine/musicprocessor/processors/StereoOutputMusicProcessor.h"
#include "engine/util/WaveFile.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace app {

/// Renders a recorded performance offline into a 16-bit stereo 44100 Hz wave file in memory, through a
/// fixed graph of clock, sequencer, sample player and stereo output, one block of RENDER_BLOCKSIZE frames
/// per tick of its render timer, reporting progress after every block. The graph is built once and reused
/// by every render.
class TackGraph {
public:
    static constexpr std::uint32_t RENDER_BLOCKSIZE = 4096 * 2;
    static constexpr std::chrono::milliseconds RENDER_PERIOD{17};
    static constexpr std::uint32_t SAMPLE_RATE = engine::SAMPLE_RATE;
    /// The renderer's clock runs at tempo 60 in 4/4: a bar lasts four seconds.
    static constexpr double SECONDS_PER_BAR = 4;
    static constexpr double MS_PER_BAR = SECONDS_PER_BAR * 1000;
    /// A render goes on this long after the start of the last note.
    static constexpr double TAIL_SECONDS = 3;
    static constexpr double TAIL_FRAMES = SAMPLE_RATE * TAIL_SECONDS;

    /// The musical time, in bars, of a note played `offsetMs` after the recording's first note.
    static constexpr double barsOf(double offsetMs) { return offsetMs / MS_PER_BAR; }

    /// Progress in frames: called after every block with done < total, and once at the end with done ==
    /// total.
    using ProgressListener = std::function<void(double done, double total)>;

    /// Builds the graph over `sounds` (borrowed; they must outlive this object). The timer paces renders.
    TackGraph(const engine::SoundList& sounds, std::unique_ptr<IRenderTimer> renderTimer);
    TackGraph(const TackGraph&) = delete;
    TackGraph& operator=(const TackGraph&) = delete;
    ~TackGraph();

    /// Starts rendering `performance` and returns at once; a render still running is abandoned and never
    /// completes. Throws std::invalid_argument, leaving any running render as it was, for a performance
    /// without notes or with decreasing offsets.
    void renderToWaveFile(const NoteSequence& performance);

    /// The finished file of the last completed render; nullptr before the first completes and while a render
    /// runs. The bytes are this object's own (the same object on every call), valid until the next render
    /// starts.
    std::vector<std::uint8_t>* getWaveFile();
    /// Hands the finished file of the last completed render over to the caller, so no copy of it stays here:
    /// getWaveFile() then answers nullptr until the next render completes. Empty when there is none.
    std::vector<std::uint8_t> takeWaveFile();

    /// Renders started from now on stream their wave file into `sink` (borrowed; nullptr, the default:
    /// keep it in memory), block by block as they are made, and fill in its sizes when they complete; their
    /// getWaveFile() stays nullptr. A failure of the sink propagates out of the tick that met it and stops
    /// the render, which then never completes.
    void setWaveSink(engine::WaveSink* sink) { _waveSink = sink; }

    /// Adds a progress listener; returns an id for removeProgressListener.
    int addProgressListener(ProgressListener listener);
    void removeProgressListener(int id);

    /// Whether a render is running.
    bool isRendering() const { return _renderTimer->isActive(); }
    IRenderTimer& renderTimer() { return *_renderTimer; }
    engine::MusicProcessorGraph& graph() { return _mpg; }

    /// The length in bytes of the wave file a render of `performance` makes.
    static std::size_t waveFileSizeOf(const NoteSequence& performance);

    /// The frame count at which a render of `performance` ends: the last note's start plus three seconds.
    static double endFrameOf(const NoteSequence& performance);

    engine::Clock clock;
    engine::Sequencer sequencer;
    engine::StereoOutputMusicProcessor output;
    engine::SimpleSynth synth;

private:
    void renderSlice();
    void stopRender();
    void notifyProgress(double done, double total);

    engine::MusicProcessorGraph _mpg;
    std::unique_ptr<IRenderTimer> _renderTimer;
    std::optional<engine::WaveFile> _waveFile;
    engine::WaveSink* _waveSink = nullptr;
    double _count = 0;
    double _endCount = 0;
    std::vector<std::uint8_t>* _waveFileByteArray = nullptr;
    std::map<int, ProgressListener> _listeners;
    std::vector<int> _removed;
    bool _notifying = false;
    int _nextListenerId = 1;
};

} // namespace app
