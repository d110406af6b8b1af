#pragma once

// The body of every Google Benchmark main() here: run the benchmarks the flags select, then print the
// figures they recorded beside their goals.
#include "bench/support/Figures.h"

#include <benchmark/benchmark.h>

namespace bench {

inline int runBenchmarksAndPrintFigures(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printFigures();
    return 0;
}

} // namespace bench
