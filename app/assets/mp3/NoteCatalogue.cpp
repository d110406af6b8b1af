/*
 * Holds the fixed table of notes and answers lookups on it. A note's index is its row position,
 * and it is the key that joins the functions here: indexOf() finds it from an entry name,
 * indices() lists the ones a device shows, and rows() turns it back into the note's data.
 * Inserting or reordering rows therefore changes what existing indices mean. The table is
 * constant, so calls need no set-up or order.
 */
#include "app/assets/mp3/NoteCatalogue.h"

namespace app {

namespace {

// In index order. Entry and file names spell raised notes as sharps; display names sometimes as flats, and
// some picture names do not follow the entry's own name: both are as the artwork was made.
constexpr std::array<NoteCatalogue::Row, NoteCatalogue::NOTE_COUNT> ROWS{{
    {"Gs1", "G#1 MF STAC.mp3", 1, 9, "G#1", "", true},
    {"D2", "D2 MF STAC.mp3", 2, 3, "D2", "D2", true},
    {"Gs2", "G#2 MF STAC.mp3", 2, 9, "G#2", "", true},
    {"D3", "D3 MF STAC.mp3", 3, 3, "D3", "D3", false},
    {"F3", "F3 MF STAC.mp3", 3, 6, "F3", "", true},
    {"G3", "G3 MF STAC.mp3", 3, 8, "G3", "G3", false},
    {"Gs3", "G#3 MF STAC.mp3", 3, 9, "Ab3", "Gs3", true},
    {"A3", "A3 MF STAC.mp3", 3, 10, "A3", "A3", false},
    {"As3", "A#3 MF STAC.mp3", 3, 11, "Bb3", "As3", true},
    {"C4", "C4 MF STAC.mp3", 4, 1, "C4", "C4", false},
    {"D4", "D4 MF STAC.mp3", 4, 3, "D4", "D4", true},
    {"Ds4", "D#4 MF STAC.mp3", 4, 4, "D#4", "Ds4", false},
    {"E4", "E4 MF STAC.mp3", 4, 5, "E4", "E6", true},
    {"F4", "F4 MF STAC.mp3", 4, 6, "F4", "", false},
    {"Gs4", "G#4 MF STAC.mp3", 4, 9, "G#4", "Gs4", true},
    {"As4", "A#4 MF STAC.mp3", 4, 11, "Bb4", "As4", false},
    {"C5", "C5 MF STAC.mp3", 5, 1, "C5", "C5", true},
    {"Cs5", "C#5 MF STAC.mp3", 5, 2, "Db5", "Cs5", false},
    {"D5", "D5 MF STAC.mp3", 5, 3, "D5", "D5", true},
    {"Ds5", "D#5 MF STAC.mp3", 5, 4, "Eb5", "Ds5", false},
    {"E5", "E5 MF STAC.mp3", 5, 5, "E5", "E5", true},
    {"F5", "F5 MF STAC.mp3", 5, 6, "F5", "F5", false},
    {"G5", "G5 MF STAC.mp3", 5, 8, "G5", "", true},
    {"Gs5", "G#5 MF STAC.mp3", 5, 9, "G#5", "Gs5", false},
    {"A5", "A5 MF STAC.mp3", 5, 10, "A5", "A5", true},
    {"As5", "A#5 MF STAC.mp3", 5, 11, "A#5", "", false},
    {"C6", "C6 MF STAC.mp3", 6, 1, "C6", "C6", true},
    {"Cs6", "C#6 MF STAC.mp3", 6, 2, "C#6", "Cs6", false},
    {"D6", "D6 MF STAC.mp3", 6, 3, "D6", "", true},
    {"Ds6", "D#6 MF STAC.mp3", 6, 4, "Eb6", "Ds6", false},
    {"F6", "F6 MF STAC.mp3", 6, 6, "F6", "F6", true},
    {"Fs6", "F#6 MF STAC.mp3", 6, 7, "F#6", "Fs6", false},
    {"C7", "C7 MF STAC.mp3", 7, 1, "C7", "C7", true},
    {"Gs7", "G#7 MF STAC.mp3", 7, 9, "Ab7", "Gs6", false},
    {"A7", "A7 MF STAC.mp3", 7, 10, "A7", "A6", true},
    {"As7", "A#7 MF STAC.mp3", 7, 11, "Bb7", "Bb7", false},
    {"B7", "B7 MF STAC.mp3", 7, 12, "B7", "B6", true},
}};

} // namespace

// Returns the table itself, not a copy; references into it stay valid for the whole run.
const std::array<NoteCatalogue::Row, NoteCatalogue::NOTE_COUNT>& NoteCatalogue::rows() {
    return ROWS;
}

// Compares exactly, with the entry name only: "Gs3" gives 6, while its display name "Ab3" and the
// spelling "G#3" both give -1.
int NoteCatalogue::indexOf(std::string_view entry) {
    for (std::size_t index = 0; index < ROWS.size(); ++index)
        if (entry == ROWS[index].entry)
            return static_cast<int>(index);
    // Callers must test for this before indexing rows(), since -1 converted to an unsigned index
    // lies far outside the table.
    return -1;
}

std::vector<std::uint32_t> NoteCatalogue::indices(bool phone) {
    std::vector<std::uint32_t> list;
    // The phone list keeps the full table's indices instead of renumbering them: it starts 0, 1,
    // 2, 4, 6 because D3 (3) and G3 (5) are left out. It holds 20 notes, the full list 37, both in
    // ascending order.
    for (std::uint32_t index = 0; index < ROWS.size(); ++index)
        if (!phone || ROWS[index].onPhone)
            list.push_back(index);
    return list;
}

} // namespace app
