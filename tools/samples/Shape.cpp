// tack-shape: the note maker's own processing, between FluidSynth and LAME.
//
//   tack-shape midi NOTE CENTS OUT.mid        a one-note MIDI file: Honky-tonk piano, velocity 80, held 200
//   ms,
//                                             bent by CENTS (to correct the sample set's tuning)
//   tack-shape pitch NOTE RENDER.wav          prints the render's fundamental in cents off equal temperament
//   tack-shape shape OUTDIR NOTE=RENDER.wav...
//                                             gives every note its tack attack, trims it, evens the notes'
//                                             loudness, sets one gain for the set and writes
//                                             OUTDIR/"NOTE MF STAC.wav" (16-bit); prints what it did
#include "tools/samples/SampleDsp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

using namespace samples;

namespace {

// FluidSynth writes this many silent frames before the first note.
constexpr std::size_t RENDER_LEAD_IN = 64;
// The note is trimmed where it falls this far below its peak.
constexpr double TRIM_DB = -60.0;
constexpr double FADE_SECONDS = 0.010;
// The notes' loudness is matched over their first 100 ms.
constexpr std::size_t LOUDNESS_FRAMES = 4410;
// The loudest peak of the set before encoding; the MP3 encoder's ripple lifts peaks by a few tenths of a dB.
constexpr double SET_PEAK_DB = -1.5;
// A note whose peak would end up below this (a soft attack with much body) is raised to it: it comes out a
// little louder than the rest instead of looking like a weak file.
constexpr double PEAK_FLOOR_DB = -8.0;

// How much tack: the high-passed attack added to the note, and the jangle and click against its first 30 ms.
constexpr double BRIGHTNESS = 6.0;
constexpr double JANGLE = 0.8;
constexpr double CLICK = 1.2;

constexpr int VELOCITY = 80;
constexpr int HOLD_MS = 200;
constexpr int RENDER_MS = 2000;
constexpr int PROGRAM_HONKY_TONK = 3;

/// Deterministic noise, so that every run of the recipe makes the same files.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : _state(seed) {}
    double next() {
        _state = _state * 1664525u + 1013904223u;
        return static_cast<double>(_state >> 8) / 8388608.0 - 1.0;
    }

private:
    std::uint32_t _state;
};

std::string varLength(std::uint32_t value) {
    std::string bytes(1, static_cast<char>(value & 0x7f));
    while (value >>= 7)
        bytes.insert(bytes.begin(), static_cast<char>((value & 0x7f) | 0x80));
    return bytes;
}

void writeMidi(const std::string& path, int key, double bendCents) {
    // 1000 ticks per quarter at 1,000,000 microseconds per quarter: one tick is one millisecond.
    const int bend = std::clamp(8192 + static_cast<int>(std::lround(bendCents / 200.0 * 8192.0)), 0, 16383);
    std::string track;
    auto event = [&track](std::uint32_t delta, std::initializer_list<int> bytes) {
        track += varLength(delta);
        for (int b : bytes)
            track.push_back(static_cast<char>(b));
    };
    event(0, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40});
    event(0, {0xB0, 0x00, 0x00}); // bank 0
    event(0, {0xC0, PROGRAM_HONKY_TONK});
    event(0, {0xB0, 101, 0}), event(0, {0xB0, 100, 0}); // pitch-bend range ...
    event(0, {0xB0, 6, 2}), event(0, {0xB0, 38, 0});    // ... of 2 semitones
    event(0, {0xE0, bend & 0x7f, bend >> 7});
    event(0, {0x90, key, VELOCITY});
    event(HOLD_MS, {0x80, key, 0});
    event(RENDER_MS - HOLD_MS, {0xFF, 0x2F, 0x00});
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    std::string file =
        "MThd" + be32(6) + std::string("\0\0\0\1\x03\xE8", 6) + "MTrk" + be32(track.size()) + track;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

int keyOf(const std::string& note) {
    const auto key = midiKey(note);
    if (!key)
        throw std::runtime_error("not a note name: " + note);
    return *key;
}

/// The render without FluidSynth's lead-in, starting where the note first rises above the trim level.
Stereo noteOf(const Stereo& render) {
    Stereo note;
    if (render.frames() <= RENDER_LEAD_IN)
        throw std::runtime_error("render is empty");
    note.samples.assign(render.samples.begin() + 2 * RENDER_LEAD_IN, render.samples.end());
    const auto start = firstFrameAbove(note, peak(note) * fromDb(TRIM_DB));
    if (!start)
        throw std::runtime_error("render is silent");
    note.samples.erase(note.samples.begin(), note.samples.begin() + static_cast<std::ptrdiff_t>(2 * *start));
    return note;
}

/// The thumbtack attack: a hard tack meeting the string gives a click, a quickly dying ring of high, slightly
/// stretched and beating partials (the jangle), and a brighter first few tens of milliseconds of the note's
/// own tone. All three are added to the note: the click is over in a few milliseconds, the brightening in
/// about 30 ms, and the jangle's partials die with time constants of 15 to 70 ms (the higher, the faster),
/// leaving the body of the note alone.
Stereo withTackAttack(const Stereo& note, int key) {
    const double f0 = keyHz(key);
    const std::size_t frames = note.frames();
    const double attackRms = std::max(rms(note, 0, 1323), 1e-9); // first 30 ms
    Stereo out = note;

    // Brightness: the note's own signal through a zero-phase high-pass (a centred second difference, +12 dB
    // per octave, real gain), fading out over about 30 ms. A filter with phase shift would bend the pitch
    // while its share of the tone decays.
    for (int c = 0; c < 2; ++c) {
        auto x = [&note, c, frames](std::size_t f) {
            return f < frames ? static_cast<double>(note.samples[2 * f + static_cast<std::size_t>(c)]) : 0.0;
        };
        for (std::size_t f = 0; f < frames; ++f) {
            const double t = static_cast<double>(f) / RATE;
            const double highs = 0.5 * x(f) - 0.25 * ((f > 0 ? x(f - 1) : 0.0) + x(f + 1));
            out.samples[2 * f + static_cast<std::size_t>(c)] +=
                static_cast<float>(BRIGHTNESS * std::exp(-t / 0.030) * highs);
        }
    }

    // Jangle: pairs of partials 7 cents either side of the stretched harmonics between 1.8 and 12 kHz.
    std::vector<double> partials;
    for (int k = 2; k < 400; ++k) {
        const double hz = k * f0 * std::sqrt(1.0 + 0.0004 * k * k);
        if (hz > 12000)
            break;
        if (hz >= 1800)
            partials.push_back(hz);
    }
    const std::size_t stride = std::max<std::size_t>(1, (partials.size() + 11) / 12);
    Noise phases(static_cast<std::uint32_t>(key) * 7919u + 17u);
    std::vector<double> jangle(frames, 0.0);
    for (std::size_t i = 0; i < partials.size(); i += stride) {
        const double amplitude = 1.0 / std::sqrt(1.0 + static_cast<double>(i / stride));
        const double decay = std::clamp(0.070 * std::sqrt(2000.0 / partials[i]), 0.015, 0.070);
        for (double detune : {-7.0, 7.0}) {
            const double hz = partials[i] * std::pow(2.0, detune / 1200.0);
            const double phase = std::numbers::pi * phases.next();
            const std::size_t end = std::min(frames, static_cast<std::size_t>(decay * 8 * RATE));
            for (std::size_t f = 0; f < end; ++f) {
                const double t = static_cast<double>(f) / RATE;
                const double rise = std::min(1.0, t / 0.0003);
                jangle[f] +=
                    amplitude * rise * std::exp(-t / decay) * std::sin(2 * std::numbers::pi * hz * t + phase);
            }
        }
    }
    double jangleSquares = 0;
    for (std::size_t f = 0; f < std::min<std::size_t>(frames, 1323); ++f)
        jangleSquares += jangle[f] * jangle[f];
    const double jangleRms = std::sqrt(jangleSquares / 1323.0);
    const double jangleGain = jangleRms > 0 ? JANGLE * attackRms / jangleRms : 0.0;

    // Click: white noise dying with a 0.8 ms time constant, different in each channel.
    Noise click(static_cast<std::uint32_t>(key) * 104729u + 3u);
    const std::size_t clickFrames = std::min<std::size_t>(frames, 220);
    for (std::size_t f = 0; f < frames; ++f) {
        const double j = jangleGain * jangle[f];
        for (int c = 0; c < 2; ++c) {
            double s = j;
            if (f < clickFrames) {
                const double t = static_cast<double>(f) / RATE;
                s += CLICK * attackRms * std::exp(-t / 0.0008) * click.next();
            }
            out.samples[2 * f + static_cast<std::size_t>(c)] += static_cast<float>(s);
        }
    }
    return out;
}

/// Cuts the note where it has fallen below the trim level for good, fading its last 10 ms to silence. The
/// level is taken from the untreated note's peak, so the tack's click does not shorten the note.
void trimTail(Stereo& note, double notePeak) {
    const auto last = lastFrameAbove(note, notePeak * fromDb(TRIM_DB));
    const std::size_t frames = last ? *last + 1 : 0;
    note.samples.resize(2 * frames);
    const auto fade = std::min<std::size_t>(frames, static_cast<std::size_t>(FADE_SECONDS * RATE));
    for (std::size_t i = 0; i < fade; ++i) {
        const std::size_t f = frames - fade + i;
        const double g =
            0.5 + 0.5 * std::cos(std::numbers::pi * static_cast<double>(i + 1) / static_cast<double>(fade));
        note.samples[2 * f] = static_cast<float>(note.samples[2 * f] * g);
        note.samples[2 * f + 1] = static_cast<float>(note.samples[2 * f + 1] * g);
    }
}

struct Note {
    std::string name;
    int key = 0;
    Stereo audio;
    // Spectral centroids (Hz) of the first 30 ms and the first 150 ms, before and after the tack attack.
    double attackBefore = 0;
    double attackAfter = 0;
    double centroidBefore = 0;
    double centroidAfter = 0;
    double gain = 1;
};

int shape(const std::string& outDir, int count, char** args) {
    std::vector<Note> notes;
    for (int i = 0; i < count; ++i) {
        const std::string arg = args[i];
        const auto eq = arg.find('=');
        if (eq == std::string::npos)
            throw std::runtime_error("expected NOTE=RENDER.wav, got " + arg);
        Note note;
        note.name = arg.substr(0, eq);
        note.key = keyOf(note.name);
        const Stereo plain = noteOf(readWav(arg.substr(eq + 1)));
        note.attackBefore = spectralCentroid(plain, 0, 1323);
        note.centroidBefore = spectralCentroid(plain, 0, 6615);
        note.audio = withTackAttack(plain, note.key);
        trimTail(note.audio, peak(plain));
        note.attackAfter = spectralCentroid(note.audio, 0, 1323);
        note.centroidAfter = spectralCentroid(note.audio, 0, 6615);
        notes.push_back(std::move(note));
    }
    // Even out the loudness of the notes' first 100 ms, then one gain for the whole set, then lift the notes
    // whose peaks would be too low.
    double target = 0;
    for (const Note& note : notes)
        target += toDb(rms(note.audio, 0, LOUDNESS_FRAMES)) / static_cast<double>(notes.size());
    double loudest = 0;
    for (Note& note : notes) {
        note.gain = fromDb(target - toDb(rms(note.audio, 0, LOUDNESS_FRAMES)));
        loudest = std::max(loudest, peak(note.audio) * note.gain);
    }
    const double setGain = fromDb(SET_PEAK_DB) / loudest;
    std::printf("loudness target %.1f dBFS RMS before the set gain of %+.1f dB (loudest peak to %.1f dBFS)\n",
                target, toDb(setGain), SET_PEAK_DB);
    std::printf("%-5s %17s %17s %8s %8s %8s %8s\n", "note", "centroid 30 ms", "centroid 150 ms", "gain dB",
                "peak dB", "rms dB", "length s");
    for (Note& note : notes) {
        note.gain *= setGain;
        note.gain = std::max(note.gain, fromDb(PEAK_FLOOR_DB) / peak(note.audio));
        for (float& s : note.audio.samples)
            s = static_cast<float>(s * note.gain);
        std::printf("%-5s %6.0f -> %6.0f %6.0f -> %6.0f %+8.1f %8.1f %8.1f %8.3f\n", note.name.c_str(),
                    note.attackBefore, note.attackAfter, note.centroidBefore, note.centroidAfter,
                    toDb(note.gain), toDb(peak(note.audio)), toDb(rms(note.audio, 0, LOUDNESS_FRAMES)),
                    static_cast<double>(note.audio.frames()) / RATE);
        writeWav16(outDir + "/" + note.name + " MF STAC.wav", note.audio);
    }
    return 0;
}

int usage() {
    std::fprintf(stderr, "usage: tack-shape midi NOTE CENTS OUT.mid | pitch NOTE RENDER.wav | "
                         "shape OUTDIR NOTE=RENDER.wav...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc < 2)
            return usage();
        const std::string command = argv[1];
        if (command == "midi" && argc == 5) {
            writeMidi(argv[4], keyOf(argv[2]), std::stod(argv[3]));
            return 0;
        }
        if (command == "pitch" && argc == 4) {
            const int key = keyOf(argv[2]);
            // Measured over the length the note will have, as the finished file will be: where two detuned
            // strings beat, the strongest peak depends on the window.
            Stereo note = noteOf(readWav(argv[3]));
            trimTail(note, peak(note));
            std::printf("%.2f\n", cents(fundamentalHz(note, keyHz(key)), keyHz(key)));
            return 0;
        }
        if (command == "shape" && argc >= 4)
            return shape(argv[2], argc - 3, argv + 3);
        return usage();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tack-shape: %s\n", error.what());
        return 1;
    }
}
