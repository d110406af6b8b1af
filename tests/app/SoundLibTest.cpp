// The note catalogue: all 37 entries as the artwork and recordings were made, both tile lists, and the
// embedded recordings behind them.
#include "app/assets/mp3/SoundLib.h"

#include <QFile>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using app::SoundLib;
using app::SoundVo;

namespace {

// Expected values for one note. The entry name writes a sharp as "s" (Gs3), the file name as "#"
// (G#3), and the display name may use the flat instead (Ab3), so the three cannot be derived from
// one another by a single rule.
struct Row {
    unsigned index;
    const char* entry;
    const char* file;
    int octave;
    // Counts semitones from 1 for C to 12 for B.
    int noteInOctave;
    const char* name;
    // May be empty or name another note: E4 expects "E6" and Gs7 expects "Gs6". These are expected
    // values, so do not even them out.
    const char* imageName;
    int phonePosition; // -1: not in the phone list
};

// Rows stand in index order, matching the tablet list. Phone positions run from 0 to 19 without a
// gap.
const Row CATALOGUE[] = {
    {0, "Gs1", "G#1 MF STAC.mp3", 1, 9, "G#1", "", 0},
    {1, "D2", "D2 MF STAC.mp3", 2, 3, "D2", "D2", 1},
    {2, "Gs2", "G#2 MF STAC.mp3", 2, 9, "G#2", "", 2},
    {3, "D3", "D3 MF STAC.mp3", 3, 3, "D3", "D3", -1},
    {4, "F3", "F3 MF STAC.mp3", 3, 6, "F3", "", 3},
    {5, "G3", "G3 MF STAC.mp3", 3, 8, "G3", "G3", -1},
    {6, "Gs3", "G#3 MF STAC.mp3", 3, 9, "Ab3", "Gs3", 4},
    {7, "A3", "A3 MF STAC.mp3", 3, 10, "A3", "A3", -1},
    {8, "As3", "A#3 MF STAC.mp3", 3, 11, "Bb3", "As3", 5},
    {9, "C4", "C4 MF STAC.mp3", 4, 1, "C4", "C4", -1},
    {10, "D4", "D4 MF STAC.mp3", 4, 3, "D4", "D4", 6},
    {11, "Ds4", "D#4 MF STAC.mp3", 4, 4, "D#4", "Ds4", -1},
    {12, "E4", "E4 MF STAC.mp3", 4, 5, "E4", "E6", 7},
    {13, "F4", "F4 MF STAC.mp3", 4, 6, "F4", "", -1},
    {14, "Gs4", "G#4 MF STAC.mp3", 4, 9, "G#4", "Gs4", 8},
    {15, "As4", "A#4 MF STAC.mp3", 4, 11, "Bb4", "As4", -1},
    {16, "C5", "C5 MF STAC.mp3", 5, 1, "C5", "C5", 9},
    {17, "Cs5", "C#5 MF STAC.mp3", 5, 2, "Db5", "Cs5", -1},
    {18, "D5", "D5 MF STAC.mp3", 5, 3, "D5", "D5", 10},
    {19, "Ds5", "D#5 MF STAC.mp3", 5, 4, "Eb5", "Ds5", -1},
    {20, "E5", "E5 MF STAC.mp3", 5, 5, "E5", "E5", 11},
    {21, "F5", "F5 MF STAC.mp3", 5, 6, "F5", "F5", -1},
    {22, "G5", "G5 MF STAC.mp3", 5, 8, "G5", "", 12},
    {23, "Gs5", "G#5 MF STAC.mp3", 5, 9, "G#5", "Gs5", -1},
    {24, "A5", "A5 MF STAC.mp3", 5, 10, "A5", "A5", 13},
    {25, "As5", "A#5 MF STAC.mp3", 5, 11, "A#5", "", -1},
    {26, "C6", "C6 MF STAC.mp3", 6, 1, "C6", "C6", 14},
    {27, "Cs6", "C#6 MF STAC.mp3", 6, 2, "C#6", "Cs6", -1},
    {28, "D6", "D6 MF STAC.mp3", 6, 3, "D6", "", 15},
    {29, "Ds6", "D#6 MF STAC.mp3", 6, 4, "Eb6", "Ds6", -1},
    {30, "F6", "F6 MF STAC.mp3", 6, 6, "F6", "F6", 16},
    {31, "Fs6", "F#6 MF STAC.mp3", 6, 7, "F#6", "Fs6", -1},
    {32, "C7", "C7 MF STAC.mp3", 7, 1, "C7", "C7", 17},
    {33, "Gs7", "G#7 MF STAC.mp3", 7, 9, "Ab7", "Gs6", -1},
    {34, "A7", "A7 MF STAC.mp3", 7, 10, "A7", "A6", 18},
    {35, "As7", "A#7 MF STAC.mp3", 7, 11, "Bb7", "Bb7", -1},
    {36, "B7", "B7 MF STAC.mp3", 7, 12, "B7", "B6", 19},
};

// Returns an empty array when the file cannot be opened, so callers must check for emptiness
// before comparing contents.
QByteArray resource(const QString& file) {
    QFile f(QString::fromLatin1(SoundLib::ASSET_FOLDER) + file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SoundLibTest : public testing::Test {
protected:
    // One SoundLib serves the whole suite, so tests must only read from it; a change made in one
    // would show up in the others.
    static void SetUpTestSuite() { lib = new SoundLib; }
    static void TearDownTestSuite() {
        delete lib;
        lib = nullptr;
    }
    static SoundLib* lib;
};
SoundLib* SoundLibTest::lib = nullptr;

} // namespace

TEST_F(SoundLibTest, EveryEntryIsAsTheCatalogueGivesIt) {
    // Asserted, not just expected, because at() below needs every index up to 36 to exist.
    ASSERT_EQ(lib->soundLibTablet().size(), 37);
    for (const Row& row : CATALOGUE) {
        SCOPED_TRACE(row.entry);
        const SoundVo* vo = lib->soundLibTablet().at(static_cast<qsizetype>(row.index));
        EXPECT_EQ(vo->index(), row.index);
        EXPECT_EQ(vo->octave(), row.octave);
        EXPECT_EQ(vo->noteInOctave(), row.noteInOctave);
        EXPECT_EQ(vo->name(), QLatin1String(row.name));
        EXPECT_EQ(vo->imageName(), QLatin1String(row.imageName));
        // Compares pointers: lookup by name must return the very object in the list, not an equal
        // copy.
        EXPECT_EQ(lib->entry(QLatin1String(row.entry)), vo);
        // The file follows the entry name, not the display name: "As3" gives "A#3 MF STAC.mp3"
        // although the note is shown as Bb3.
        EXPECT_EQ(SoundLib::sampleFileName(QLatin1String(row.entry)), QLatin1String(row.file));

        // The sound and the embedded sample are held under the entry's name with their suffixes.
        const QString entry = QLatin1String(row.entry);
        ASSERT_NE(vo->soundAsset(), nullptr);
        EXPECT_EQ(lib->sound(entry + "_MF_STAC"), vo->soundAsset());
        const QByteArray embedded = resource(QLatin1String(row.file));
        // Without this stop, a missing resource would read as empty and match an equally empty
        // sample().
        ASSERT_FALSE(embedded.isEmpty()) << "not embedded: " << row.file;
        EXPECT_EQ(lib->sample(entry + "_MF_STAC_Class"), embedded);
        EXPECT_EQ(vo->soundAsset()->bytes(), embedded);

        // The QML side reads the same values through the properties.
        EXPECT_EQ(vo->property("name").toString(), QLatin1String(row.name));
        EXPECT_EQ(vo->property("index").toUInt(), row.index);
    }
    // Each lookup accepts only its own form of key. A display name, a sound key without "_MF_STAC"
    // and a sample key without "_Class" give null, null and an empty array.
    EXPECT_EQ(lib->entry("Ab3"), nullptr) << "display names are not entry names";
    EXPECT_EQ(lib->sound("Gs1"), nullptr);
    EXPECT_TRUE(lib->sample("Gs1_MF_STAC").isEmpty());
}

// Cross-checks the numbers against the file names without using the display name. For Gs3, note 9
// picks "G#" and octave 3 completes "G#3", which must match "G#3 MF STAC.mp3".
TEST_F(SoundLibTest, OctaveAndNoteNameTheSameNoteAsTheSampleFile) {
    // Sharps only, since the sample files never use flats. The note number is 1-based, hence the
    // minus one at the lookup.
    static const char* const pitchClasses[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                               "F#", "G",  "G#", "A",  "A#", "B"};
    for (const Row& row : CATALOGUE) {
        const SoundVo* vo = lib->entry(QLatin1String(row.entry));
        ASSERT_NE(vo, nullptr) << row.entry;
        const std::string spelled =
            std::string(pitchClasses[vo->noteInOctave() - 1]) + std::to_string(vo->octave());
        EXPECT_EQ(spelled + " MF STAC.mp3", row.file) << row.entry;
    }
}

TEST_F(SoundLibTest, ThePhoneListHoldsTwentyEntriesAndBothListsEndWithB7) {
    const QList<SoundVo*>& phone = lib->soundLibPhone();
    ASSERT_EQ(phone.size(), 20);
    for (const Row& row : CATALOGUE) {
        // Rows marked -1 are skipped here; the size check above and the index rule below keep such
        // notes out of the phone list.
        if (row.phonePosition >= 0) {
            EXPECT_EQ(phone.at(row.phonePosition)->index(), row.index) << row.entry;
        }
    }
    std::set<unsigned> indices;
    for (const SoundVo* vo : phone) {
        // The 19 even indices from 0 to 36 plus index 1 make the 20 entries.
        EXPECT_TRUE(vo->index() == 1 || vo->index() % 2 == 0) << vo->index();
        EXPECT_EQ(lib->soundLibTablet().at(static_cast<qsizetype>(vo->index())), vo)
            << "the same entry objects";
        indices.insert(vo->index());
    }
    // The set drops duplicates, so 20 distinct indices prove that no note is listed twice. The
    // sort check below would let equal neighbours pass.
    EXPECT_EQ(indices.size(), 20u);
    EXPECT_TRUE(std::is_sorted(phone.begin(), phone.end(),
                               [](const SoundVo* a, const SoundVo* b) { return a->index() < b->index(); }));
    EXPECT_EQ(phone.last()->index(), 36u);
    EXPECT_EQ(lib->soundLibTablet().last()->index(), 36u);
    EXPECT_EQ(phone.last()->name(), "B7");
}

TEST_F(SoundLibTest, TheAssetListNamesEveryRecordingInByteOrder) {
    const QByteArray text = resource("mp3list.txt");
    ASSERT_FALSE(text.isEmpty());
    std::vector<std::string> expected;
    for (const Row& row : CATALOGUE)
        expected.emplace_back(row.file);
    // std::string compares byte by byte, and '#' (0x23) comes before the digits (from 0x30), so
    // sharps precede naturals of the same letter.
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> listed;
    // The text ends in a newline, so split() yields a last empty piece that has to be dropped.
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty())
            listed.push_back(line.toStdString());
    // Comparing vectors checks the order as well as the names, so an unsorted list fails too.
    EXPECT_EQ(listed, expected);
    EXPECT_TRUE(text.endsWith('\n'));
    EXPECT_LT(listed.front(), "A3 MF STAC.mp3") << "A#3 sorts before A3";
    EXPECT_FALSE(resource("FluidR3-NOTICE.txt").isEmpty())
        << "the soundfont's licence travels with the notes";
}

TEST_F(SoundLibTest, EveryEntrysSoundDecodesToItsRecordedLength) {
    for (const SoundVo* vo : lib->soundLibTablet()) {
        SCOPED_TRACE(vo->name().toStdString());
        // decodeAll() returns two interleaved floats per frame, so half the size is the frame
        // count.
        const std::vector<float> frames = vo->soundAsset()->decodeAll();
        EXPECT_EQ(static_cast<long long>(frames.size() / 2), vo->soundAsset()->frameCount());
        // Guards against a decoder and a frameCount() that agree on a length that is far too
        // short.
        EXPECT_GT(frames.size() / 2, 11025u);
    }
}

// No application object is created, so tests added here cannot count on a running event loop.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
