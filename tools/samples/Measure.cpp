// tack-measure: decodes note recordings as the app does (libmpg123, gapless) and measures each one.
//
//   tack-measure [--check] DIR|FILE.mp3...
//
// Prints, per file: the fundamental (FFT peak near the pitch its name gives, in cents off equal temperament,
// A4 = 440 Hz), the onset (first sample above -40 dBFS), the peak, the RMS of the first 100 ms and of the
// whole note, and the length. With --check it also holds the set to the instrument's limits and exits 1 when
// a file misses one: within 25 cents, onset within 3 ms, peak -9 to -1 dBFS, first-100-ms RMS of all files
// within 6 dB, 0.25 to 1.5 s long, and (for a folder) an mp3list.txt that lists exactly its MP3 files in byte
// order.
#include "platform/mp3/Mp3Decoder.h"
#include "tools/samples/SampleDsp.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace samples;
namespace fs = std::filesystem;

namespace {

constexpr double MAX_CENTS = 25.0;
constexpr double MAX_ONSET_MS = 3.0;
constexpr double MIN_PEAK_DB = -9.0;
constexpr double MAX_PEAK_DB = -1.0;
constexpr double MAX_LOUDNESS_SPAN_DB = 6.0;
constexpr double MIN_SECONDS = 0.25;
constexpr double MAX_SECONDS = 1.5;
constexpr double ONSET_DB = -40.0;

struct Measurement {
    std::string file;
    int key = 0;
    double cents = 0;
    double onsetMs = -1;
    double peakDb = 0;
    double rms100Db = 0;
    double rmsDb = 0;
    double seconds = 0;
};

/// "G#1 MF STAC.mp3" -> "G#1": the note name is the file name up to its first blank or dot.
std::string noteName(const fs::path& path) {
    const std::string stem = path.filename().string();
    return stem.substr(0, stem.find_first_of(" ."));
}

Measurement measure(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.string());
    Stereo audio;
    try {
        audio.samples = platform::Mp3Decoder::decodeAll(file.readAll());
    } catch (const platform::Mp3Error& error) {
        throw std::runtime_error(path.filename().string() + ": " + error.what());
    }
    Measurement m;
    m.file = path.filename().string();
    const auto key = midiKey(noteName(path));
    if (!key)
        throw std::runtime_error(m.file + ": the file name does not start with a note name");
    m.key = *key;
    m.cents = cents(fundamentalHz(audio, keyHz(m.key)), keyHz(m.key));
    if (const auto onset = firstFrameAbove(audio, fromDb(ONSET_DB)))
        m.onsetMs = static_cast<double>(*onset) * 1000.0 / RATE;
    m.peakDb = toDb(peak(audio));
    m.rms100Db = toDb(rms(audio, 0, 4410));
    m.rmsDb = toDb(rms(audio, 0, audio.frames()));
    m.seconds = static_cast<double>(audio.frames()) / RATE;
    return m;
}

std::vector<std::string> checkList(const fs::path& dir, const std::vector<fs::path>& files) {
    std::vector<std::string> expected;
    for (const fs::path& f : files)
        expected.push_back(f.filename().string());
    std::sort(expected.begin(), expected.end()); // std::string orders by byte value
    std::ifstream in(dir / "mp3list.txt");
    if (!in)
        return {"mp3list.txt is missing"};
    std::vector<std::string> listed;
    for (std::string line; std::getline(in, line);)
        listed.push_back(line);
    if (listed != expected)
        return {"mp3list.txt does not list the folder's MP3 files one per line in byte order"};
    return {};
}

} // namespace

int main(int argc, char** argv) {
    bool check = false;
    std::vector<fs::path> files;
    std::vector<std::string> problems;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--check") {
                check = true;
            } else if (fs::is_directory(arg)) {
                std::vector<fs::path> found;
                for (const auto& entry : fs::directory_iterator(arg))
                    if (entry.path().extension() == ".mp3")
                        found.push_back(entry.path());
                if (found.empty())
                    problems.push_back(arg + " holds no MP3 file");
                if (check) {
                    for (std::string& problem : checkList(arg, found))
                        problems.push_back(std::move(problem));
                }
                files.insert(files.end(), found.begin(), found.end());
            } else {
                files.emplace_back(arg);
            }
        }
        if (files.empty()) {
            std::fprintf(stderr, "usage: tack-measure [--check] DIR|FILE.mp3...  (no MP3 file given)\n");
            return 2;
        }
        std::vector<Measurement> measured;
        for (const fs::path& f : files)
            measured.push_back(measure(f));
        std::sort(measured.begin(), measured.end(),
                  [](const Measurement& a, const Measurement& b) { return a.key < b.key; });

        std::printf("%-18s %7s %9s %8s %9s %8s %8s\n", "file", "cents", "onset ms", "peak dB", "rms100 dB",
                    "rms dB", "length s");
        double loudest = -1e9;
        double softest = 1e9;
        for (const Measurement& m : measured) {
            std::printf("%-18s %+7.1f %9.2f %8.2f %9.2f %8.2f %8.3f\n", m.file.c_str(), m.cents, m.onsetMs,
                        m.peakDb, m.rms100Db, m.rmsDb, m.seconds);
            loudest = std::max(loudest, m.rms100Db);
            softest = std::min(softest, m.rms100Db);
            auto fail = [&](const char* what) { problems.push_back(m.file + ": " + what); };
            if (std::fabs(m.cents) > MAX_CENTS)
                fail("out of tune by more than 25 cents");
            if (m.onsetMs < 0 || m.onsetMs > MAX_ONSET_MS)
                fail("does not start within 3 ms");
            if (m.peakDb < MIN_PEAK_DB || m.peakDb > MAX_PEAK_DB)
                fail("peak outside -9 to -1 dBFS");
            if (m.seconds < MIN_SECONDS || m.seconds > MAX_SECONDS)
                fail("not 0.25 to 1.5 s long");
        }
        std::printf("first-100-ms RMS spans %.2f dB over %zu files\n", loudest - softest, measured.size());
        if (loudest - softest > MAX_LOUDNESS_SPAN_DB)
            problems.push_back("the first-100-ms RMS of the files spans more than 6 dB");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tack-measure: %s\n", error.what());
        return 1;
    }
    if (!check)
        return 0;
    for (const std::string& problem : problems)
        std::printf("FAIL %s\n", problem.c_str());
    if (problems.empty())
        std::printf("every file is within the limits\n");
    return problems.empty() ? 0 : 1;
}
