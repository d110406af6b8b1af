// tackpiano-render: renders a performance file to a wave file through the app's own renderer, as fast as
// the machine allows.
#include "app/SteppedRenderTimer.h"
#include "app/TackGraph.h"
#include "app/assets/mp3/NoteCatalogue.h"
#include "engine/util/WaveFile.h"
#include "tools/render/AtomicFileSink.h"
#include "tools/render/PerformanceFile.h"
#include "tools/render/SoundFolder.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr const char* USAGE =
    "usage: tackpiano-render [--sounds DIR] PERFORMANCE.csv -o OUT.wav\n"
    "  PERFORMANCE.csv  one note a line: offsetMs,sampleIndex,volume (header and # comments allowed)\n"
    "  --sounds DIR     take note i from DIR/i.mp3 or DIR/i.wav instead of the app's catalogue\n";

} // namespace

int main(int argc, char* argv[]) {
    std::string soundsDir, input, output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option counts only when a value follows it. A trailing -o falls through to the
        // unknown option branch, while a value that starts with a dash is taken as it is.
        if ((arg == "--sounds" || arg == "-o") && i + 1 < argc) {
            (arg == "-o" ? output : soundsDir) = argv[++i];
        } else if (arg == "-h" || arg == "--help") {
            std::cout << USAGE;
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            std::cerr << "tackpiano-render: unknown option " << arg << "\n" << USAGE;
            return 2;
        } else if (input.empty()) {
            input = arg;
        } else {
            std::cerr << "tackpiano-render: more than one performance file given\n" << USAGE;
            return 2;
        }
    }
    if (input.empty() || output.empty()) {
        std::cerr << USAGE;
        return 2;
    }

    try {
        app::NoteSequence performance;
        try {
            performance = tools::PerformanceFile::read(input);
        } catch (const tools::PerformanceFileError& e) {
            // The parser's message gives only the line, so the file name is put in front here.
            std::cerr << "tackpiano-render: " << input << ": " << e.what() << "\n";
            return 1;
        }
        // Only the notes the performance plays are decoded (side by side on the machine's cores).
        std::set<std::uint32_t> played;
        // The set drops repeats and sorts: notes 5, 3, 5 give the indices 3 and 5. An index
        // outside the catalogue is left out here and refused by the has() check below.
        for (const app::NoteRecord& note : performance)
            if (note.sampleIndex < std::uint32_t(app::NoteCatalogue::NOTE_COUNT))
                played.insert(note.sampleIndex);
        const std::vector<std::uint32_t> indices(played.begin(), played.end());
        // The indices narrow only the catalogue; a folder offers every numbered file it holds,
        // played or not.
        const auto sounds = soundsDir.empty() ? tools::SoundFolder::fromCatalogue(indices)
                                              : tools::SoundFolder::fromDirectory(soundsDir);
        // Missing sounds are found before the output sink exists, so this exit leaves the output
        // alone. The number shown counts notes from 1, not lines, so a header or comments make the
        // two differ.
        for (std::size_t i = 0; i < performance.size(); ++i)
            if (!sounds->has(performance[i].sampleIndex)) {
                std::cerr << "tackpiano-render: " << input << ": note " << i + 1 << " (sampleIndex "
                          << performance[i].sampleIndex << "): no sound for this index in "
                          << (soundsDir.empty() ? std::string("the catalogue") : soundsDir) << "\n";
                return 1;
            }

        auto timer = std::make_unique<app::SteppedRenderTimer>();
        // The reference is taken before the move, because timer is empty afterwards while the
        // graph owns the object that still has to be run. The sounds are declared before the graph
        // so that they outlive it.
        app::SteppedRenderTimer& ticks = *timer;
        app::TackGraph graph(sounds->soundList(), std::move(timer));
        const bool interactive = ::isatty(STDERR_FILENO);
        // Starting at -1 lets even 0 percent be drawn on a terminal, while decile 0 keeps a log
        // silent until 10 percent.
        int shownPercent = -1, shownDecile = 0;
        graph.addProgressListener([&](double done, double total) {
            const int percent = int(100 * done / total);
            if (percent == shownPercent)
                return;
            shownPercent = percent;
            // On a terminal the carriage return redraws one line. Elsewhere a line is printed only
            // when the tens digit changes, so going from 19 to 20 prints and from 20 to 21 does
            // not.
            if (interactive)
                std::fprintf(stderr, "\rrendering %s: %3d%%", input.c_str(), percent);
            else if (percent / 10 != shownDecile || done == total)
                std::fprintf(stderr, "rendering %s: %d%%\n", input.c_str(), percent);
            shownDecile = percent / 10;
        });
        // The bytes go to the file block by block as they are made; the whole render is never in memory.
        tools::AtomicFileSink file(output);
        graph.setWaveSink(&file);
        bool completed = false;
        std::size_t blocks = 0;
        // Each call short of the total counts as one block, and the call that reaches it marks the
        // end without adding a block.
        graph.addProgressListener([&](double done, double total) {
            if (done < total)
                ++blocks;
            else
                completed = true;
        });
        // The sink and both listeners have to be in place before this. completed is looked at only
        // after the tick loop has returned.
        graph.renderToWaveFile(performance);
        ticks.runUntilStopped();
        if (interactive)
            std::fputc('\n', stderr);
        // This check stands before commit(), so a render that stopped early is never committed.
        if (!completed)
            throw std::runtime_error("the render did not complete");
        file.commit();
        // The size is worked out from the block count at 4 bytes a frame, two 16-bit channels. For
        // example, 176400 data bytes are 44100 frames and print as 1.000 s.
        const std::size_t bytes =
            engine::WaveFile::HEADER_SIZE + 4 * blocks * app::TackGraph::RENDER_BLOCKSIZE;
        std::fprintf(stderr, "wrote %s: %zu bytes, %.3f s\n", output.c_str(), bytes,
                     double(bytes - engine::WaveFile::HEADER_SIZE) / 4.0 / 44100.0);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "tackpiano-render: " << e.what() << "\n";
        return 1;
    }
}
