// The main() of a benchmark program that needs a QCoreApplication (timers, an event loop, the app's
// resources) and otherwise runs as the library's own main does: every benchmark the flags select.
#include "bench/support/BenchmarkMain.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::runBenchmarksAndPrintFigures(argc, argv);
}
