#pragma once

#include "app/vo/NoteRecord.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

/// The benchmark's performance: `notes` notes at whole-millisecond offsets spread over `lengthMs`,
/// random catalogue indices 0 to 36 and the tiles' three volumes. The same seed gives the same notes on
/// every machine (no standard distribution is used, their output is not portable).
inline app::NoteSequence seededPerformance(std::uint32_t seed = 20261223, int notes = 240,
                                           int lengthMs = 60000) {
    std::mt19937 rng(seed);
    static constexpr double VOLUMES[] = {1.0, 0.5, 0.2};
    app::NoteSequence sequence;
    for (int i = 0; i < notes; ++i)
        sequence.push_back(
            {double(rng() % std::uint32_t(lengthMs)), std::uint32_t(rng() % 37), VOLUMES[rng() % 3]});
    std::stable_sort(
        sequence.begin(), sequence.end(),
        [](const app::NoteRecord& a, const app::NoteRecord& b) { return a.offsetMs < b.offsetMs; });
    sequence.front().offsetMs = 0; // a recording starts with its first note
    return sequence;
}

inline void writeCsv(const app::NoteSequence& sequence, const std::string& path) {
    std::ofstream out(path);
    out << "offsetMs,sampleIndex,volume\n";
    for (const auto& note : sequence)
        out << note.offsetMs << ',' << note.sampleIndex << ',' << note.volume << '\n';
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

/// The MIDI key of each catalogue index (G#1 is index 0 ... B7 is index 36).
inline int midiKeyOf(std::uint32_t sampleIndex) {
    static constexpr int KEYS[37] = {32, 38, 44, 50, 53, 55, 56, 57,  58,  60,  62, 63, 64,
                                     65, 68, 70, 72, 73, 74, 75, 76,  77,  79,  80, 81, 82,
                                     84, 85, 86, 87, 89, 90, 96, 104, 105, 106, 107};
    return KEYS[sampleIndex % 37];
}

/// The same notes as a one-track MIDI file for a General MIDI synthesizer: program 4 (honky-tonk piano),
/// each note held `holdMs` (the recordings are staccato), velocity scaled from the volume, and the track
/// ending `tailMs` after the last note, as the renderer's file does.
inline void writeMidi(const app::NoteSequence& sequence, const std::string& path, int holdMs = 200,
                      int tailMs = 3000) {
    struct Ev {
        std::uint32_t ms;
        int order; // note-offs before note-ons at the same millisecond
        std::uint8_t status, data1, data2;
    };
    std::vector<Ev> events;
    for (const auto& note : sequence) {
        const auto ms = std::uint32_t(note.offsetMs);
        const auto key = std::uint8_t(midiKeyOf(note.sampleIndex));
        const auto velocity = std::uint8_t(std::clamp(int(note.volume * 127 + 0.5), 1, 127));
        events.push_back({ms, 1, 0x90, key, velocity});
        events.push_back({ms + std::uint32_t(holdMs), 0, 0x80, key, 0});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Ev& a, const Ev& b) { return a.ms != b.ms ? a.ms < b.ms : a.order < b.order; });

    std::vector<std::uint8_t> track;
    const auto varLen = [&](std::uint32_t v) {
        std::uint8_t buf[5];
        int n = 0;
        buf[n++] = v & 0x7F;
        while (v >>= 7)
            buf[n++] = std::uint8_t(0x80 | (v & 0x7F));
        while (n)
            track.push_back(buf[--n]);
    };
    // One tick is one millisecond: 1000 ticks per quarter note at 1,000,000 microseconds per quarter.
    track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40});
    track.insert(track.end(), {0x00, 0xC0, 0x03});
    std::uint32_t now = 0;
    for (const auto& e : events) {
        varLen(e.ms - now);
        now = e.ms;
        track.insert(track.end(), {e.status, e.data1, e.data2});
    }
    const std::uint32_t end = std::uint32_t(sequence.back().offsetMs) + std::uint32_t(tailMs);
    varLen(end > now ? end - now : 0);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd',  0,    0,   0,   6,   0,
                                      0,   0,   1,   0x03, 0xE8, 'M', 'T', 'r', 'k'};
    const auto size = std::uint32_t(track.size());
    file.insert(file.end(), {std::uint8_t(size >> 24), std::uint8_t(size >> 16), std::uint8_t(size >> 8),
                             std::uint8_t(size)});
    file.insert(file.end(), track.begin(), track.end());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace bench
