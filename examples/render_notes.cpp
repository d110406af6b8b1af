// Renders four notes to a wave file with the engine alone: the same chain of processors the app renders
// recordings with (a clock, a sequencer, a sample-playing synthesizer, a stereo output), here playing three
// sounds made on the spot instead of the app's recordings. Then reads the file back and prints its length
// and loudest sample.
//
//   render_notes OUT.wav
//
// Start here to see how a graph is wired, how notes become events in bars, and how blocks come out.
#include "engine/musicprocessor/DecodedSound.h"
#include "engine/musicprocessor/MusicEventTypes.h"
#include "engine/musicprocessor/SortedEventList.h"
#include "engine/musicprocessor/graph/MusicProcessorGraph.h"
#include "engine/musicprocessor/graph/NoteRenderChain.h"
#include "engine/util/WaveFile.h"
#include "engine/util/WaveReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <numbers>
#include <vector>

namespace {

constexpr double RATE = 44100;
constexpr std::uint32_t BLOCK = 8192; // frames per block, as the app renders

// A plucked tone: a sine at `hertz` that dies away over `seconds`, the same on both sides.
engine::DecodedSound pluck(double hertz, double seconds) {
    std::vector<float> frames;
    for (int i = 0; i < int(seconds * RATE); ++i) {
        const double t = i / RATE;
        const auto value =
            float(0.5 * std::exp(-4 * t / seconds) * std::sin(2 * std::numbers::pi * hertz * t));
        frames.push_back(value); // left
        frames.push_back(value); // right
    }
    return engine::DecodedSound(std::move(frames));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_notes OUT.wav\n");
        return 2;
    }
    try {
        // The synthesizer plays numbered sounds; it borrows them, so they live as long as it does.
        engine::DecodedSound c4 = pluck(261.63, 1.0), e4 = pluck(329.63, 1.0), g4 = pluck(392.00, 1.5);
        const engine::SoundList sounds = {{0, &c4}, {1, &e4}, {2, &g4}};

        engine::MusicProcessorGraph graph(BLOCK);
        engine::Clock clock;
        engine::Sequencer sequencer;
        engine::SimpleSynth synth(sounds);
        engine::StereoOutputMusicProcessor output;
        engine::wireNoteRenderChain(graph, clock, sequencer, synth, output); // 60 beats a minute, 4/4

        // Notes are events timed in bars (a bar lasts 4 s here): sound index, then velocity 0..1.
        auto notes = std::make_unique<engine::SortedEventList>();
        notes->pushTail(engine::MusicEventTypes::makeNoteOn(0.000, 0, 0.9, 0));
        notes->pushTail(engine::MusicEventTypes::makeNoteOn(0.125, 1, 0.7, 0)); // half a second later
        notes->pushTail(engine::MusicEventTypes::makeNoteOn(0.250, 2, 0.7, 0));
        notes->pushTail(engine::MusicEventTypes::makeNoteOn(0.250, 0, 0.5, 0)); // a chord
        sequencer.setEvents(std::move(notes));
        clock.setBoolParameterValue(engine::Clock::P_PLAYING(), true);

        // Each call of process() renders one block; the output's input buffer holds it.
        engine::WaveFile wave(2, 16, std::uint32_t(RATE));
        graph.startProcessing();
        const double seconds = 3.0;
        for (double frame = 0; frame < seconds * RATE; frame += BLOCK) {
            graph.process();
            wave.write(*graph.getAudioInputBuffers(output));
        }
        graph.stopProcessing();

        const std::vector<std::uint8_t>& bytes = wave.getWavefile();
        std::ofstream(argv[1], std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

        // Read back from the file, as any other program would.
        std::ifstream in(argv[1], std::ios::binary);
        const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
        const auto layout =
            engine::WaveReader::layout(file.data(), file.size(), engine::WaveReader::Reading::Complete);
        const std::vector<float> samples = engine::WaveReader::decodeStereo(file.data(), layout);
        float peak = 0;
        for (const float s : samples)
            peak = std::max(peak, std::abs(s));
        std::printf("%s: %zu frames (%.2f s) of %u-bit stereo at %u Hz, loudest sample %.3f\n", argv[1],
                    layout.frames(), double(layout.frames()) / RATE, unsigned(layout.bitsPerSample),
                    unsigned(layout.sampleRate), double(peak));
        return peak > 0 ? 0 : 1; // four notes and nothing heard would be a fault
    } catch (const std::exception& e) {
        std::fprintf(stderr, "render_notes: %s\n", e.what());
        return 1;
    }
}
