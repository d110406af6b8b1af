// The MIDI mapping: which grid cell a note plays on the phone and tablet grids in both arrangements, how
// loud a velocity plays, and the note names the tiles show.
#include "app/util/MidiMapping.h"
#include "app/shell/Settings.h"

#include <gtest/gtest.h>

using app::MidiMapping;
using Arrangement = MidiMapping::Arrangement;

// Each row of the table is checked both ways: the note must give its cell, and a cell that plays
// must name the same note back.
TEST(MIDIMapping, NotesFillTheGridRowByRowFromTheTopLeft) {
    struct Case {
        int rows, cols, base;
        Arrangement arrangement;
        int note;
        int cell; // -1: plays nothing
    };
    // Cells count row by row from 0, so a chromatic note's cell is the note less the base: 42 - 36
    // = 6, the first cell of the tablet's second row. A drum pad's distance is first split into
    // rows of four: 55 - 36 = 19 is row 4, column 3, which on six columns is cell 4 * 6 + 3 = 27.
    // On the phone 47 - 36 = 11 falls in column 3, which a three-column grid lacks.
    const Case cases[] = {
        // The tablet (5 by 6), chromatic from C2: one note a cell, row after row.
        {5, 6, 36, Arrangement::Chromatic, 36, 0},
        {5, 6, 36, Arrangement::Chromatic, 41, 5},
        {5, 6, 36, Arrangement::Chromatic, 42, 6},
        {5, 6, 36, Arrangement::Chromatic, 65, 29},
        {5, 6, 36, Arrangement::Chromatic, 66, -1}, // one past the last cell
        {5, 6, 36, Arrangement::Chromatic, 35, -1}, // below the base
        {5, 6, 36, Arrangement::Chromatic, 128, -1},
        {5, 6, 36, Arrangement::Chromatic, -1, -1},
        // The phone (3 by 3) from another base.
        {3, 3, 60, Arrangement::Chromatic, 60, 0},
        {3, 3, 60, Arrangement::Chromatic, 63, 3},
        {3, 3, 60, Arrangement::Chromatic, 68, 8},
        {3, 3, 60, Arrangement::Chromatic, 69, -1},
        // Drum pads: rows of four. On the tablet the fifth and sixth columns play nothing.
        {5, 6, 36, Arrangement::DrumPad, 36, 0},
        {5, 6, 36, Arrangement::DrumPad, 39, 3},
        {5, 6, 36, Arrangement::DrumPad, 40, 6},
        {5, 6, 36, Arrangement::DrumPad, 55, 27},
        {5, 6, 36, Arrangement::DrumPad, 56, -1}, // a sixth row of pads
        // On the phone a row's fourth pad has no column.
        {3, 3, 36, Arrangement::DrumPad, 38, 2},
        {3, 3, 36, Arrangement::DrumPad, 39, -1},
        {3, 3, 36, Arrangement::DrumPad, 40, 3},
        {3, 3, 36, Arrangement::DrumPad, 46, 8},
        {3, 3, 36, Arrangement::DrumPad, 47, -1},
        // The top of the note range: cells past 127 play nothing, in both directions.
        {5, 6, 120, Arrangement::Chromatic, 127, 7},
        {0, 6, 36, Arrangement::Chromatic, 36, -1}, // no grid
    };
    for (const Case& c : cases) {
        const MidiMapping mapping(c.rows, c.cols, c.base, c.arrangement);
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols << " base " << c.base << " "
                                        << MidiMapping::arrangementName(c.arrangement) << " note " << c.note);
        EXPECT_EQ(mapping.cellForNote(c.note), c.cell);
        // A case of -1 has no cell to ask about, so only the playing cases are turned round.
        if (c.cell >= 0) {
            EXPECT_EQ(mapping.noteForCell(c.cell), c.note) << "the tile's label names the note that plays it";
        }
    }
}

TEST(MIDIMapping, EveryCellAndItsNoteAgreeAndCellsNoNotePlaysHaveNoLabel) {
    for (Arrangement arrangement : {Arrangement::Chromatic, Arrangement::DrumPad}) {
        // High bases run out of MIDI notes before the grid runs out of cells: from 110 only 110 to
        // 127 are left, so 18 cells can play, and from 127 a single one.
        for (int base : {0, 36, 110, 127}) {
            const MidiMapping mapping(5, 6, base, arrangement);
            int playable = 0;
            // The grid's cells are 0 to 29; -1 and 30 try the lookups one step outside at both
            // ends.
            for (int cell = -1; cell <= 30; ++cell) {
                const int note = mapping.noteForCell(cell);
                if (note < 0) {
                    EXPECT_EQ(mapping.labelForCell(cell), "") << cell;
                    continue;
                }
                ++playable;
                EXPECT_EQ(mapping.cellForNote(note), cell);
                EXPECT_EQ(mapping.labelForCell(cell), MidiMapping::noteName(note));
            }
            int cellsPlayed = 0;
            for (int note = 0; note <= 127; ++note)
                cellsPlayed += mapping.cellForNote(note) >= 0 ? 1 : 0;
            // The loop over cells cannot see a note that plays a cell labelled with another note.
            // Counting again from the notes' side catches it, as that extra note makes this count
            // the larger.
            EXPECT_EQ(playable, cellsPlayed) << "base " << base;
        }
    }
    EXPECT_EQ(MidiMapping(5, 6, 36, Arrangement::Chromatic).labelForCell(1), "C#2");
    EXPECT_EQ(MidiMapping(5, 6, 36, Arrangement::Chromatic).labelForCell(7), "G2");
    EXPECT_EQ(MidiMapping(5, 6, 36, Arrangement::DrumPad).labelForCell(4), "") << "a drum pad's fifth column";
}

// Thirds of 128 steps end at 42.67 and 85.33, so 42 and 43, and 85 and 86, are the neighbours on
// either side of a zone's edge. 0 and 200 are no playable velocities, yet they must still give the
// nearest zone.
TEST(MIDIMapping, VelocityPlaysTheVolumeZonesByThirdsLoudestAtTheTop) {
    struct Case {
        int velocity;
        double volume;
        double velocityAlpha;
    };
    const Case cases[] = {{127, 1.0, 1.0}, {86, 1.0, 1.0}, {85, 0.5, 0.75}, {43, 0.5, 0.75},
                          {42, 0.2, 0.5},  {1, 0.2, 0.5},  {0, 0.2, 0.5},   {200, 1.0, 1.0}};
    for (const Case& c : cases) {
        // Held by reference because the check below compares addresses: both lookups must return
        // the same shared zone object, and a copy here would never match.
        const app::VolumeZones::Zone& zone = MidiMapping::zoneForVelocity(c.velocity);
        EXPECT_EQ(zone.volume, c.volume) << c.velocity;
        EXPECT_EQ(zone.velocityAlpha, c.velocityAlpha) << c.velocity;
        // A press at that height lands in the same zone, as a touch there would.
        const double height = MidiMapping::heightForVelocity(c.velocity);
        EXPECT_EQ(&app::VolumeZones::zoneFor(height * 300, 300), &zone) << c.velocity;
        // The height is a fraction of the tile and stays strictly inside it, even for velocities 0
        // and 200, so a press there never falls on the tile's edge.
        EXPECT_GT(height, 0);
        EXPECT_LT(height, 1);
    }
}

TEST(MIDIMapping, NoteNamesAndTheirTextRoundTrip) {
    // The octave is the note divided by 12, less one: 69 = 5 * 12 + 9 is the tenth note of octave
    // 4, A4, and note 0 falls in octave -1.
    const std::pair<int, const char*> names[] = {{0, "C-1"}, {36, "C2"}, {37, "C#2"}, {60, "C4"},
                                                 {69, "A4"}, {71, "B4"}, {127, "G9"}};
    for (const auto& [note, name] : names) {
        EXPECT_EQ(MidiMapping::noteName(note), name);
        EXPECT_EQ(MidiMapping::parseNote(name), note) << name;
    }
    for (int note = 0; note <= 127; ++note)
        EXPECT_EQ(MidiMapping::parseNote(MidiMapping::noteName(note)), note);
    EXPECT_EQ(MidiMapping::noteName(-1), "");
    EXPECT_EQ(MidiMapping::noteName(128), "");
    // Small letters and flats are read too, though names are written with sharps: D2 is 38, and
    // its flat is 37, shown as C#2.
    EXPECT_EQ(MidiMapping::parseNote("db2"), 37);
    EXPECT_EQ(MidiMapping::parseNote("36"), 36);
    // Some of these are well formed but out of range: G#9 would be 128 and Cb-1 would be -1. The
    // others lack an octave, name no note or carry extra characters.
    for (const char* bad : {"", "H2", "C", "C10", "G#9", "Cb-1", "128", "-1", "36x", "C#", "C 2"})
        EXPECT_EQ(MidiMapping::parseNote(bad), std::nullopt) << bad;
    EXPECT_EQ(MidiMapping::parseArrangement("drum-pad"), Arrangement::DrumPad);
    EXPECT_EQ(MidiMapping::parseArrangement("chromatic"), Arrangement::Chromatic);
    // Unlike note names, arrangement names must match in case.
    EXPECT_EQ(MidiMapping::parseArrangement("Drum-Pad"), std::nullopt);
}

TEST(MIDIMapping, TheCommandLineChoosesThePortTheBaseAndTheArrangement) {
    app::Settings settings;
    EXPECT_TRUE(settings.midiEnabled);
    EXPECT_EQ(settings.midiPort, "");
    EXPECT_EQ(settings.midiBaseNote, 36);
    // No value means success; a failed parse returns one. F#3 is (3 + 1) * 12 + 6 = 54.
    ASSERT_EQ(
        app::Settings::parse(
            {"tackpiano", "--midi", "pads", "--midi-base", "F#3", "--midi-layout", "drum-pad"}, settings),
        std::nullopt);
    EXPECT_TRUE(settings.midiEnabled);
    EXPECT_EQ(settings.midiPort, "pads");
    EXPECT_EQ(settings.midiBaseNote, 54);
    EXPECT_EQ(settings.midiArrangement, Arrangement::DrumPad);
    // Parsed into the settings of the first call: "none" in place of a port name turns MIDI off,
    // and the base is replaced.
    ASSERT_EQ(app::Settings::parse({"tackpiano", "--midi", "none", "--midi-base", "48"}, settings),
              std::nullopt);
    EXPECT_FALSE(settings.midiEnabled);
    EXPECT_EQ(settings.midiBaseNote, 48);

    const QStringList bad[] = {{"tackpiano", "--midi"},
                               {"tackpiano", "--midi", ""},
                               {"tackpiano", "--midi-base", "H2"},
                               {"tackpiano", "--midi-base", "200"},
                               {"tackpiano", "--midi-base"},
                               {"tackpiano", "--midi-layout", "grid"}};
    // A refused command line must leave these settings as they were, so each one is parsed into a
    // fresh copy and compared with the defaults.
    for (const QStringList& arguments : bad) {
        app::Settings before;
        app::Settings after = before;
        EXPECT_NE(app::Settings::parse(arguments, after), std::nullopt) << arguments.join(' ').toStdString();
        EXPECT_EQ(after.midiEnabled, before.midiEnabled);
        EXPECT_EQ(after.midiBaseNote, before.midiBaseNote);
        EXPECT_EQ(after.midiArrangement, before.midiArrangement);
    }
    EXPECT_TRUE(app::Settings::usage().contains("--midi NAME|none"));
    EXPECT_TRUE(app::Settings::usage().contains("--midi-base NOTE"));
    EXPECT_TRUE(app::Settings::usage().contains("--midi-layout chromatic|drum-pad"));
}
