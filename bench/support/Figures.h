#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

/// One figure of the performance table: what was measured, beside the goal it is held to. Benchmarks
/// record their figures as they run; the program prints them all after its benchmarks, so one run of
/// every bench_* program lists the whole table.
struct Figure {
    std::string name;
    std::string measured;
    std::string goal;
    bool met;
};

inline std::vector<Figure>& figures() {
    static std::vector<Figure> all;
    return all;
}

/// Records a figure; a later one of the same name replaces it (a benchmark that runs again).
inline void recordFigure(Figure figure) {
    for (Figure& known : figures())
        if (known.name == figure.name) {
            known = std::move(figure);
            return;
        }
    figures().push_back(std::move(figure));
}

inline std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

/// Prints the recorded figures, one a line: "figure: NAME: MEASURED | goal: GOAL | met" (or "NOT met").
inline void printFigures() {
    for (const Figure& f : figures())
        std::printf("figure: %s: %s | goal: %s | %s\n", f.name.c_str(), f.measured.c_str(), f.goal.c_str(),
                    f.met ? "met" : "NOT met");
    std::fflush(stdout);
}

} // namespace bench
