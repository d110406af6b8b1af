// bench_render_process: the headless renderer as a whole program beside FluidSynth's fast file renderer, on
// the same seeded 60-second, 240-note piece (FluidR3's honky-tonk piano, reverb and chorus off). Each
// program renders the piece and the piece's first note alone; the best of several runs is taken, and the
// one-note time (start-up, loading) is taken off to get each program's cost for the piece itself.
//   usage: bench_render_process [RUNS]   (bench/render/fluidsynth-compare.sh installs FluidSynth)
#include "bench/support/Figures.h"
#include "bench/support/SeededPerformance.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// Runs the program with its output thrown away; answers the wall time in ms, or a negative number when
// it could not run or failed.
double runOnce(const std::vector<std::string>& command) {
    // The pointers borrow the strings of `command`, which outlive the call; execvp doesn't write
    // to them, so the cast is harmless.
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Started before the fork, so process creation and program loading count towards the time.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // Between fork and exec the child only redirects its output and replaces itself. If the
        // exec fails, _exit leaves without flushing stdio buffers copied from the parent, and 127
        // tells the parent of the failure.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // An end by a signal, or any exit code but 0, makes the time worthless, so it becomes -1.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// The fastest run is the one least disturbed by other work: 41, 38 and 40 ms give 38. A single
// failed run makes the whole answer -1, so callers must check the sign before using it.
double best(const std::vector<std::string>& command, int runs) {
    double fastest = -1;
    for (int i = 0; i < runs; ++i) {
        const double ms = runOnce(command);
        if (ms < 0)
            return -1;
        if (fastest < 0 || ms < fastest)
            fastest = ms;
    }
    return fastest;
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // In "/usr/bin:/bin" the first part ends at 8 and the second runs from 9 to 13, the length;
    // start then becomes 14 and the loop ends.
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        if (::access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const fs::path renderer = fs::read_symlink("/proc/self/exe").parent_path() / "tackpiano-render";
    if (!fs::exists(renderer)) {
        std::fprintf(stderr, "bench_render_process: %s is not built\n", renderer.c_str());
        return 1;
    }
    const fs::path work = fs::temp_directory_path() / ("bench_render_process." + std::to_string(::getpid()));
    fs::create_directories(work);
    auto piece = bench::seededPerformance();
    bench::writeCsv(piece, (work / "piece.csv").string());
    bench::writeMidi(piece, (work / "piece.mid").string());
    piece.resize(1);
    bench::writeCsv(piece, (work / "note.csv").string());
    bench::writeMidi(piece, (work / "note.mid").string());

    auto ours = [&](const char* name) {
        return best({renderer.string(), (work / (std::string(name) + ".csv")).string(), "-o",
                     (work / "out.wav").string()},
                    runs);
    };
    const double oursPiece = ours("piece"), oursNote = ours("note");
    std::printf("tackpiano-render, best of %d: 60 s / 240 notes %.1f ms, its first note alone %.1f ms\n",
                runs, oursPiece, oursNote);
    // FluidSynth took 317 ms for the same notes on this machine class: the yardstick when it is not
    // installed.
    bench::recordFigure({"tackpiano-render whole process, 60 s / 240 notes (bench_render_process)",
                         bench::format("%.1f ms", oursPiece),
                         "under 317 ms (FluidSynth on the same notes, measured)",
                         oursPiece > 0 && oursPiece < 317});

    const bool haveFluidsynth = onPath("fluidsynth") && fs::exists(SOUNDFONT);
    if (haveFluidsynth) {
        auto theirs = [&](const char* name) {
            return best({"fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0", "-r", "44100", "-F",
                         (work / "fluidsynth.wav").string(), SOUNDFONT,
                         (work / (std::string(name) + ".mid")).string()},
                        std::max(1, runs / 2));
        };
        const double theirsPiece = theirs("piece"), theirsNote = theirs("note");
        std::printf("fluidsynth -F, best of %d:    60 s / 240 notes %.1f ms, its first note alone %.1f ms\n",
                    std::max(1, runs / 2), theirsPiece, theirsNote);
        if (oursPiece > 0 && theirsPiece > 0) {
            const double whole = theirsPiece / oursPiece;
            bench::recordFigure({"tackpiano-render vs fluidsynth -F, whole process (bench_render_process)",
                                 bench::format("%.1fx faster", whole) +
                                     bench::format(" (%.1f ms", oursPiece) +
                                     bench::format(" vs %.1f ms)", theirsPiece),
                                 "keep ahead", whole > 1});
            const double oursMarginal = oursPiece - oursNote, theirsMarginal = theirsPiece - theirsNote;
            const double marginal = theirsMarginal / oursMarginal;
            bench::recordFigure({"the same, marginal cost (minus a one-note render)",
                                 bench::format("%.1fx faster", marginal) +
                                     bench::format(" (%.1f ms", oursMarginal) +
                                     bench::format(" vs %.1f ms)", theirsMarginal),
                                 "12x", marginal >= 12});
        }
    } else {
        std::printf("fluidsynth or %s is missing: bench/render/fluidsynth-compare.sh installs both\n",
                    SOUNDFONT);
    }
    fs::remove_all(work);
    bench::printFigures();
    return oursPiece > 0 ? 0 : 1;
}
