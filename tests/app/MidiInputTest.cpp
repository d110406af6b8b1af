// MIDI controllers play the home screen: notes called on the view directly (the mapping, the recorder's
// times, shuffle, a source going away), and real ports through RtMidi, each sent by a client of a JACK server
// this test starts with the dummy driver (jackd -d dummy, no sound hardware) under a name of its own, so no
// other program's MIDI reaches it. The ALSA sequencer needs /dev/snd/seq: its case is skipped where that
// device is missing.
#include "tests/app/AppFixture.h"
#include "tests/support/QuickItems.h"
#include "tools/testkit/PrivateJack.h"
#include "tools/testkit/TestMidiController.h"

#include "app/util/MidiMapping.h"
#include "app/vo/SoundVo.h"
#include "platform/audio/AudioMixer.h"
#include "platform/midi/MidiInput.h"

#include <RtMidi.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

using namespace tacktest;

namespace {

PrivateJack* jack = nullptr;

/// A port name no other test shares, so the view opens this test's port alone.
std::string uniquePortName(const char* what) {
    static int next = 0;
    return "tackpiano-test-" + std::string(what) + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(++next);
}

/// Waits up to `ms` for the view's MIDI input to have `count` ports open, looking for them now and then.
bool waitForPorts(app::TackPianoHomeView& home, int count, int ms = 5000) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        home.midiInput()->scan();
        if (home.midiInput()->openPortNames().size() == count)
            return true;
        QTest::qWait(20);
    }
    return false;
}

std::vector<int> pressedCells(app::TackPianoHomeView& home) {
    std::vector<int> cells;
    for (qsizetype cell = 0; cell < home.gridTileList().size(); ++cell)
        if (home.gridTileList()[cell]->isPressed())
            cells.push_back(static_cast<int>(cell));
    return cells;
}

} // namespace

TEST(MIDIPlay, ANoteOnPlaysItsCellsTileAtItsVelocitysVolumeAndTheRecorderKeepsTheNotesOwnTimes) {
    auto view = makeHomeView(true, {1280, 800});
    ASSERT_NE(view, nullptr);
    app::TackPianoHomeView* home = homeOf(*view);
    const app::MidiMapping& mapping = home->midiMapping();
    ASSERT_EQ(mapping.baseNote(), 36);
    home->recordButtonClicked();
    ASSERT_TRUE(home->helper()->isRecording());

    struct Played {
        int note, velocity;
        double eventTimeMs;
        int cell;
        double volume, velocityAlpha;
    };
    // Handled at once, but played 250 and 400 ms apart: the recorder keeps the notes' own times.
    const Played notes[] = {
        {36, 127, 10000, 0, 1.0, 1.0}, {43, 64, 10250, 7, 0.5, 0.75}, {65, 1, 10400, 29, 0.2, 0.5}};
    for (const Played& played : notes) {
        EXPECT_TRUE(home->midiNoteOn(1, played.note, played.velocity, played.eventTimeMs));
        app::SoundItemRenderer* tile = tileAt(*view, played.cell);
        EXPECT_TRUE(tile->isPressed()) << played.note;
        EXPECT_EQ(tile->velocityAlpha(), played.velocityAlpha) << played.note;
    }
    EXPECT_EQ(pressedCells(*home), (std::vector<int>{0, 7, 29}));
    const app::NoteSequence& sequence = home->helper()->controller().sequence;
    ASSERT_EQ(sequence.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sequence[i].offsetMs, notes[i].eventTimeMs - 10000);
        EXPECT_EQ(sequence[i].volume, notes[i].volume);
        EXPECT_EQ(sequence[i].sampleIndex,
                  static_cast<std::uint32_t>(tileAt(*view, notes[i].cell)->soundVo()->index()));
    }

    // Notes outside the grid play nothing and record nothing.
    for (int note : {35, 66, 127, 0})
        EXPECT_FALSE(home->midiNoteOn(1, note, 100, 10500)) << note;
    EXPECT_EQ(sequence.size(), 3u);

    // The note-off releases its own tile only; a note-off with no note-on changes nothing.
    home->midiNoteOff(1, 43);
    home->midiNoteOff(2, 36); // another source's note 36 was never on
    home->midiNoteOff(1, 50);
    EXPECT_EQ(pressedCells(*home), (std::vector<int>{0, 29}));

    // The sound's end releases a tile whose note is still held.
    advanceMs(20000);
    QCoreApplication::processEvents();
    EXPECT_EQ(pressedCells(*home), std::vector<int>{});
}

TEST(MIDIPlay, ShuffleChangesWhatAPadPlaysAndAGoneSourceReleasesItsTiles) {
    auto view = makeHomeView(false, {480, 800});
    ASSERT_NE(view, nullptr);
    app::TackPianoHomeView* home = homeOf(*view);
    ASSERT_EQ(home->rows() * home->cols(), 9);
    double draw = 0;
    home->setRandomSource([&] { return std::fmod(draw += 0.37, 1.0); });

    home->midiNoteOn(1, 36, 100, -1);
    app::SoundItemRenderer* first = tileAt(*view, 0);
    EXPECT_TRUE(first->isPressed());
    home->shuffleNotes();
    app::SoundItemRenderer* second = tileAt(*view, 0);
    ASSERT_NE(first, second) << "the shuffle put another tile in the top left cell";
    // Held through the shuffle, the first note's off releases the tile it pressed.
    home->midiNoteOff(1, 36);
    EXPECT_FALSE(first->isPressed());
    home->midiNoteOn(1, 36, 100, -1);
    EXPECT_TRUE(second->isPressed()) << "the pad plays the tile now in its cell";

    // Two sources hold notes; one goes away mid-note and lets go of its tiles only.
    home->midiNoteOn(2, 44, 100, -1);
    home->midiNoteOn(1, 40, 100, -1);
    EXPECT_EQ(pressedCells(*home), (std::vector<int>{0, 4, 8}));
    home->midiSourceLost(1);
    EXPECT_EQ(pressedCells(*home), std::vector<int>{8});
    home->midiSourceLost(2);
    EXPECT_EQ(pressedCells(*home), std::vector<int>{});

    // Nothing plays while the information view covers the grid.
    home->infoButtonClicked();
    EXPECT_FALSE(home->midiNoteOn(1, 36, 100, -1));
    EXPECT_EQ(pressedCells(*home), std::vector<int>{});
}

TEST(MIDIPlay, TheTilesShowTheirMidiNotesWithNoteNamesOnOnceMidiPlays) {
    auto view = makeHomeView(true, {1280, 800});
    ASSERT_NE(view, nullptr);
    app::TackPianoHomeView* home = homeOf(*view);
    EXPECT_EQ(home->midiLabelForCell(1), "") << "MIDI is off";
    home->playFromMidi(QString::fromStdString(uniquePortName("labels")));
    ASSERT_TRUE(home->midiOn());
    EXPECT_EQ(home->midiLabelForCell(0), "C2");
    EXPECT_EQ(home->midiLabelForCell(6), "F#2");
    EXPECT_EQ(home->midiLabelForCell(29), "F4");
    home->showNoteNamesButtonClicked();
    QCoreApplication::processEvents();
    QStringList hints;
    const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == QLatin1String("keyHint") && child->isVisible())
                hints.append(child->property("text").toString());
            collect(child);
        }
    };
    collect(view->rootObject());
    EXPECT_TRUE(hints.contains(QStringLiteral("F1  C2"))) << hints.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(hints.contains(QStringLiteral("N  F4"))) << hints.join(QLatin1Char('|')).toStdString();
    testsupport::saveScreenshot(view.get(), QStringLiteral("midi-notes-tablet.png"));
}

class MIDIInput : public ::testing::TestWithParam<RtMidi::Api> {
protected:
    void SetUp() override {
        if (GetParam() == RtMidi::LINUX_ALSA && ::access("/dev/snd/seq", R_OK | W_OK) != 0)
            GTEST_SKIP()
                << "this machine has no ALSA sequencer (/dev/snd/seq): its MIDI ports cannot be tested here";
        if (GetParam() == RtMidi::UNIX_JACK) {
            const QString error = jack->started();
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        }
    }
};

TEST_P(MIDIInput, NotesFromAControllersPortPlayTheirTiles) {
    auto view = makeHomeView(true, {1280, 800});
    ASSERT_NE(view, nullptr);
    app::TackPianoHomeView* home = homeOf(*view);
    const std::string portName = uniquePortName("notes");
    home->playFromMidi(QString::fromStdString(portName));
    // Plugged in after the app started: found by the next look.
    TestMidiController controller(GetParam(), portName);
    ASSERT_TRUE(waitForPorts(*home, 1));
    home->recordButtonClicked();

    controller.send({0x90, 36, 127});
    QTRY_VERIFY_WITH_TIMEOUT(tileAt(*view, 0)->isPressed(), 5000);
    EXPECT_EQ(tileAt(*view, 0)->velocityAlpha(), 1.0);
    controller.send({0x80, 36, 0});
    QTRY_VERIFY_WITH_TIMEOUT(!tileAt(*view, 0)->isPressed(), 5000);

    // Running status: the note-on and then its note-off (velocity 0) without their status byte.
    controller.send({0x90, 37, 60});
    QTRY_VERIFY_WITH_TIMEOUT(tileAt(*view, 1)->isPressed(), 5000);
    EXPECT_EQ(tileAt(*view, 1)->velocityAlpha(), 0.75);
    controller.send({37, 0});
    QTRY_VERIFY_WITH_TIMEOUT(!tileAt(*view, 1)->isPressed(), 5000);

    // System exclusive and clock pass by; a note outside the grid plays nothing; the next note plays softly.
    controller.send({0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7});
    controller.send({0xF8});
    controller.send({0x90, 100, 127});
    controller.send({0x90, 38, 20});
    QTRY_VERIFY_WITH_TIMEOUT(tileAt(*view, 2)->isPressed(), 5000);
    EXPECT_EQ(tileAt(*view, 2)->velocityAlpha(), 0.5);
    EXPECT_EQ(pressedCells(*home), std::vector<int>{2});
    EXPECT_EQ(home->helper()->recordedNoteCount(), 3);
    controller.send({0x80, 38, 0});
    QTRY_VERIFY_WITH_TIMEOUT(!tileAt(*view, 2)->isPressed(), 5000);

    // Two notes sent 300 ms apart are recorded 300 ms apart (give or take the machine's load).
    controller.send({0x90, 39, 127});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    controller.send({0x90, 40, 127});
    QTRY_COMPARE_WITH_TIMEOUT(home->helper()->recordedNoteCount(), 5, 5000);
    const app::NoteSequence& sequence = home->helper()->controller().sequence;
    EXPECT_NEAR(sequence[4].offsetMs - sequence[3].offsetMs, 300, 60);
    EXPECT_EQ(home->midiInput()->droppedNotes(), 0u);
}

TEST_P(MIDIInput, APortThatGoesAwayMidNoteReleasesItsTile) {
    auto view = makeHomeView(true, {1280, 800});
    ASSERT_NE(view, nullptr);
    app::TackPianoHomeView* home = homeOf(*view);
    const std::string portName = uniquePortName("unplugged");
    home->playFromMidi(QString::fromStdString(portName));
    auto controller = std::make_unique<TestMidiController>(GetParam(), portName);
    ASSERT_TRUE(waitForPorts(*home, 1));
    controller->send({0x90, 40, 100});
    QTRY_VERIFY_WITH_TIMEOUT(tileAt(*view, 4)->isPressed(), 5000);
    controller.reset(); // unplugged with the note held
    ASSERT_TRUE(waitForPorts(*home, 0));
    EXPECT_FALSE(tileAt(*view, 4)->isPressed());
    // Plugged in again: found again, and plays.
    controller = std::make_unique<TestMidiController>(GetParam(), portName);
    ASSERT_TRUE(waitForPorts(*home, 1));
    controller->send({0x90, 41, 100});
    QTRY_VERIFY_WITH_TIMEOUT(tileAt(*view, 5)->isPressed(), 5000);
}

TEST_P(MIDIInput, ABurstOfAThousandNotesInASecondKeepsTheMixersLimitAndTheScreenResponsive) {
    auto view = makeHomeView(true, {1280, 800});
    ASSERT_NE(view, nullptr);
    app::TackPianoHomeView* home = homeOf(*view);
    const std::string portName = uniquePortName("burst");
    home->playFromMidi(QString::fromStdString(portName));
    TestMidiController controller(GetParam(), portName);
    ASSERT_TRUE(waitForPorts(*home, 1));
    home->recordButtonClicked();

    // The GUI thread mixes 5 ms of sound every 5 ms and notes how long it went between two turns.
    platform::SoundOutput& output = app::LiveSound::instance().output();
    std::size_t mostPlaying = 0;
    int noteOnsArrived = 0;
    QObject::connect(home->midiInput(), &platform::MidiInput::noteOn, [&] { ++noteOnsArrived; });
    qint64 longestGapMs = 0;
    QElapsedTimer sinceLastTurn;
    sinceLastTurn.start();
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, sinceLastTurn.restart());
        advanceMs(5);
        mostPlaying = std::max(mostPlaying, output.playingCount());
    });
    turns.start(5);

    std::atomic<bool> sent{false};
    std::thread sender([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 1000; ++i) {
            const auto note = static_cast<unsigned char>(36 + i % 30);
            controller.send({0x90, note, static_cast<unsigned char>(1 + i % 127)});
            controller.send({0x80, note, 0});
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000 * (i + 1)));
        }
        sent = true;
    });
    QElapsedTimer waited;
    waited.start();
    while (!sent && waited.elapsed() < 30000)
        QTest::qWait(10);
    sender.join();
    ASSERT_TRUE(sent);
    // The burst is over: every tile is released, and the app's queues dropped nothing.
    QTRY_VERIFY_WITH_TIMEOUT(pressedCells(*home).empty(), 5000);
    turns.stop();
    EXPECT_EQ(home->midiInput()->droppedNotes(), 0u);
    // Each note-on that reached the app played its tile (its note-off came before the next note-on), and
    // nearly all of them reached it (989 to 995 here: about 1 % is lost between the sending client and
    // RtMidi, before the app's queue, which dropped none).
    EXPECT_EQ(home->helper()->recordedNoteCount(), noteOnsArrived);
    EXPECT_GE(noteOnsArrived, 950);
    EXPECT_LE(mostPlaying, platform::AudioMixer::MAX_VOICES);
    EXPECT_LT(longestGapMs, 250) << "the screen stopped answering during the burst";
    RecordProperty("note_ons_arrived", noteOnsArrived);
    RecordProperty("notes_recorded", home->helper()->recordedNoteCount());
    RecordProperty("most_playbacks", static_cast<int>(mostPlaying));
    RecordProperty("longest_gui_gap_ms", static_cast<int>(longestGapMs));
}

INSTANTIATE_TEST_SUITE_P(Jack, MIDIInput, ::testing::Values(RtMidi::UNIX_JACK));
INSTANTIATE_TEST_SUITE_P(AlsaSequencer, MIDIInput, ::testing::Values(RtMidi::LINUX_ALSA));

int main(int argc, char** argv) {
    app::Settings::current().audio = app::Settings::Audio::Manual;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Started by the first test that sends notes through it, stopped after the last.
    PrivateJack server;
    jack = &server;
    return RUN_ALL_TESTS();
}
