#pragma once

#include "app/util/VolumeZones.h"

#include <optional>
#include <string>
#include <string_view>

namespace app {

/// Which grid cell a MIDI note plays, and how loud. Notes from the base note fill the grid row by row from
/// the top left; a note outside the grid plays nothing. One definition for the app and the web page.
class MidiMapping {
public:
    /// How the notes from the base lie on the grid.
    enum class Arrangement {
        /// One note a cell, across each row of the grid and on to the next row (a keyboard's semitones).
        Chromatic,
        /// Rows of four notes, as a pad controller's banks send them: the first four columns of each row
        /// play, the columns beyond the fourth play nothing.
        DrumPad,
    };

    /// The note of a pad controller's first pad, C2 (36), as most send it.
    static constexpr int DEFAULT_BASE_NOTE = 36;
    /// The pads in one row of a pad controller.
    static constexpr int DRUM_PAD_COLUMNS = 4;

    /// A grid of `rows` by `cols` cells whose first cell plays `baseNote` (0 to 127). Rows or columns below
    /// 1 make a grid that no note plays.
    MidiMapping(int rows, int cols, int baseNote = DEFAULT_BASE_NOTE,
                Arrangement arrangement = Arrangement::Chromatic);

    /// The cell, counted row by row from the top left, that `note` plays; -1 when it plays none.
    int cellForNote(int note) const;
    /// The note that plays `cell`; -1 when none does (a cell outside the grid, or a drum pad's fifth column).
    int noteForCell(int cell) const;
    /// The name of the note that plays `cell` ("C#2"), for the tile's label; empty when none does.
    std::string labelForCell(int cell) const;

    int rows() const { return _rows; }
    int cols() const { return _cols; }
    int baseNote() const { return _baseNote; }
    Arrangement arrangement() const { return _arrangement; }

    /// A note's name with its octave, middle C (60) being "C4": "C-1" for 0, "G9" for 127; empty outside
    /// 0 to 127.
    static std::string noteName(int note);
    /// The note named so ("C2", "c#2", "Db-1") or a number from 0 to 127 ("36"); nothing for any other text.
    static std::optional<int> parseNote(std::string_view text);
    /// The arrangement named "chromatic" or "drum-pad"; nothing for any other text.
    static std::optional<Arrangement> parseArrangement(std::string_view text);
    /// The arrangement's name, as parseArrangement reads it.
    static std::string_view arrangementName(Arrangement arrangement);

    /// The volume zone a note-on's velocity (1 to 127) plays in: by thirds of 1 to 127, the top zone
    /// (loudest) for 86 to 127, the middle for 43 to 85, the bottom (softest) for 1 to 42.
    static const VolumeZones::Zone& zoneForVelocity(int velocity);
    /// Where on a tile, as a share of its height from the top edge, a press falls in `velocity`'s zone: the
    /// middle of the zone.
    static double heightForVelocity(int velocity);

private:
    int _rows;
    int _cols;
    int _baseNote;
    Arrangement _arrangement;
};

} // namespace app
