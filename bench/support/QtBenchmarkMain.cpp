// The main() of a benchmark program that needs a QCoreApplication (timers, an event loop, the app's
// resources) and otherwise runs as the library's own main does: every benchmark the flags select.
#include "bench/support/Figures.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::printFigures();
    return 0;
}
