// tackpiano-render: renders a performance file to a wave file through the app's own renderer, as fast as
// the machine allows.
#include "app/SteppedRenderTimer.h"
#include "app/TackGraph.h"
#include "tools/render/PerformanceFile.h"
#include "tools/render/SoundFolder.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* USAGE =
    "usage: tackpiano-render [--sounds DIR] PERFORMANCE.csv -o OUT.wav\n"
    "  PERFORMANCE.csv  one note a line: offsetMs,sampleIndex,volume (header and # comments allowed)\n"
    "  --sounds DIR     take note i from DIR/i.mp3 or DIR/i.wav instead of the app's catalogue\n";

// Writes the bytes to a temporary file beside `path` and renames it over `path`, so a reader never sees
// a half-written file and a failure leaves no file behind.
void writeAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path target(path);
    const std::string tempName =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(tempName.begin(), tempName.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw std::runtime_error("cannot create a file beside " + path + ": " + std::strerror(errno));
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(name.data());
            throw std::runtime_error("cannot write " + path + ": " + why);
        }
        written += std::size_t(n);
    }
    // mkstemp makes the file private; a rendered wave file is an ordinary document.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(name.data());
        throw std::runtime_error("cannot write " + path + ": " + why);
    }
    if (std::rename(name.data(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(name.data());
        throw std::runtime_error("cannot write " + path + ": " + why);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    std::string soundsDir, input, output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
            std::cerr << "tackpiano-render: " << input << ": " << e.what() << "\n";
            return 1;
        }
        const auto sounds = soundsDir.empty() ? tools::SoundFolder::fromCatalogue()
                                              : tools::SoundFolder::fromDirectory(soundsDir);
        for (std::size_t i = 0; i < performance.size(); ++i)
            if (!sounds->has(performance[i].sampleIndex)) {
                std::cerr << "tackpiano-render: " << input << ": note " << i + 1 << " (sampleIndex "
                          << performance[i].sampleIndex << "): no sound for this index in "
                          << (soundsDir.empty() ? std::string("the catalogue") : soundsDir) << "\n";
                return 1;
            }

        auto timer = std::make_unique<app::SteppedRenderTimer>();
        app::SteppedRenderTimer& ticks = *timer;
        app::TackGraph graph(sounds->soundList(), std::move(timer));
        const bool interactive = ::isatty(STDERR_FILENO);
        int shownPercent = -1, shownDecile = 0;
        graph.addProgressListener([&](double done, double total) {
            const int percent = int(100 * done / total);
            if (percent == shownPercent)
                return;
            shownPercent = percent;
            if (interactive)
                std::fprintf(stderr, "\rrendering %s: %3d%%", input.c_str(), percent);
            else if (percent / 10 != shownDecile || done == total)
                std::fprintf(stderr, "rendering %s: %d%%\n", input.c_str(), percent);
            shownDecile = percent / 10;
        });
        graph.renderToWaveFile(performance);
        ticks.runUntilStopped();
        if (interactive)
            std::fputc('\n', stderr);

        const std::vector<std::uint8_t>* wave = graph.getWaveFile();
        if (!wave)
            throw std::runtime_error("the render did not complete");
        writeAtomically(output, *wave);
        std::fprintf(stderr, "wrote %s: %zu bytes, %.3f s\n", output.c_str(), wave->size(),
                     double(wave->size() - 44) / 4.0 / 44100.0);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "tackpiano-render: " << e.what() << "\n";
        return 1;
    }
}
