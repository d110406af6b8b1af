// The offline note renderer for JavaScript: the app's TackGraph over sounds handed in as decoded float
// frames, stepped one block per call. Heap addresses cross the binding as integers; NoteRenderer.mjs is
// the typed front that allocates and fills them. Failures come back as message texts, never as a
// C++ exception crossing into JavaScript.
#include "app/SteppedRenderTimer.h"
#include "app/TackGraph.h"
#include "engine/musicprocessor/DecodedSound.h"

#include <emscripten/bind.h>

#include <cmath>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class NoteRendererBinding {
public:
    /// Copies `frameCount` frames of the left and right channels at the heap addresses `left` and `right`
    /// as the sound under `index`. Refused once the first render has started: the synthesizer is made from
    /// the sounds then.
    std::string addSound(int index, std::uintptr_t left, std::uintptr_t right, int frameCount) {
        if (_graph)
            return "sounds cannot be added once the first render has started";
        if (index < 0)
            return "a sound index must be 0 or more, not " + std::to_string(index);
        if (frameCount < 0)
            return "a sound cannot have a negative length";
        const auto* l = reinterpret_cast<const float*>(left);
        const auto* r = reinterpret_cast<const float*>(right);
        std::vector<float> interleaved(2 * std::size_t(frameCount));
        for (int i = 0; i < frameCount; ++i) {
            interleaved[2 * std::size_t(i)] = l[i];
            interleaved[2 * std::size_t(i) + 1] = r[i];
        }
        _sounds[index] = std::make_unique<engine::DecodedSound>(std::move(interleaved));
        return {};
    }

    /// Starts rendering the `count` notes stored at `notes` as triples of doubles (offsetMs, sampleIndex,
    /// volume); a render still running is abandoned. Nothing changes when the notes are refused.
    std::string start(std::uintptr_t notes, int count) {
        const auto* values = reinterpret_cast<const double*>(notes);
        app::NoteSequence performance;
        performance.reserve(std::size_t(count > 0 ? count : 0));
        for (int i = 0; i < count; ++i) {
            const double offsetMs = values[3 * i], index = values[3 * i + 1], volume = values[3 * i + 2];
            const std::string which = "note " + std::to_string(i + 1) + ": ";
            if (!std::isfinite(offsetMs) || offsetMs < 0)
                return which + "its offset must be a number of milliseconds of 0 or more";
            if (!(index >= 0 && index <= 4294967295.0) || index != std::floor(index))
                return which + "its sample index must be a whole number of 0 or more";
            if (!std::isfinite(volume))
                return which + "its volume must be a number";
            performance.push_back({offsetMs, std::uint32_t(index), volume});
        }
        try {
            if (!_graph)
                makeGraph();
            _graph->renderToWaveFile(performance);
        } catch (const std::exception& e) {
            return e.what();
        }
        _done = 0;
        _total = app::TackGraph::endFrameOf(performance);
        _error.clear();
        return {};
    }

    /// Renders the next block, or finishes the render: 1 when it did, 0 when no render is running, -1 when
    /// the render failed (error() tells why; the render is over).
    int tick() {
        if (!_timer)
            return 0;
        try {
            return _timer->tick() ? 1 : 0;
        } catch (const std::exception& e) {
            _timer->stop();
            _error = e.what();
            return -1;
        }
    }

    double done() const { return _done; }
    double total() const { return _total; }
    const std::string& error() const { return _error; }
    bool rendering() const { return _graph && _graph->isRendering(); }

    /// Where the finished file of the last completed render lies in the heap, and its size; 0 and 0 before
    /// the first render completes and while a render runs.
    std::uintptr_t waveAddress() const {
        const auto* wave = _graph ? _graph->getWaveFile() : nullptr;
        return wave ? std::uintptr_t(wave->data()) : 0;
    }
    int waveSize() const {
        const auto* wave = _graph ? _graph->getWaveFile() : nullptr;
        return wave ? int(wave->size()) : 0;
    }

private:
    void makeGraph() {
        engine::SoundList list;
        for (const auto& [index, sound] : _sounds)
            list.emplace_back(index, sound.get());
        auto timer = std::make_unique<app::SteppedRenderTimer>();
        app::SteppedRenderTimer* ticks = timer.get();
        _graph = std::make_unique<app::TackGraph>(list, std::move(timer));
        _timer = ticks;
        _graph->addProgressListener([this](double done, double total) {
            _done = done;
            _total = total;
        });
    }

    // Declared before the graph, so the synthesizer's sounds outlive it.
    std::map<std::int32_t, std::unique_ptr<engine::DecodedSound>> _sounds;
    std::unique_ptr<app::TackGraph> _graph;
    app::SteppedRenderTimer* _timer = nullptr; // owned by the graph
    double _done = 0;
    double _total = 0;
    std::string _error;
};

} // namespace

EMSCRIPTEN_BINDINGS(tackpiano_engine) {
    emscripten::class_<NoteRendererBinding>("NoteRendererBinding")
        .constructor<>()
        .function("addSound", &NoteRendererBinding::addSound)
        .function("start", &NoteRendererBinding::start)
        .function("tick", &NoteRendererBinding::tick)
        .function("done", &NoteRendererBinding::done)
        .function("total", &NoteRendererBinding::total)
        .function("error", &NoteRendererBinding::error)
        .function("rendering", &NoteRendererBinding::rendering)
        .function("waveAddress", &NoteRendererBinding::waveAddress)
        .function("waveSize", &NoteRendererBinding::waveSize);
}
