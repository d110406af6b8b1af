/*
 * Converts between MIDI notes, grid cells, note names and places on a tile. cellForNote and
 * noteForCell undo each other and share rowLength, so a change to one needs the same change to the
 * other. Both give -1 where nothing fits, and labelForCell relies on noteName turning that -1 into
 * an empty label.
 */
#include "app/util/MidiMapping.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace app {

namespace {

constexpr int LOWEST_NOTE = 0;
constexpr int HIGHEST_NOTE = 127;
constexpr int HIGHEST_VELOCITY = 127;
constexpr std::array<std::string_view, 12> NAMES{"C",  "C#", "D",  "D#", "E",  "F",
                                                 "F#", "G",  "G#", "A",  "A#", "B"};
// The letters' semitones above C.
constexpr std::array<int, 7> LETTER_SEMITONES{9, 11, 0, 2, 4, 5, 7}; // A B C D E F G

bool isNote(int note) {
    return note >= LOWEST_NOTE && note <= HIGHEST_NOTE;
}

// The columns of one row of notes: a drum pad's rows are four notes long whatever the grid's width.
int rowLength(MidiMapping::Arrangement arrangement, int cols) {
    return arrangement == MidiMapping::Arrangement::DrumPad ? MidiMapping::DRUM_PAD_COLUMNS : cols;
}

std::optional<int> parseInt(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so the end test refuses "36x"; empty
    // and overflowing text come back as errors. A leading minus is read, which the octave -1
    // needs.
    if (error != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

} // namespace

MidiMapping::MidiMapping(int rows, int cols, int baseNote, Arrangement arrangement)
    : _rows(std::max(0, rows)), _cols(std::max(0, cols)),
      _baseNote(std::clamp(baseNote, LOWEST_NOTE, HIGHEST_NOTE)), _arrangement(arrangement) {}

int MidiMapping::cellForNote(int note) const {
    // A chromatic row is as long as the grid is wide, so zero columns must be turned away before
    // the division.
    if (!isNote(note) || note < _baseNote || _cols == 0)
        return -1;
    const int offset = note - _baseNote;
    const int length = rowLength(_arrangement, _cols);
    const int row = offset / length;
    const int col = offset % length;
    // The column test matters for a drum pad on a grid narrower than four: with three columns, a
    // row's fourth note has no cell.
    if (row >= _rows || col >= _cols)
        return -1;
    // Drum-pad cells still count the grid's full width: with base 36 and six columns, note 41 is
    // offset 5, row 1, column 1, so cell 7.
    return row * _cols + col;
}

int MidiMapping::noteForCell(int cell) const {
    if (cell < 0 || cell >= _rows * _cols)
        return -1;
    const int row = cell / _cols;
    const int col = cell % _cols;
    const int length = rowLength(_arrangement, _cols);
    if (col >= length)
        return -1;
    const int note = _baseNote + row * length + col;
    return isNote(note) ? note : -1;
}

std::string MidiMapping::labelForCell(int cell) const {
    return noteName(noteForCell(cell));
}

std::string MidiMapping::noteName(int note) {
    if (!isNote(note))
        return {};
    return std::string(NAMES[static_cast<std::size_t>(note % 12)]) + std::to_string(note / 12 - 1);
}

std::optional<int> MidiMapping::parseNote(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    if (std::isdigit(static_cast<unsigned char>(text.front())) != 0) {
        const auto number = parseInt(text);
        return number && isNote(*number) ? number : std::nullopt;
    }
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    if (letter < 'A' || letter > 'G')
        return std::nullopt;
    int semitone = LETTER_SEMITONES[static_cast<std::size_t>(letter - 'A')];
    text.remove_prefix(1);
    // Only a small b is a flat, so "bb2" is B flat: 3 * 12 + 11 - 1 = 46.
    if (!text.empty() && (text.front() == '#' || text.front() == 'b')) {
        semitone += text.front() == '#' ? 1 : -1;
        text.remove_prefix(1);
    }
    const auto octave = parseInt(text);
    if (!octave || *octave < -1 || *octave > 9)
        return std::nullopt;
    // The semitone may be -1 or 12 here, which crosses the octave: "Cb4" is 60 - 1 = 59, which
    // noteName calls "B3".
    const int note = (*octave + 1) * 12 + semitone;
    return isNote(note) ? std::optional<int>(note) : std::nullopt;
}

std::optional<MidiMapping::Arrangement> MidiMapping::parseArrangement(std::string_view text) {
    for (Arrangement arrangement : {Arrangement::Chromatic, Arrangement::DrumPad})
        if (text == arrangementName(arrangement))
            return arrangement;
    return std::nullopt;
}

std::string_view MidiMapping::arrangementName(Arrangement arrangement) {
    return arrangement == Arrangement::DrumPad ? "drum-pad" : "chromatic";
}

// Dividing by 128 keeps the quotient at 0 to 2: 42 * 3 / 128 is 0, 43 gives 1, and 127 still gives
// 2.
const VolumeZones::Zone& MidiMapping::zoneForVelocity(int velocity) {
    // The thirds of 1 to 127, the loudest third first as the tile's zones run from its top.
    // (1 to 42, 43 to 85, 86 to 127.)
    const int third = std::clamp(velocity, 1, HIGHEST_VELOCITY) * 3 / (HIGHEST_VELOCITY + 1);
    return VolumeZones::ZONES[static_cast<std::size_t>(2 - third)];
}

double MidiMapping::heightForVelocity(int velocity) {
    const VolumeZones::Zone& zone = zoneForVelocity(velocity);
    const auto index = static_cast<std::size_t>(&zone - VolumeZones::ZONES.data());
    const double top = index == 0 ? 0.0 : VolumeZones::ZONES[index - 1].below;
    // The last zone's bound is infinite, so it is cut to the tile's edge: velocity 10 gives (0.66
    // + 1.0) / 2 = 0.83.
    const double bottom = std::min(1.0, zone.below);
    return (top + bottom) / 2;
}

} // namespace app
