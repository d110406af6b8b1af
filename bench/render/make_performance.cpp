// render-bench-performance: writes the benchmark's seeded performance as a performance file for
// tackpiano-render and as a MIDI file for a General MIDI synthesizer, for fluidsynth-compare.sh.
#include "bench/support/SeededPerformance.h"

#include <exception>
#include <iostream>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::cerr << "usage: render-bench-performance OUT.csv OUT.mid\n";
        return 2;
    }
    try {
        const auto performance = bench::seededPerformance();
        bench::writeCsv(performance, argv[1]);
        bench::writeMidi(performance, argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "render-bench-performance: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
