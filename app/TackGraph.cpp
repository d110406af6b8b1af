#include "app/TackGraph.h"

#include "engine/musicprocessor/MusicEventTypes.h"
#include "engine/musicprocessor/SortedEventList.h"
#include "engine/musicprocessor/SortedEventListError.h"
#include "engine/musicprocessor/graph/NoteRenderChain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace app {

using engine::Clock;

TackGraph::TackGraph(const engine::SoundList& sounds, std::unique_ptr<IRenderTimer> renderTimer)
    : synth(sounds), _mpg(RENDER_BLOCKSIZE), _renderTimer(std::move(renderTimer)) {
    if (!_renderTimer)
        throw std::invalid_argument("TackGraph needs a render timer");
    engine::wireNoteRenderChain(_mpg, clock, sequencer, synth, output);

    _renderTimer->setTickHandler([this] { renderSlice(); });
}

TackGraph::~TackGraph() {
    _renderTimer->stop();
}

double TackGraph::endFrameOf(const NoteSequence& performance) {
    // In this order, so the end is the same double whatever the offset: bars, seconds, frames.
    return barsOf(performance.back().offsetMs) * SECONDS_PER_BAR * SAMPLE_RATE + TAIL_FRAMES;
}

std::size_t TackGraph::waveFileSizeOf(const NoteSequence& performance) {
    if (performance.empty())
        return engine::WaveFile::HEADER_SIZE;
    // Whole blocks only, while a block's end stays below the end frame.
    const double blocks = std::ceil(endFrameOf(performance) / RENDER_BLOCKSIZE) - 1;
    return engine::WaveFile::HEADER_SIZE + std::size_t(blocks > 0 ? blocks : 0) * RENDER_BLOCKSIZE * 4;
}

void TackGraph::renderToWaveFile(const NoteSequence& performance) {
    if (performance.empty())
        throw std::invalid_argument("Cannot render a recording without notes");
    // The events are made before anything is stopped, so a refused performance leaves a running render be.
    auto events = std::make_unique<engine::SortedEventList>();
    for (const NoteRecord& note : performance) {
        try {
            events->pushTail(engine::MusicEventTypes::makeNoteOn(barsOf(note.offsetMs), note.sampleIndex,
                                                                 note.volume, 0, 0));
        } catch (const engine::SortedEventListError&) {
            throw std::invalid_argument("Cannot render a recording whose note times go backwards");
        }
    }
    const double endCount = endFrameOf(performance);
    // The file's size fields are 32 bits: a longer render could only produce a corrupt file.
    if (endCount * 4 + engine::WaveFile::HEADER_SIZE > double(std::numeric_limits<std::uint32_t>::max()))
        throw std::invalid_argument("Cannot render a recording this long: a wave file holds at most 4 GiB");

    _renderTimer->stop();
    // Every render starts from silence: notes still sounding from an earlier or abandoned render would
    // otherwise spill into this one's first seconds, and the same recording would not render the same.
    synth.stopAllVoices();
    // An empty sequence first, so the sequencer does not resume the new one from where the old one stood:
    // the position reset below reaches it only when the position actually changes.
    sequencer.setEvents(nullptr);
    sequencer.setEvents(std::move(events));
    clock.setRealParameterValue(Clock::P_POSITION(), 0);
    clock.setBoolParameterValue(Clock::P_PLAYING(), true);

    if (_waveSink) {
        _waveFile.emplace(2, 16, SAMPLE_RATE, *_waveSink);
    } else {
        _waveFile.emplace(2, 16, SAMPLE_RATE);
        // Room for every block this render writes, so appending a block never reallocates.
        const double blocks = std::ceil(endCount / RENDER_BLOCKSIZE) - 1;
        _waveFile->reserveFrames(std::size_t(blocks > 0 ? blocks : 0) * RENDER_BLOCKSIZE);
    }
    _mpg.startProcessing();

    _count = 0;
    _endCount = endCount;
    _waveFileByteArray = nullptr;
    _renderTimer->start(RENDER_PERIOD);
}

void TackGraph::renderSlice() {
    if (_count + RENDER_BLOCKSIZE < _endCount) {
        _mpg.process();
        // The wave file clamps each value to -1..1 as it converts it, which writes exactly the bytes that
        // clipping the block first would, in one pass over the block instead of two.
        try {
            _waveFile->write(*_mpg.getAudioInputBuffers(output));
        } catch (...) {
            stopRender(); // a sink that failed ends the render
            throw;
        }
        _count += RENDER_BLOCKSIZE;
        notifyProgress(_count, _endCount);
    } else {
        stopRender();
        if (_waveSink)
            _waveFile->finish();
        else
            _waveFileByteArray = &_waveFile->getWavefile();
        notifyProgress(_endCount, _endCount);
    }
}

void TackGraph::stopRender() {
    _renderTimer->stop();
    clock.setBoolParameterValue(Clock::P_PLAYING(), false);
    _mpg.stopProcessing();
}

std::vector<std::uint8_t> TackGraph::takeWaveFile() {
    if (_waveFileByteArray == nullptr)
        return {};
    std::vector<std::uint8_t> bytes = std::move(*_waveFileByteArray);
    _waveFileByteArray = nullptr;
    _waveFile.reset();
    return bytes;
}

std::vector<std::uint8_t>* TackGraph::getWaveFile() {
    return _waveFileByteArray;
}

int TackGraph::addProgressListener(ProgressListener listener) {
    _listeners.emplace(_nextListenerId, std::move(listener));
    return _nextListenerId++;
}

void TackGraph::removeProgressListener(int id) {
    const auto found = _listeners.find(id);
    if (found == _listeners.end())
        return;
    if (_notifying)
        _removed.push_back(id); // the listener may be the one running now
    else
        _listeners.erase(found);
}

void TackGraph::notifyProgress(double done, double total) {
    _notifying = true;
    // Walked by id, so a listener may add or remove listeners (itself too) while it is being told.
    for (auto it = _listeners.begin(); it != _listeners.end(); it = _listeners.upper_bound(it->first))
        if (std::find(_removed.begin(), _removed.end(), it->first) == _removed.end())
            it->second(done, total);
    _notifying = false;
    for (const int id : _removed)
        _listeners.erase(id);
    _removed.clear();
}

} // namespace app
