#pragma once

#include "app/IRenderTimer.h"
#include "app/TackGraph.h"
#include "app/vo/NoteRecord.h"

#include "engine/musicprocessor/SoundList.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace app {

/// The recording controller's front to the offline renderer: renders a recorded performance into a wave
/// file in memory, one block per timer tick, and passes on the renderer's progress.
class TackPianoRenderer {
public:
    using ProgressListener = TackGraph::ProgressListener;

    /// Makes the renderer over `sounds` (pairs of catalogue index and sound, borrowed: they must outlive
    /// it). In the app the timer is a QtRenderTimer; tools and tests step a SteppedRenderTimer.
    TackPianoRenderer(const engine::SoundList& sounds, std::unique_ptr<IRenderTimer> renderTimer);

    /// Starts rendering `performance` (at least one note, offsets never decreasing) and returns at once.
    /// A render still running is abandoned: it sends no further progress and never completes.
    void renderToWav(const NoteSequence& performance) { tackGraph.renderToWaveFile(performance); }

    /// The finished wave file of the last completed render, or nullptr before the first render completes
    /// and while a render runs. The same bytes object on every call until the next render starts; the
    /// bytes are the renderer's own, not a copy.
    std::vector<std::uint8_t>* getWaveFile() { return tackGraph.getWaveFile(); }
    /// Hands the finished wave file over (see TackGraph::takeWaveFile).
    std::vector<std::uint8_t> takeWaveFile() { return tackGraph.takeWaveFile(); }

    /// Progress in frames (done, total), unchanged from the graph: after every block, and once with
    /// done == total when the file is finished. Returns an id for removeProgressListener.
    int addProgressListener(ProgressListener listener) {
        return tackGraph.addProgressListener(std::move(listener));
    }
    void removeProgressListener(int id) { tackGraph.removeProgressListener(id); }

    /// Whether a render is running.
    bool isRendering() const { return tackGraph.isRendering(); }

    TackGraph tackGraph;
};

} // namespace app
