// The library without its drawing: what it lists and how it describes each file, the rows' playback
// through the live mixer, share and delete, and where the callout goes on the screen.
#include "app/views/popups/LibCallout.h"
#include "app/assets/images/icons/Icons.h"
#include "app/assets/mp3/SoundLib.h"
#include "app/components/skins/BoxyCalloutArrow.h"
#include "app/events/SaveEvent.h"
#include "app/views/popups/AlertPopup.h"
#include "app/views/popups/LibCalloutItemRenderer.h"
#include "app/views/popups/PopupLayer.h"
#include "app/vo/FileWithDescription.h"

#include "platform/audio/SoundOutput.h"
#include "platform/mp3/Mp3Decoder.h"

#include "tests/app/PopupLayerHelpers.h"
#include "tests/support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// These tests drive the library popup and its rows with no window: each writes files into a
// temporary folder, builds a LibCallout over it, presses the rows' buttons in code and reads the
// outcome from the row, the sound output and the alerts on show. Files are decoded on a worker
// thread, so a press is followed by a wait before anything can be heard. The output runs on its
// manual backend, where sound moves on only when a test advances it. Alerts live in the
// application-wide PopupLayer, so they have to be cleared between checks that count them.
Q_IMPORT_QML_PLUGIN(TackPianoPlugin)

using namespace app;

namespace {

using tacktest::alertMessages;

// Gives the tests a valid recording taken from the app's own sounds. Other tests make damaged
// files from it by keeping only its first 1000 bytes or its first half, so it has to be longer
// than that.
QByteArray noteMp3() {
    QFile file(QString::fromLatin1(SoundLib::ASSET_FOLDER) + "C#5 MF STAC.mp3");
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// googletest builds a new fixture for each test, so every test starts with an empty folder and a
// silent output. A LibCallout local to a test body is destroyed before the fixture's members,
// which keeps the output it was given alive for its whole life.
class LibCalloutTest : public ::testing::Test {
protected:
    // Popups go first, then the deletions they may have left to deleteLater, because no event loop
    // is running here that would carry those out. Some tests also call this halfway through, to
    // clear one alert before counting the next.
    void TearDown() override {
        tacktest::removeAllPopups();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Opening for writing truncates, so a second call with the same name replaces the contents.
    // The QFile closes when it goes out of scope, so all bytes are on disk before the caller
    // builds or refreshes a library.
    QString put(const QString& name, const QByteArray& bytes) {
        const QString path = docs.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(bytes);
        return path;
    }
    // Asking for file(i) makes that row, so one call here makes every row of the library. A test
    // that counts made rows has to take its counts before using this.
    static QStringList names(LibCallout& library) {
        QStringList list;
        for (int i = 0; i < library.rowCount(); ++i)
            list << library.file(i)->name();
        return list;
    }
    /// Every row of the library, each made now.
    static QList<LibCalloutItemRenderer*> allRows(LibCallout& library) {
        QList<LibCalloutItemRenderer*> rows;
        for (int i = 0; i < library.rowCount(); ++i)
            rows << library.row(i);
        return rows;
    }
    /// Lets `ms` milliseconds of sound pass.
    void advanceMs(double ms) { output.advance(static_cast<std::size_t>(ms * 44.1)); }
    /// Presses a row's play toggle as a finger would (press, release).
    static void pressPlay(LibCalloutItemRenderer* row) { row->togglePlayButton()->activate(); }
    /// Waits for the row's file to be decoded off the GUI thread (its sound starts, or the load fails).
    static bool loaded(LibCalloutItemRenderer* row) {
        // A load that has already ended sends no further signal, so waiting for one would run into
        // the timeout. True therefore means only that loading is over, also when it failed;
        // callers check isPlaying or the alerts to tell which.
        if (!row->isLoading())
            return true;
        QSignalSpy done(row, &LibCalloutItemRenderer::isLoadingChanged);
        // The signal reports a change in either direction, so the state is read again after it.
        // The wait runs the event loop, which is what lets the worker's result reach the row, and
        // it gives up after ten seconds.
        return done.wait(10000) && !row->isLoading();
    }
    /// Presses play and waits until the sound starts or fails.
    static void play(LibCalloutItemRenderer* row) {
        pressPlay(row);
        EXPECT_TRUE(loaded(row));
    }
    /// Lets every decoding still on a worker finish and deliver whatever it would deliver.
    static void settleWorkers() {
        // The order matters: the workers must be finished before the queue is emptied, or a result
        // posted a moment later would stay undelivered and a check for silence would pass without
        // having tested anything.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
    }

    QTemporaryDir docs;
    // Time in this output is counted in sample frames. At 44.1 frames a millisecond,
    // advanceMs(100) mixes 4410 frames and advanceMs(5) mixes 220, the fraction being cut off.
    platform::SoundOutput output{platform::SoundOutput::Backend::Manual};
};

TEST(FileWithDescription, SizeTextRoundsUpToKilobytesThenMegabytesGroupedByTheLocale) {
    // One file size with the text expected in three locales, which differ only in how they group
    // thousands: a comma, nothing, or a point.
    struct Case {
        qint64 bytes;
        const char* english;
        const char* plain;
        const char* german;
    };
    // Sizes round up, so 1025 bytes are already 2K. The unit changes just above 1,048,576 bytes:
    // exactly that many are still 1024K, one more is 2MB. Likewise 1,073,741,825 bytes are 1024
    // megabytes and one byte, shown as 1025.
    const Case cases[] = {
        {0, "0K", "0K", "0K"},
        {1, "1K", "1K", "1K"},
        {1024, "1K", "1K", "1K"},
        {1025, "2K", "2K", "2K"},
        {1'048'576, "1,024K", "1024K", "1.024K"},
        {1'048'577, "2MB", "2MB", "2MB"},
        {2'097'152, "2MB", "2MB", "2MB"},
        {1'073'741'825, "1,025MB", "1025MB", "1.025MB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileWithDescription::sizeText(c.bytes, QLocale(QLocale::English, QLocale::UnitedStates)),
                  c.english)
            << c.bytes;
        // The C locale leaves out group separators, which shows that the grouping comes from the
        // locale handed in and is not written into the text by sizeText itself.
        EXPECT_EQ(FileWithDescription::sizeText(c.bytes, QLocale::c()), c.plain) << c.bytes;
        EXPECT_EQ(FileWithDescription::sizeText(c.bytes, QLocale(QLocale::German, QLocale::Germany)),
                  c.german)
            << c.bytes;
    }
}

TEST(FileWithDescription, DateIsMonthDayYearWithTwoDigitsInLocalTime) {
    EXPECT_EQ(FileWithDescription::dateText(QDateTime(QDate(2026, 3, 5), QTime(9, 30))), "03/05/2026");
    EXPECT_EQ(FileWithDescription::dateText(QDateTime(QDate(2025, 12, 31), QTime(23, 59))), "12/31/2025");
    // An instant is shown on the local calendar day it falls on.
    const QDateTime localNoon(QDate(2026, 7, 14), QTime(12, 0));
    // The same instant is passed as UTC. In a zone 13 hours ahead, local noon on the 14th is 23:00
    // UTC on the 13th, so taking the date without converting back to local time would give
    // 07/13/2026.
    EXPECT_EQ(FileWithDescription::dateText(localNoon.toUTC()), "07/14/2026");
}

TEST_F(LibCalloutTest, AnEntryShowsItsNameWithoutTheExtensionAndItsDateAndSize) {
    // 3000 bytes are 2.93 kilobytes, which round up to the 3K expected below.
    const QString path = put("Evening tune.mp3", QByteArray(3000, 'x'));
    const FileWithDescription entry{QFileInfo(path)};
    EXPECT_EQ(entry.file(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(entry.name(), "Evening tune");
    EXPECT_EQ(entry.fileSize(), "3K");
    const QFileInfo info(path);
    // Not every file system records when a file was created; where that time is missing, the last
    // change stands in for it. The test follows the same choice so that it holds on both kinds.
    const QDate made =
        (info.birthTime().isValid() ? info.birthTime() : info.lastModified()).toLocalTime().date();
    EXPECT_EQ(entry.fileDate(), made.toString("MM/dd/yyyy"));
    EXPECT_EQ(entry.stats(), entry.fileDate() + "  3K");
    EXPECT_EQ(entry.spokenDescription(), "Evening tune, saved " + entry.fileDate() + ", 3 kilobytes");
    // A file called just \".mp3\" has an empty name once its extension is removed, so the spoken
    // text puts words in its place. Its single byte also covers the singular, \"1 kilobyte\".
    EXPECT_EQ(FileWithDescription(QFileInfo(put(".mp3", "x"))).spokenDescription(),
              "Recording without a name, saved " + entry.fileDate() + ", 1 kilobyte");
    // 3,000,000 divided by 1,048,576 is 2.86, rounded up to 3, and past the kilobyte limit the
    // unit is spoken as megabytes.
    EXPECT_EQ(FileWithDescription(QFileInfo(put("Big.mp3", QByteArray(3'000'000, 'x')))).spokenDescription(),
              "Big, saved " + entry.fileDate() + ", 3 megabytes");
}

TEST_F(LibCalloutTest, ListsTheMp3FilesInTheFoldersOwnOrderWhateverTheCaseOfTheirExtension) {
    // A folder with no recordings and a folder that does not exist look the same from outside:
    // zero rows. The first library is built before any file is written.
    LibCallout empty(output, docs.path());
    EXPECT_EQ(empty.rowCount(), 0);
    LibCallout missing(output, docs.filePath("not there"));
    EXPECT_EQ(missing.rowCount(), 0);

    for (const char* name : {"Song.mp3", "LOUD.MP3", ".mp3", "Mixed.mP3", "take.wav", "notes.txt", "mp3",
                             "dot.", "Song.mp3.bak"})
        put(name, "x");
    // A folder can carry a matching name too. It must not become a row, which the final count of
    // four confirms.
    QDir(docs.path()).mkdir("Folder.mp3");

    // The expected order is read from the folder at run time, since an unsorted listing depends on
    // the file system. Hidden entries are included because on Unix a name that starts with a dot,
    // such as \".mp3\", counts as hidden.
    QStringList expected;
    // section('.', -1) gives the text after the last dot, and for a name without a dot the whole
    // name. A file called \"mp3\" would pass on that alone, hence the second condition.
    // \"Song.mp3.bak\" yields \"bak\" and drops out. Chopping four characters turns \"LOUD.MP3\"
    // into \"LOUD\".
    for (const QString& name : QDir(docs.path()).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted))
        if (name.section('.', -1).toLower() == "mp3" && name.contains('.'))
            expected << name.chopped(4);
    LibCallout library(output, docs.path());
    EXPECT_EQ(names(library), expected) << "the folder's order, not sorted";
    // The list above comes from the same folder, so it could be short without anyone noticing.
    // Comparing it with fixed names, order aside, makes sure all four kinds of name were really
    // there.
    EXPECT_EQ(QSet<QString>(expected.begin(), expected.end()), (QSet<QString>{"Song", "LOUD", "", "Mixed"}));
    EXPECT_EQ(library.rowCount(), 4);
}

TEST_F(LibCalloutTest, OpeningReadsOnlyTheNamesAndARowIsMadeWhenFirstAskedFor) {
    for (int i = 0; i < 1000; ++i)
        put(QStringLiteral("Take %1.mp3").arg(i), "x");
    // Written with one byte here and with 3000 after the library has opened. The size shown later,
    // 3K and not 1K, tells which moment the row took its facts from.
    put("Late.mp3", "x");
    LibCallout library(output, docs.path());
    put("Late.mp3", QByteArray(3000, 'x')); // grows after the folder was read
    ASSERT_EQ(library.rowCount(), 1001);
    EXPECT_EQ(library.madeRowCount(), 0);
    EXPECT_EQ(library.accessibleDescription(), "1001 saved recordings.");

    // Selecting makes rows but changes nothing about which files are listed, so this signal has to
    // stay silent until the check below.
    QSignalSpy listing(&library, &LibCallout::fileListingChanged);
    library.selectRow(700);
    EXPECT_EQ(library.madeRowCount(), 1) << "selecting makes the selected row only";
    EXPECT_TRUE(library.row(700)->isSelected());
    EXPECT_EQ(library.row(700), library.row(700)) << "made once";
    library.selectRow(20);
    EXPECT_FALSE(library.row(700)->isSelected());
    EXPECT_TRUE(library.row(20)->isSelected());
    EXPECT_EQ(library.madeRowCount(), 2);
    EXPECT_EQ(listing.count(), 0);
    // An index before the first row or past the last gives null, for the row as well as for its
    // file. With 1001 rows the last valid index is 1000.
    for (const int outside : {-1, 1001, 5000}) {
        EXPECT_EQ(library.row(outside), nullptr) << outside;
        EXPECT_EQ(library.file(outside), nullptr) << outside;
    }

    // The facts are those of the file when its row is made, not when the folder was read.
    const int late = static_cast<int>(names(library).indexOf("Late"));
    ASSERT_GE(late, 0);
    EXPECT_EQ(library.file(late)->fileSize(), "3K");
    EXPECT_EQ(library.madeRowCount(), 1001);

    // The model's one useful role hands the view the row object itself, the same object that row()
    // returns. Asking for the ordinary display text gives an invalid value.
    QAbstractItemModel* model = library.rowModel();
    EXPECT_EQ(model->rowCount(), 1001);
    EXPECT_EQ(model->data(model->index(late, 0), LibCalloutRows::RENDERER_ROLE).value<QObject*>(),
              library.row(late));
    EXPECT_FALSE(model->data(model->index(late, 0), Qt::DisplayRole).isValid());
}

TEST_F(LibCalloutTest, ARowPlaysItsFileToTheEndAndItsToggleFollows) {
    put("Tune.mp3", noteMp3());
    LibCallout library(output, docs.path());
    LibCalloutItemRenderer* row = library.row(0);
    EXPECT_EQ(row->currentState(), "normal");
    // The toggle has three pictures: one for a row that is not selected, one while it plays, and
    // one for a selected row at rest. The last two are checked after the press and after the sound
    // has ended.
    EXPECT_EQ(row->togglePlayButton()->shownImage(), Icons::itemPlayUnselectedIcon());

    play(row);
    EXPECT_TRUE(row->isPlaying());
    EXPECT_EQ(library.selectedIndex(), 0) << "a press on the toggle selects its row";
    EXPECT_EQ(row->currentState(), "selected");
    EXPECT_EQ(row->togglePlayButton()->currentState(), "selected");
    EXPECT_EQ(row->togglePlayButton()->shownImage(), Icons::itemPlayOnIcon());
    EXPECT_TRUE(output.isPlaying(row->channel()));
    EXPECT_TRUE(alertMessages().isEmpty());

    advanceMs(100);
    EXPECT_TRUE(row->isPlaying());
    // Nothing stops the row by hand here. Carrying the output past the note's last frame is what
    // ends the sound and brings the toggle back.
    advanceMs(2000); // the note is well under two seconds
    EXPECT_FALSE(row->isPlaying()) << "sound complete";
    EXPECT_EQ(row->togglePlayButton()->currentState(), "unselected");
    EXPECT_EQ(row->togglePlayButton()->shownImage(), Icons::itemPlayOffIcon())
        << "the selected row's up picture";
    EXPECT_EQ(output.playingCount(), 0u);

    play(row);
    ASSERT_TRUE(output.isPlaying(row->channel()));
    pressPlay(row);
    EXPECT_FALSE(row->isPlaying()) << "a second press stops it";
    // The row's own state is checked straight after the press, the output's only after a few
    // milliseconds of sound have been mixed. The other tests that stop a sound keep to the same
    // order.
    advanceMs(10);
    EXPECT_EQ(output.playingCount(), 0u);
}

TEST_F(LibCalloutTest, StartingAnotherRowOrMovingTheSelectionStopsThePlayingRow) {
    put("One.mp3", noteMp3());
    put("Two.mp3", noteMp3());
    LibCallout library(output, docs.path());
    LibCalloutItemRenderer* first = library.row(0);
    LibCalloutItemRenderer* second = library.row(1);

    play(first);
    // Kept in a variable because the row is about to be stopped, and the check further down is
    // about this sound, whatever the row then reports as its channel.
    const auto firstChannel = first->channel();
    ASSERT_TRUE(output.isPlaying(firstChannel));
    play(second);
    EXPECT_FALSE(first->isPlaying());
    EXPECT_TRUE(second->isPlaying());
    EXPECT_EQ(library.selectedIndex(), 1);
    advanceMs(5);
    EXPECT_FALSE(output.isPlaying(firstChannel));
    EXPECT_EQ(output.playingCount(), 1u);

    // Minus one stands for no selection. Clearing it stops the sound just as selecting another row
    // does.
    library.selectRow(-1);
    EXPECT_FALSE(second->isPlaying()) << "the selection was cleared";
    advanceMs(5);
    EXPECT_EQ(output.playingCount(), 0u);
}

TEST_F(LibCalloutTest, ADamagedFileRaisesTheLoadAlertAndTheLibraryCarriesOn) {
    put("Noise.mp3", QByteArray(5000, '\x5a'));
    put("Stump.mp3", noteMp3().left(1000)); // broken off before its first whole frame of sound
    put("Empty.mp3", {});
    put("Gone.mp3", noteMp3());
    put("Good.mp3", noteMp3());
    LibCallout library(output, docs.path());
    ASSERT_EQ(library.rowCount(), 5);
    // The library has read the name but has not made the row, so this row is made for a file that
    // is already gone and must still be able to report the failure.
    QFile::remove(docs.filePath("Gone.mp3")); // removed behind the library's back
    // What the user reads: what happened to the file, never the decoder's own account of frames.
    const QMap<QString, QString> says{{"Noise", LibCalloutItemRenderer::NOT_A_RECORDING},
                                      {"Stump", LibCalloutItemRenderer::NOT_A_RECORDING},
                                      {"Empty", LibCalloutItemRenderer::NOT_A_RECORDING},
                                      {"Gone", "No such file or directory"}};

    for (LibCalloutItemRenderer* row : allRows(library)) {
        if (row->myFile()->name() == "Good")
            continue;
        // Removes the previous row's alert, so that exactly one message is expected each time
        // round. The library was not added to the popup layer in this test and is not affected.
        TearDown();
        pressPlay(row);
        // The row counts as playing from the press on, before anyone knows whether the file can be
        // decoded. A failure has to take that state back, which is checked after the wait.
        EXPECT_TRUE(row->isPlaying()) << "loading";
        EXPECT_TRUE(alertMessages().isEmpty()) << "the file is read off the GUI thread";
        ASSERT_TRUE(loaded(row));
        const QStringList shown = alertMessages();
        ASSERT_EQ(shown.size(), 1) << row->myFile()->name().toStdString();
        EXPECT_EQ(shown[0], "Error loading the file. Message: " + says.value(row->myFile()->name()))
            << shown[0].toStdString();
        EXPECT_FALSE(row->isPlaying());
        EXPECT_EQ(row->togglePlayButton()->currentState(), "unselected") << "ready for another try";
        EXPECT_EQ(output.playingCount(), 0u);
    }
    for (LibCalloutItemRenderer* row : allRows(library))
        if (row->myFile()->name() == "Good") {
            play(row);
            EXPECT_TRUE(row->isPlaying());
            EXPECT_TRUE(output.isPlaying(row->channel()));
        }
}

// A copy broken off halfway: the row plays every frame that is there, to its end, and says nothing.
TEST_F(LibCalloutTest, ARecordingCutShortPlaysTheFramesThatDecodeWithoutAnAlert) {
    QByteArray cut = noteMp3();
    cut.truncate(cut.size() / 2);
    put("Cut.mp3", cut);
    // The test decodes the shortened file itself and keeps the samples as the reference for what
    // the row should play. The limit of 1,048,576 frames is about 24 seconds at 44.1 kHz, so it is
    // the broken end that stops the decoder and not the limit.
    platform::Mp3Decoder decoder(cut);
    std::vector<float> there;
    decoder.decodeFrames(std::size_t(1) << 20, there);
    ASSERT_TRUE(decoder.failed()) << "the file ends before the length its header records";
    // The samples are interleaved stereo, so half their number is the number of frames. There must
    // be more than one piece of them, so that the break is met while the sound is already playing
    // and not during the first load.
    ASSERT_GT(there.size() / 2, platform::StreamedSound::PIECE_FRAMES) << "more than the first piece decodes";

    LibCallout library(output, docs.path());
    LibCalloutItemRenderer* row = library.row(0);
    play(row);
    ASSERT_TRUE(output.isPlaying(row->channel()));
    // Asks for 441 frames, 10 ms, more than the file holds, so that the output runs past the end
    // and reports the sound as complete. The samples before that must equal the reference exactly,
    // which also requires that nothing else is sounding.
    const std::vector<float>& mixed = output.advance(there.size() / 2 + 441);
    EXPECT_EQ(std::vector<float>(mixed.begin(), mixed.begin() + static_cast<std::ptrdiff_t>(there.size())),
              there);
    EXPECT_FALSE(row->isPlaying()) << "it ends where its frames end";
    EXPECT_EQ(output.playingCount(), 0u);
    EXPECT_TRUE(alertMessages().isEmpty());
}

TEST_F(LibCalloutTest, ShareSendsTheSelectedNameAndDeleteRemovesTheFileAtOnce) {
    put("Keep.mp3", noteMp3());
    put("Loud.MP3", noteMp3());
    put("Other.wav", "RIFF");
    LibCallout library(output, docs.path());
    QList<SaveEvent> shared;
    // The listener keeps copies, since the events are looked at after the dispatch is over. The
    // cast relies on this event type being sent only as a SaveEvent.
    library.addEventListener(SaveEvent::SAVE_AND_SHARE,
                             [&](const Event& e) { shared << static_cast<const SaveEvent&>(e); });

    // Nothing selected: neither does anything.
    library.shareButton()->activate();
    library.deleteButton()->activate();
    EXPECT_TRUE(shared.isEmpty());
    EXPECT_EQ(QDir(docs.path()).entryList(QDir::Files).size(), 3);
    // Three files but two rows: the WAV file is in the folder and not in the library.
    EXPECT_EQ(library.rowCount(), 2);

    const int loud = static_cast<int>(names(library).indexOf("Loud"));
    library.selectRow(loud);
    library.shareButton()->activate();
    ASSERT_EQ(shared.size(), 1);
    EXPECT_EQ(shared[0].type(), "save_and_share");
    EXPECT_TRUE(shared[0].bubbles());
    EXPECT_EQ(shared[0].fileName, "Loud");
    EXPECT_EQ(shared[0].fileFormat, "MP3") << "name + '.' + format is the file itself";
    const int keep = static_cast<int>(names(library).indexOf("Keep"));
    library.selectRow(keep);
    library.shareButton()->activate();
    EXPECT_EQ(shared.last().fileName, "Keep");
    EXPECT_EQ(shared.last().fileFormat, "mp3");

    // Deleting the playing row stops its sound and takes the row away.
    play(library.row(loud));
    // Read before the delete, because the row belongs to a listing that the delete replaces.
    // Afterwards the channel number is all that is left to ask the output about.
    const auto channel = library.row(loud)->channel();
    ASSERT_TRUE(output.isPlaying(channel));
    library.deleteButton()->activate();
    EXPECT_FALSE(QFile::exists(docs.filePath("Loud.MP3")));
    EXPECT_EQ(names(library), QStringList{"Keep"});
    EXPECT_EQ(library.selectedIndex(), -1);
    advanceMs(5);
    EXPECT_FALSE(output.isPlaying(channel));
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_TRUE(QFile::exists(docs.filePath("Other.wav")));
}

TEST_F(LibCalloutTest, AFailedDeleteShowsWhyAndKeepsTheFileAndTheListing) {
    put("Stuck.mp3", noteMp3());
    put("Vanished.mp3", noteMp3());
    LibCallout library(output, docs.path());
    const QStringList before = names(library);

    library.selectRow(static_cast<int>(before.indexOf("Vanished")));
    // The file goes after its row was selected, so the delete finds nothing to remove. That counts
    // as a failure: an alert is shown and the listing stays as it was, even though the file no
    // longer exists.
    QFile::remove(docs.filePath("Vanished.mp3"));
    library.deleteButton()->activate();
    ASSERT_EQ(alertMessages().size(), 1);
    EXPECT_FALSE(alertMessages()[0].isEmpty());
    EXPECT_EQ(names(library), before);

    TearDown();
    library.selectRow(static_cast<int>(before.indexOf("Stuck")));
    {
        // The lock lives only inside this block. It has to end before the fixture's temporary
        // folder is removed, as that means deleting the files in it.
        testsupport::ReadOnlyFolder locked(docs.path());
        if (!locked.ok())
            GTEST_SKIP() << "this file system cannot lock a folder";
        library.deleteButton()->activate();
        ASSERT_EQ(alertMessages().size(), 1);
        // The system's wording varies: \"Permission denied\" and \"Operation not permitted\" are
        // both accepted. Leaving out the first letter makes the match work for either case of the
        // P.
        EXPECT_TRUE(alertMessages()[0].contains("ermission") || alertMessages()[0].contains("not permitted"))
            << alertMessages()[0].toStdString();
        EXPECT_TRUE(QFile::exists(docs.filePath("Stuck.mp3")));
        EXPECT_EQ(names(library), before);
    }
}

TEST_F(LibCalloutTest, CloseIsDispatchedOnThePressAndLeavingTheScreenStopsTheSound) {
    put("Tune.mp3", noteMp3());
    LibCallout library(output, docs.path());
    int closes = 0;
    library.addEventListener(LibCallout::CLOSE_LIB, [&](const Event& e) {
        ++closes;
        EXPECT_TRUE(e.bubbles());
    });
    PopupLayer::instance().addPopup(&library, nullptr, true);

    play(library.row(0));
    // Only the press is sent, and the event must already have been counted. The library just
    // announces that it wants to close; it stays on the layer and keeps playing until somebody
    // removes it.
    library.closeButton()->press();
    EXPECT_EQ(closes, 1) << "on the press itself";
    library.closeButton()->release();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(library.row(0)->isPlaying()) << "still on the screen";

    PopupLayer::instance().removePopup(&library);
    EXPECT_FALSE(library.row(0)->isPlaying());
    advanceMs(5);
    EXPECT_EQ(output.playingCount(), 0u);

    library.escape();
    EXPECT_EQ(closes, 2) << "Escape works as the close button";
}

TEST_F(LibCalloutTest, AStartStillLoadingIsCancelledByASecondPressTheSelectionMovingOrTheLibraryClosing) {
    put("One.mp3", noteMp3());
    put("Two.mp3", noteMp3());
    LibCallout library(output, docs.path());
    PopupLayer::instance().addPopup(&library, nullptr, true);
    LibCalloutItemRenderer* first = library.row(0);
    LibCalloutItemRenderer* second = library.row(1);

    // From the press on the row shows it plays; no sound yet.
    pressPlay(first);
    EXPECT_TRUE(first->isLoading());
    EXPECT_TRUE(first->isPlaying());
    EXPECT_EQ(first->togglePlayButton()->currentState(), "selected");
    // Channel 0 means that the row has no sound in the output yet, though it already shows itself
    // as playing.
    EXPECT_EQ(first->channel(), 0u);
    // A second press while it loads toggles back: the start is given up.
    pressPlay(first);
    EXPECT_FALSE(first->isLoading());
    EXPECT_FALSE(first->isPlaying());
    EXPECT_EQ(first->togglePlayButton()->currentState(), "unselected");
    // Gives the cancelled decoding the chance to finish and deliver. Without this the checks below
    // could pass merely because the result had not arrived yet.
    settleWorkers();
    EXPECT_EQ(first->channel(), 0u);
    EXPECT_EQ(output.playingCount(), 0u) << "the cancelled start never sounds";
    EXPECT_FALSE(first->isPlaying());

    // Another row pressed while the first loads: only the second sounds.
    pressPlay(first);
    // No events are processed between the two presses, so the first row is certain to be still
    // loading when the selection moves away from it.
    pressPlay(second);
    EXPECT_FALSE(first->isLoading());
    EXPECT_FALSE(first->isPlaying()) << "the selection moved";
    ASSERT_TRUE(loaded(second));
    // The second row being ready says nothing about the first one's worker, which may still be
    // busy. Once both are done there must be exactly one sound.
    settleWorkers();
    EXPECT_EQ(output.playingCount(), 1u);
    EXPECT_TRUE(output.isPlaying(second->channel()));
    EXPECT_EQ(first->channel(), 0u);
    second->stop();
    advanceMs(5);
    ASSERT_EQ(output.playingCount(), 0u);

    // The selection cleared while loading.
    pressPlay(first);
    library.selectRow(-1);
    EXPECT_FALSE(first->isPlaying());
    settleWorkers();
    advanceMs(5);
    EXPECT_EQ(output.playingCount(), 0u);

    // The library closed while loading.
    pressPlay(second);
    ASSERT_TRUE(second->isLoading());
    PopupLayer::instance().removePopup(&library);
    EXPECT_FALSE(second->isLoading());
    EXPECT_FALSE(second->isPlaying());
    settleWorkers();
    advanceMs(5);
    EXPECT_EQ(output.playingCount(), 0u);
    EXPECT_TRUE(alertMessages().isEmpty());
}

TEST_F(LibCalloutTest, ALibraryOrRowDestroyedWhileItsFileLoadsHearsNothingMore) {
    put("Tune.mp3", noteMp3());
    put("Broken.mp3", QByteArray(5000, '\x5a'));
    {
        // A failing file: its alert would have nothing to stand over.
        auto* library = new LibCallout(output, docs.path());
        for (LibCalloutItemRenderer* row : allRows(*library))
            if (row->myFile()->name() == "Broken")
                pressPlay(row);
        // The library goes while the worker still holds a file that will fail to decode. The
        // result comes in later and must find nobody to raise an alert for.
        delete library;
    }
    {
        auto* library = new LibCallout(output, docs.path());
        QPointer<LibCalloutItemRenderer> row;
        for (LibCalloutItemRenderer* r : allRows(*library))
            if (r->myFile()->name() == "Tune")
                row = r;
        pressPlay(row);
        library->refreshListing(); // the old rows go by deleteLater
        // No event loop runs here, so deleteLater has to be carried out by hand. The row is then
        // gone while its library still exists, and the worker's result is delivered in exactly
        // that situation.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(row.isNull());
        settleWorkers();
        delete library;
    }
    settleWorkers();
    EXPECT_EQ(output.playingCount(), 0u);
    EXPECT_TRUE(alertMessages().isEmpty()) << "no alert for a library that is gone";
}

TEST(LibCalloutPlacement, EndEdgesMeetAndTheCalloutGoesAboveTheButtonOrBelowWhenItDoesNotFit) {
    const QSizeF arrow(45, 15);
    // The library button in the top bar: no room above, so the callout opens below it.
    auto p = LibCallout::place(QRectF(1200, 0, 80, 80), QSizeF(1280, 800), 500, 300, arrow);
    EXPECT_TRUE(p.below);
    EXPECT_DOUBLE_EQ(p.x + p.width, 1280);
    EXPECT_DOUBLE_EQ(p.width, 500);
    EXPECT_DOUBLE_EQ(p.y, 80);
    EXPECT_DOUBLE_EQ(p.boxHeight, 300);
    EXPECT_DOUBLE_EQ(p.x + p.arrowX + 22.5, 1240) << "the arrow points at the button's centre";

    // Room above: the callout's bottom sits on the button's top.
    p = LibCallout::place(QRectF(700, 600, 80, 80), QSizeF(1280, 800), 500, 300, arrow);
    EXPECT_FALSE(p.below);
    EXPECT_DOUBLE_EQ(p.y + p.boxHeight + 15, 600);
    EXPECT_DOUBLE_EQ(p.x + p.width, 780);

    // No room at the end side: the start edges meet.
    p = LibCallout::place(QRectF(100, 0, 80, 80), QSizeF(1280, 800), 500, 300, arrow);
    EXPECT_DOUBLE_EQ(p.x, 100);
    EXPECT_DOUBLE_EQ(p.arrowX + 22.5, 40);

    // A screen narrower than the callout: it takes the screen's width.
    p = LibCallout::place(QRectF(415, 0, 65, 65), QSizeF(480, 800), 500, 300, arrow);
    EXPECT_DOUBLE_EQ(p.x, 0);
    EXPECT_DOUBLE_EQ(p.width, 480);

    // Room on neither side: the roomier one, shortened to fit.
    p = LibCallout::place(QRectF(1200, 100, 80, 80), QSizeF(1280, 500), 500, 600, arrow);
    EXPECT_TRUE(p.below);
    EXPECT_DOUBLE_EQ(p.y + 15 + p.boxHeight, 500);
}

TEST(LibCalloutPlacement, TheBoxIsAtLeast200HighAndGrowsWithItsRows) {
    platform::SoundOutput output{platform::SoundOutput::Backend::Manual};
    QTemporaryDir docs;
    LibCallout library(output, docs.path());
    EXPECT_DOUBLE_EQ(library.wantedBoxHeight(), 200);
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
        QFile f(docs.filePath(name));
        f.open(QIODevice::WriteOnly);
    }
    // The folder was read when the library was built, so the three new files appear only after a
    // refresh. They are empty, but the height depends on the number of rows alone.
    library.refreshListing();
    EXPECT_GE(library.wantedBoxHeight(), LibCallout::HEADER_HEIGHT + 3 * LibCallout::ROW_HEIGHT);
    EXPECT_EQ(library.calloutWidth(), 500);
}

// Two densities have a size of their own and the rest share the smallest one, including 480, which
// is higher than both. The 45 by 15 arrow of class 240 is the one the placement tests above work
// with.
TEST(BoxyCalloutArrow, SizeFollowsTheDensityClass) {
    EXPECT_EQ(BoxyCalloutArrow::sizeFor(320), QSize(60, 30));
    EXPECT_EQ(BoxyCalloutArrow::sizeFor(240), QSize(45, 15));
    EXPECT_EQ(BoxyCalloutArrow::sizeFor(160), QSize(30, 10));
    EXPECT_EQ(BoxyCalloutArrow::sizeFor(480), QSize(30, 10));
    BoxyCalloutArrow arrow;
    EXPECT_EQ(arrow.arrowWidth(), 45) << "the application's class is 240";
    EXPECT_EQ(arrow.arrowHeight(), 15);
}

} // namespace
