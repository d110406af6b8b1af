// render-bench-performance: writes the benchmark's seeded performance as a performance file for
// tackpiano-render and as a MIDI file for a General MIDI synthesizer, for fluidsynth-compare.sh. With
// --first-note it writes the performance's first note alone instead: the start-up cost that the
// comparison takes off each renderer's time to get its cost per piece.
#include "bench/support/SeededPerformance.h"

#include <exception>
#include <iostream>
#include <string>

int main(int argc, char* argv[]) {
    const bool firstNote = argc == 4 && std::string(argv[1]) == "--first-note";
    if (argc != 3 && !firstNote) {
        std::cerr << "usage: render-bench-performance [--first-note] OUT.csv OUT.mid\n";
        return 2;
    }
    try {
        auto performance = bench::seededPerformance();
        if (firstNote)
            performance.resize(1);
        bench::writeCsv(performance, argv[argc - 2]);
        bench::writeMidi(performance, argv[argc - 1]);
    } catch (const std::exception& e) {
        std::cerr << "render-bench-performance: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
