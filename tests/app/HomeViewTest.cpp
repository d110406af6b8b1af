/*
 * Drives the home view in a window with synthetic touch, mouse and key events and checks the
 * tiles, the notes recorded, the sounds playing and the toolbar. A test calls open() for one
 * layout, which also starts a recording, then sends events and reads the outcome from notes(), the
 * tiles or the output. Live sound is one instance shared by the tests and is stepped by hand, so
 * sounds left from an earlier test are run out in SetUp(). The audio mode and the environment
 * variables are set in main() before the application object exists.
 */
#include "tests/app/AppFixture.h"

#include "app/SteppedRenderTimer.h"
#include "app/TackGraph.h"
#include "app/assets/images/icons/Icons.h"
#include "app/assets/mp3/SoundLib.h"
#include "app/vo/SoundVo.h"

#include "tests/support/QuickItems.h"

#include <QAccessible>
#include <QFont>
#include <QGuiApplication>
#include <QSignalSpy>

#include <functional>
#include <memory>
#include <set>
#include <span>

using namespace tacktest;
using app::SoundItemRenderer;
using app::TackPianoHomeView;

namespace {

// Holds one view at a time. The home pointer and the tiles belong to that view, so pointers taken
// before another open() must not be used after it.
class HomeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Whatever an earlier test left sounding ends now.
        advanceMs(3000);
    }
    void open(bool tablet, QSize size = {480, 800}) {
        // The touch sequence is bound to the window it was made for, so it is dropped before that
        // window is replaced. The next touch() makes one for the new view.
        _touch.reset();
        view = makeHomeView(tablet, size);
        ASSERT_NE(view, nullptr);
        home = homeOf(*view);
        ASSERT_NE(home, nullptr);
        ASSERT_EQ(home->loadError(), QString());
        home->helper()->controller().recordButtonClickHandler(); // record, so every played note is visible
    }
    // This is the controller's own list, not a copy, so it grows as notes are played. After
    // another open() it has to be fetched again, since it then comes from the new home.
    const app::NoteSequence& notes() const { return home->helper()->controller().sequence; }
    /// The touch screen's event sequence: one object for the whole test, so stationary() repeats each
    /// resting finger where it is. Each statement commits its step.
    struct Step {
        // Collects the points of one touch event. The temporary dies at the end of the full
        // statement and its destructor commits, so chained calls reach the window together as one
        // event, while two statements send two events.
        QTest::QTouchEventSequence& sequence;
        ~Step() { sequence.commit(); }
        Step& press(int id, QPoint at, QWindow* window) {
            sequence.press(id, at, window);
            return *this;
        }
        Step& move(int id, QPoint at, QWindow* window) {
            sequence.move(id, at, window);
            return *this;
        }
        Step& release(int id, QPoint at, QWindow* window) {
            sequence.release(id, at, window);
            return *this;
        }
        Step& stationary(int id) {
            sequence.stationary(id);
            return *this;
        }
    };
    Step touch() {
        // The last argument turns off the sequence's own commit on destruction, so events are sent
        // by Step alone and dropping the sequence sends nothing.
        if (!_touch)
            _touch = std::make_unique<QTest::QTouchEventSequence>(
                QTest::touchEvent(view.get(), touchScreen(), false));
        // The Step is built directly in the caller's statement. A copy made on the way would
        // commit an extra time when it was destroyed.
        return Step{*_touch};
    }
    std::unique_ptr<QTest::QTouchEventSequence> _touch;

    std::unique_ptr<QQuickView> view;
    TackPianoHomeView* home = nullptr;
};

// Searches all descendants of the root by object name and returns null when there is no match, so
// a wrong name shows up as a null pointer at the caller.
QQuickItem* control(QQuickView& view, const char* name) {
    return view.rootObject()->findChild<QQuickItem*>(QString::fromLatin1(name));
}

} // namespace

TEST_F(HomeViewTest, PhoneAndTabletLayouts) {
    open(false);
    EXPECT_EQ(home->rows(), 3);
    EXPECT_EQ(home->cols(), 3);
    EXPECT_EQ(home->toolbarButtonWidth(), 65);
    // More tiles are built than the grid shows: 20 for 3 x 3 = 9 cells here, and 37 for 5 x 6 = 30
    // cells on the tablet. The shuffle picks from this surplus.
    EXPECT_EQ(home->rendererArray().size(), 20);
    EXPECT_EQ(home->gridTileList().size(), 9);
    EXPECT_EQ(home->helper()->controller().sounds.size(), 20u);
    EXPECT_EQ(home->state(), "normal");
    EXPECT_FALSE(home->showNotes());
    EXPECT_EQ(home->rendererArray().first()->debugInfo(), "loaded");

    open(true, {1280, 800});
    EXPECT_EQ(home->rows(), 5);
    EXPECT_EQ(home->cols(), 6);
    EXPECT_EQ(home->gridTotalCount(), 30);
    EXPECT_EQ(home->toolbarButtonWidth(), 80);
    EXPECT_EQ(home->rendererArray().size(), 37);
    // On the tablet, the number stored with each sound equals its position in the list, and no
    // position is without a sound.
    for (std::size_t p = 0; p < home->helper()->controller().sounds.size(); ++p) {
        EXPECT_EQ(home->helper()->controller().sounds[p].first, static_cast<int>(p));
        EXPECT_NE(home->helper()->controller().sounds[p].second, nullptr);
    }
}

// Each note is decoded once: the renderer's sample player reads the very frames live sound plays.
TEST_F(HomeViewTest, RendererAndLiveSoundShareOneDecodedCopyOfEachNote) {
    open(true, {1280, 800});
    const engine::SoundList& sounds = home->helper()->controller().sounds;
    app::TackGraph graph(sounds, std::make_unique<app::SteppedRenderTimer>());
    for (qsizetype p = 0; p < home->rendererArray().size(); ++p) {
        const app::SoundVo* entry = home->rendererArray()[p]->soundVo();
        const platform::SharedPcm live = app::LiveSound::instance().framesOf(*entry);
        engine::BufferingSoundWrapped* player = graph.synth.getSound(std::int32_t(entry->index()));
        ASSERT_NE(player, nullptr);
        const std::span<const float> played = player->extractData(0, 4096);
        // Equal data pointers prove that both sides read one buffer; equal contents alone would
        // also pass with two copies. The player is looked up by the entry's index, not by the loop
        // position.
        EXPECT_EQ(played.data(), live->interleaved.data()) << entry->name().toStdString();
        EXPECT_EQ(played.size(), live->interleaved.size());
        EXPECT_LE(live->interleaved.capacity(), live->interleaved.size() + 2); // no room kept past the sound
    }
}

TEST_F(HomeViewTest, SetUpPlaysTheLastEntryOnceInSilence) {
    advanceMs(3000);
    app::LiveSound::instance().output().advance(1);
    // The output has to be empty before the view is built, or the count of 1 after open() could
    // come from an earlier sound.
    ASSERT_EQ(app::LiveSound::instance().output().playingCount(), 0u);
    open(false);
    auto& output = app::LiveSound::instance().output();
    EXPECT_EQ(output.playingCount(), 1u);
    // The silent entry counts as playing, so silence is checked on the samples themselves: each
    // one in the block must be exactly zero.
    const auto& block = output.advance(4410);
    for (float sample : block)
        ASSERT_EQ(sample, 0.0f);
    EXPECT_TRUE(notes().empty());
    // The last entry has index 36 on the phone too, although only 20 tiles are built there, so an
    // index may be larger than any tile position.
    EXPECT_EQ(home->dataProvider().last()->index(), 36u);
}

// The touch zones: 1 above 0.33 of the height, 0.5 from 0.33, 0.2 from 0.66; velocityAlpha follows.
TEST_F(HomeViewTest, TouchHeightChoosesVolume) {
    struct Case {
        double y;
        double volume;
        double alpha;
    };
    for (const Case& c : {Case{0.0, 1.0, 1.0}, Case{32.99, 1.0, 1.0}, Case{33.0, 0.5, 0.75},
                          Case{65.99, 0.5, 0.75}, Case{66.0, 0.2, 0.5}, Case{99.9, 0.2, 0.5}}) {
        // With a height of 100, y reads as a percentage. A value on a boundary belongs to the
        // lower zone: 32.99 still gives volume 1, 33.0 gives 0.5, and 66.0 gives 0.2.
        const auto zone = SoundItemRenderer::zoneFor(c.y, 100.0);
        EXPECT_EQ(zone.volume, c.volume) << "y " << c.y;
        EXPECT_EQ(zone.velocityAlpha, c.alpha) << "y " << c.y;
    }

    open(false);
    const double cellHeight = home->gridHeight() / home->rows();
    int id = 0;
    // The same rule through real touches, at 2%, 50% and 90% of the cell's height. Each finger is
    // lifted before the next comes down, because a tile that is already held does not play again.
    for (const double fraction : {0.02, 0.5, 0.9}) {
        const QPoint at = cellPoint(*view, 4, fraction);
        touch().press(++id, at, view.get());
        touch().release(id, at, view.get());
    }
    ASSERT_EQ(notes().size(), 3u);
    EXPECT_EQ(notes()[0].volume, 1.0);
    EXPECT_EQ(notes()[1].volume, 0.5);
    EXPECT_EQ(notes()[2].volume, 0.2);
    EXPECT_EQ(notes()[0].sampleIndex, tileAt(*view, 4)->soundVo()->index());
    EXPECT_GT(cellHeight, 0);
}

TEST_F(HomeViewTest, SeveralFingersHoldSeveralTiles) {
    open(true, {1280, 800});
    touch().press(1, cellPoint(*view, 0, 0.1), view.get());
    // Fingers already down are repeated as resting in each new event, so the event describes the
    // whole set of touches and not just the new one.
    touch().stationary(1).press(2, cellPoint(*view, 7, 0.5), view.get());
    touch().stationary(1).stationary(2).press(3, cellPoint(*view, 29, 0.9), view.get());
    EXPECT_TRUE(tileAt(*view, 0)->isPressed());
    EXPECT_TRUE(tileAt(*view, 7)->isPressed());
    EXPECT_TRUE(tileAt(*view, 29)->isPressed());
    ASSERT_EQ(notes().size(), 3u);
    EXPECT_EQ(notes()[1].volume, 0.5);
    EXPECT_EQ(notes()[2].volume, 0.2);
    EXPECT_EQ(app::LiveSound::instance().output().playingCount(), 4u); // with the silent first play

    // The release of finger 2 travels in the same event as the two resting fingers, which shows
    // that lifting one finger frees its own tile and leaves the others held.
    touch().release(2, cellPoint(*view, 7, 0.5), view.get()).stationary(1).stationary(3);
    EXPECT_FALSE(tileAt(*view, 7)->isPressed());
    EXPECT_TRUE(tileAt(*view, 0)->isPressed());
    EXPECT_EQ(tileAt(*view, 7)->debugInfo(), "");
    touch()
        .release(1, cellPoint(*view, 0, 0.1), view.get())
        .release(3, cellPoint(*view, 29, 0.9), view.get());
    EXPECT_FALSE(tileAt(*view, 0)->isPressed());
    EXPECT_FALSE(tileAt(*view, 29)->isPressed());
}

// One finger sliding along the top row plays each tile once as it enters, at the zone where it enters.
TEST_F(HomeViewTest, SlideAcrossARowPlaysEachTileOnce) {
    open(true, {1280, 800});
    touch().press(1, cellPoint(*view, 6, 0.1), view.get());
    const QPoint start = cellPoint(*view, 6, 0.1);
    const QPoint end = cellPoint(*view, 11, 0.1);
    // Six columns in 1280 pixels make a cell at most about 213 wide, so its centre lies at most
    // 107 from its left edge. The 120 pixels before the centre of cell 9 therefore include that
    // edge: the finger drops to half height in cell 8, enters cell 9 there, and goes back up
    // inside it. These changes of height must add no notes.
    const QPoint stepIntoMiddle = cellPoint(*view, 9, 0.5);
    for (int x = start.x(); x <= end.x(); x += 20) {
        const QPoint at(x, x > stepIntoMiddle.x() - 120 && x < stepIntoMiddle.x() ? stepIntoMiddle.y()
                                                                                  : start.y());
        touch().move(1, at, view.get());
    }
    // The press plays cell 6 and the moves play cells 7 to 11, which makes six. The steps of 20
    // pixels are far smaller than a cell, so none is jumped over.
    ASSERT_EQ(notes().size(), 6u);
    for (int cell = 6; cell < 12; ++cell)
        EXPECT_EQ(notes()[cell - 6].sampleIndex, tileAt(*view, cell)->soundVo()->index());
    for (int cell = 6; cell < 11; ++cell)
        EXPECT_FALSE(tileAt(*view, cell)->isPressed()) << "cell " << cell;
    EXPECT_TRUE(tileAt(*view, 11)->isPressed());
    touch().release(1, end, view.get());
    EXPECT_FALSE(tileAt(*view, 11)->isPressed());
}

TEST_F(HomeViewTest, SecondFingerOnAHeldTilePlaysNothing) {
    open(false);
    touch().press(1, cellPoint(*view, 2, 0.1), view.get());
    touch().stationary(1).press(2, cellPoint(*view, 2, 0.8), view.get());
    EXPECT_EQ(notes().size(), 1u);
    // The second finger lands at 0.8 of the height, which would give an alpha of 0.5. The value
    // stays at 1.0, so the first touch still sets the look of the tile.
    EXPECT_EQ(tileAt(*view, 2)->velocityAlpha(), 1.0);
    // The silent play from opening the view and the one note from the first finger.
    EXPECT_EQ(app::LiveSound::instance().output().playingCount(), 2u);
    touch().release(1, cellPoint(*view, 2, 0.1), view.get()).release(2, cellPoint(*view, 2, 0.8), view.get());
    // Once up, the next touch plays again.
    touch().press(3, cellPoint(*view, 2, 0.5), view.get());
    EXPECT_EQ(notes().size(), 2u);
    touch().release(3, cellPoint(*view, 2, 0.5), view.get());
}

TEST_F(HomeViewTest, MousePlaysOnlyWithTheButtonDown) {
    open(false);
    // Hovering over three tiles with no button held must not play them.
    for (int cell = 0; cell < 3; ++cell)
        QTest::mouseMove(view.get(), cellPoint(*view, cell, 0.5));
    EXPECT_TRUE(notes().empty());

    QTest::mousePress(view.get(), Qt::LeftButton, {}, cellPoint(*view, 0, 0.5));
    EXPECT_TRUE(tileAt(*view, 0)->isPressed());
    // In a move event no button changes, hence NoButton, while the set of buttons held contains
    // the left one. That set is what makes this a drag and not a hover.
    QMouseEvent drag(QEvent::MouseMove, cellPoint(*view, 1, 0.9), view->mapToGlobal(cellPoint(*view, 1, 0.9)),
                     Qt::NoButton, Qt::LeftButton, {});
    QGuiApplication::sendEvent(view.get(), &drag);
    EXPECT_FALSE(tileAt(*view, 0)->isPressed());
    EXPECT_TRUE(tileAt(*view, 1)->isPressed());
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, cellPoint(*view, 1, 0.9));
    EXPECT_FALSE(tileAt(*view, 1)->isPressed());
    // One note comes from the press and one from dragging into the next tile. The second takes its
    // volume from the height where the pointer entered, 0.9, and not from where the button went
    // down.
    ASSERT_EQ(notes().size(), 2u);
    EXPECT_EQ(notes()[0].volume, 0.5);
    EXPECT_EQ(notes()[1].volume, 0.2);
}

// A held tile returns to "up" when its sound ends, and plays again only on a new touch.
TEST_F(HomeViewTest, TileReturnsUpWhenItsSoundEnds) {
    open(false);
    SoundItemRenderer* tile = tileAt(*view, 0);
    const auto frames = app::LiveSound::instance().framesOf(*tile->soundVo())->frames();
    touch().press(1, cellPoint(*view, 0, 0.1), view.get());
    ASSERT_TRUE(tile->isPressed());
    // The tile must stay down through the last frame but one and come up with the very last. No
    // event loop runs between advance() and the checks, so the release has to happen inside
    // advance() itself.
    app::LiveSound::instance().output().advance(frames - 1);
    EXPECT_TRUE(tile->isPressed());
    EXPECT_EQ(tile->state(), "pressed");
    app::LiveSound::instance().output().advance(1);
    EXPECT_FALSE(tile->isPressed());
    EXPECT_EQ(tile->state(), "up");
    // The finger still rests on it: staying put or moving within the tile plays nothing.
    touch().stationary(1);
    touch().move(1, cellPoint(*view, 0, 0.2), view.get());
    EXPECT_EQ(notes().size(), 1u);
    touch().release(1, cellPoint(*view, 0, 0.2), view.get());
    touch().press(2, cellPoint(*view, 0, 0.1), view.get());
    EXPECT_EQ(notes().size(), 2u);
    touch().release(2, cellPoint(*view, 0, 0.1), view.get());
}

TEST_F(HomeViewTest, PlaybacksOfOneTileOverlap) {
    open(false);
    auto& output = app::LiveSound::instance().output();
    // Runs out the silent play from opening the view, so the count at the end covers this tile's
    // two notes alone.
    advanceMs(3000);
    for (int id = 1; id <= 2; ++id) {
        touch().press(id, cellPoint(*view, 3, 0.1), view.get());
        touch().release(id, cellPoint(*view, 3, 0.1), view.get());
        advanceMs(10);
    }
    EXPECT_EQ(output.playingCount(), 2u);
}

TEST_F(HomeViewTest, TheEndOfAnEarlierPlaybackReleasesAHeldTile) {
    open(false);
    auto& output = app::LiveSound::instance().output();
    SoundItemRenderer* tile = tileAt(*view, 3);
    const auto frames = app::LiveSound::instance().framesOf(*tile->soundVo())->frames();
    touch().press(1, cellPoint(*view, 3, 0.1), view.get());
    touch().release(1, cellPoint(*view, 3, 0.1), view.get());
    // Puts the two playbacks 441 frames apart, so that they end at different moments.
    output.advance(441);
    // Touched again and held while the first note still sounds.
    touch().press(2, cellPoint(*view, 3, 0.1), view.get());
    ASSERT_TRUE(tile->isPressed());
    // Brings the first note exactly to its end. With a sound of 10000 frames, 441 + 9559 completes
    // it, while the second note has played 9559 and has 441 left. The tile comes up although the
    // note of the present touch still sounds.
    output.advance(frames - 441);
    EXPECT_EQ(output.playingCount(), 1u); // the first note has ended, the second sounds on
    EXPECT_FALSE(tile->isPressed());
    EXPECT_EQ(tile->state(), "up");
    touch().release(2, cellPoint(*view, 3, 0.1), view.get());
}

TEST_F(HomeViewTest, KeyboardPlaysTheCellsOfItsRows) {
    open(true, {1280, 800});
    // Key events go to the item with active focus, so the window is asked to become active and the
    // home view takes the focus before any key is sent.
    view->requestActivate();
    home->forceActiveFocus();
    EXPECT_EQ(home->keyLabelForCell(0), "F1");
    // Cells are counted row by row. With six columns, cell 12 is the start of the third row and
    // cell 29 = 4 x 6 + 5 is the last of the fifth.
    EXPECT_EQ(home->keyLabelForCell(12), "Q");
    EXPECT_EQ(home->keyLabelForCell(29), "N");
    QTest::keyPress(view.get(), Qt::Key_Q);
    EXPECT_TRUE(tileAt(*view, 12)->isPressed());
    QTest::keyRelease(view.get(), Qt::Key_Q);
    EXPECT_FALSE(tileAt(*view, 12)->isPressed());
    // The modifier takes the place of the touch height: a plain key plays at 1, Shift at 0.5 and
    // Control at 0.2.
    QTest::keyClick(view.get(), Qt::Key_N, Qt::ShiftModifier);
    QTest::keyClick(view.get(), Qt::Key_1, Qt::ControlModifier);
    ASSERT_EQ(notes().size(), 3u);
    EXPECT_EQ(notes()[0].sampleIndex, tileAt(*view, 12)->soundVo()->index());
    EXPECT_EQ(notes()[0].volume, 1.0);
    EXPECT_EQ(notes()[1].sampleIndex, tileAt(*view, 29)->soundVo()->index());
    EXPECT_EQ(notes()[1].volume, 0.5);
    EXPECT_EQ(notes()[2].sampleIndex, tileAt(*view, 6)->soundVo()->index());
    EXPECT_EQ(notes()[2].volume, 0.2);

    // Opening the phone layout replaces the view and its controller, so the notes counted below
    // start again from none.
    open(false);
    home->forceActiveFocus();
    EXPECT_EQ(home->keyLabelForCell(8), "C");
    QTest::keyClick(view.get(), Qt::Key_C);
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes()[0].sampleIndex, tileAt(*view, 8)->soundVo()->index());

    // With the information view in the grid's place, the note keys play nothing, even where the focus is
    // on the toolbar, outside the information view.
    home->infoButtonClicked();
    control(*view, "infoButton")->forceActiveFocus();
    ASSERT_TRUE(control(*view, "infoButton")->hasActiveFocus());
    QTest::keyClick(view.get(), Qt::Key_C);
    QTest::keyClick(view.get(), Qt::Key_Q);
    EXPECT_EQ(notes().size(), 1u);
    for (int cell = 0; cell < home->gridTotalCount(); ++cell)
        EXPECT_FALSE(tileAt(*view, cell)->isPressed()) << cell;
}

TEST_F(HomeViewTest, EveryShuffleFillsTheGridWithDistinctTiles) {
    for (const bool tablet : {false, true}) {
        open(tablet, {1280, 800});
        for (int round = 0; round < 50; ++round) {
            home->shuffleNotes();
            const auto& grid = home->gridTileList();
            ASSERT_EQ(grid.size(), tablet ? 30 : 9);
            // A set drops repeated pointers, so it has as many members as the grid only when no
            // tile appears twice.
            EXPECT_EQ(std::set<SoundItemRenderer*>(grid.begin(), grid.end()).size(),
                      static_cast<std::size_t>(grid.size()));
        }
        QList<int> expected;
        for (int p = 0; p < (tablet ? 37 : 20); ++p)
            expected.append(p);
        // After 50 shuffles the chromatic order is still 0, 1, 2 and so on, so shuffling must not
        // reorder this list in place.
        EXPECT_EQ(home->chromaticArray(), expected);
    }
}

// Every step draws j from the whole range: draws that always answer the last position give a result that
// a shuffle drawing only from i..n-1 would also give, but draws of 0 could never come from it.
TEST_F(HomeViewTest, ShuffleDrawsFromTheFullRange) {
    const QList<int> order{0, 1, 2, 3, 4};
    // With j = 0 at every step: swap(0,0), swap(1,0), swap(2,0), swap(3,0), swap(4,0).
    EXPECT_EQ(TackPianoHomeView::randomArraySort(order, [] { return 0.0; }), (QList<int>{4, 0, 1, 2, 3}));
    // A shuffle drawing j only from i..n-1 would leave the order as it is for these draws.
    const double draws[] = {0.5, 0.1, 0.9, 0.3, 0.7}; // j = 2, 0, 4, 1, 3
    // One draw is taken per step, in order. The array holds exactly five, so a shuffle of five
    // that drew more often would read past its end.
    int next = 0;
    // Each draw times 5, rounded down, is j. The order goes 2 1 0 3 4, then 1 2 0 3 4, 1 2 4 3 0,
    // 1 3 4 2 0 and finally 1 3 4 0 2.
    EXPECT_EQ(TackPianoHomeView::randomArraySort(order, [&] { return draws[next++]; }),
              (QList<int>{1, 3, 4, 0, 2}));
    // Whatever the draws, n = 20 gives a permutation of 0..19 and leaves the source alone.
    QList<int> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.append(i);
    std::uint32_t state = 7;
    // A small repeatable generator, so a failure can be reproduced. The unsigned product wraps
    // around by definition. Dropping the low 8 bits leaves 24, and dividing by 2^24 gives a value
    // from 0 up to but not including 1, so j cannot reach n.
    const auto lcg = [&state] {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    };
    for (int round = 0; round < 100; ++round) {
        QList<int> copy = TackPianoHomeView::randomArraySort(twenty, lcg);
        // Sorted, a permutation equals the source again, while a lost or repeated value would show
        // as a difference. The comparison also needs the source itself to be unchanged.
        std::sort(copy.begin(), copy.end());
        ASSERT_EQ(copy, twenty);
    }
}

TEST_F(HomeViewTest, InfoStateDisablesTheButtonsExceptInfo) {
    open(false);
    QSignalSpy shuffled(home, &TackPianoHomeView::gridChanged);
    home->infoButtonClicked();
    EXPECT_EQ(home->state(), "info");
    for (const char* name : {"shuffleButton", "showNoteNamesButton", "recordButton", "libButton"})
        EXPECT_FALSE(control(*view, name)->isEnabled()) << name;
    EXPECT_TRUE(control(*view, "infoButton")->isEnabled());
    EXPECT_FALSE(control(*view, "touchArea")->isEnabled());
    // Even when reached other than through the buttons, they do nothing.
    home->shuffleButtonClicked();
    home->showNoteNamesButtonClicked();
    // open() left a recording running, so a record button that still worked would stop it here.
    // Comparing before and after catches that.
    const bool wasRecording = home->helper()->isRecording();
    home->recordButtonClicked();
    EXPECT_EQ(shuffled.count(), 0);
    EXPECT_FALSE(home->showNotes());
    EXPECT_EQ(home->helper()->isRecording(), wasRecording);

    home->infoButtonClicked();
    EXPECT_EQ(home->state(), "normal");
    for (const char* name : {"shuffleButton", "showNoteNamesButton", "recordButton", "libButton"})
        EXPECT_TRUE(control(*view, name)->isEnabled()) << name;

    // The title image closes the information view, and in "normal" changes nothing.
    home->infoButtonClicked();
    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      control(*view, "topBackground")->mapToScene({10, 10}).toPoint());
    EXPECT_EQ(home->state(), "normal");
    home->topBackgroundClicked();
    EXPECT_EQ(home->state(), "normal");
    // "closeInfo" from the information view returns to "normal" as well.
    home->infoButtonClicked();
    home->onCloseInfo();
    EXPECT_EQ(home->state(), "normal");
}

TEST_F(HomeViewTest, ToolbarButtons) {
    open(false);
    QQuickItem* shuffle = control(*view, "shuffleButton");
    const QPoint centre = shuffle->mapToScene({shuffle->width() / 2, shuffle->height() / 2}).toPoint();
    // Created after open(), so the filling of the grid during start-up is not counted.
    QSignalSpy shuffled(home, &TackPianoHomeView::gridChanged);
    QTest::mousePress(view.get(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(home->shuffleButtonImage(), app::Icons::shuffleIconOrange());
    // Sliding off: back to the plain picture, and no shuffle on release.
    QMouseEvent away(QEvent::MouseMove, QPointF(centre.x(), 400), view->mapToGlobal(QPointF(centre.x(), 400)),
                     Qt::NoButton, Qt::LeftButton, {});
    // The button is still held and the pointer is now far below the toolbar, so the later release
    // happens outside the button and must not count as a click.
    QGuiApplication::sendEvent(view.get(), &away);
    EXPECT_EQ(home->shuffleButtonImage(), app::Icons::shuffleIcon());
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(centre.x(), 400));
    EXPECT_EQ(shuffled.count(), 0);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(shuffled.count(), 1);
    EXPECT_EQ(home->shuffleButtonImage(), app::Icons::shuffleIcon());

    QQuickItem* notesButton = control(*view, "showNoteNamesButton");
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, notesButton->mapToScene({10, 10}).toPoint());
    EXPECT_TRUE(home->showNotes());
    // The on/off state is part of the accessible name, so a screen reader can announce it without
    // seeing the picture.
    EXPECT_EQ(notesButton->property("accessibleName").toString(), "Show note names, on");

    QQuickItem* lib = control(*view, "libButton");
    QSignalSpy library(home, &TackPianoHomeView::libraryCalloutRequested);
    QTest::mousePress(view.get(), Qt::LeftButton, {}, lib->mapToScene({10, 10}).toPoint());
    EXPECT_EQ(library.count(), 1); // on the press, not the click
    EXPECT_EQ(home->libButtonImage(), app::Icons::libIconOrange());
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, lib->mapToScene({10, 10}).toPoint());
    EXPECT_EQ(home->libButtonImage(), app::Icons::libIcon());
}

TEST_F(HomeViewTest, ResizeRuleForTheTitleImage) {
    open(false, {480, 800});
    EXPECT_EQ(home->topBackgroundImage(), app::Icons::topBackgroundNoTitle());
    view->resize(800, 480);
    // A resize takes effect through the event loop. The macro keeps running it until the width has
    // followed, because the picture read earlier could still be that of the old shape.
    QTRY_COMPARE(home->width(), 800.0);
    EXPECT_EQ(home->topBackgroundImage(), app::Icons::topBackground());
    view->resize(480, 800);
    QTRY_COMPARE(home->width(), 480.0);
    EXPECT_EQ(home->topBackgroundImage(), app::Icons::topBackgroundNoTitle());

    open(true, {1280, 800});
    EXPECT_EQ(home->topBackgroundImage(), app::Icons::topBackground());
    view->resize(800, 1280);
    QTRY_COMPARE(home->width(), 800.0);
    EXPECT_EQ(home->topBackgroundImage(), app::Icons::topBackground()); // the tablet keeps its image
}

// Where a Text draws its glyphs, in scene coordinates (its box may be wider than what it draws).
QRectF paintedRect(QQuickItem* text) {
    // For a box 100 wide with 40 of text, the left edge is 30 when centred, 60 when aligned right
    // and 0 otherwise. Vertically the text is taken as centred in every case.
    const double width = text->property("contentWidth").toDouble();
    const double height = text->property("contentHeight").toDouble();
    const double left =
        text->property("horizontalAlignment").toInt() == Qt::AlignHCenter
            ? (text->width() - width) / 2
            : (text->property("horizontalAlignment").toInt() == Qt::AlignRight ? text->width() - width : 0);
    return text->mapRectToScene(QRectF(left, (text->height() - height) / 2, width, height));
}

TEST_F(HomeViewTest, AtEveryWindowSizeHintsAndNamesStayApartAndTheTitleLegible) {
    const QSize sizes[] = {{400, 300}, {360, 320}, {400, 320},  {480, 320},  {360, 800},
                           {480, 800}, {800, 480}, {1024, 600}, {1280, 800}, {1920, 1080}};
    for (const bool tablet : {false, true}) {
        for (const QSize size : sizes) {
            open(tablet, size);
            QTRY_COMPARE(home->width(), double(size.width()));
            home->showNoteNamesButtonClicked();
            ASSERT_TRUE(home->showNotes());
            const std::string where = (tablet ? "tablet " : "phone ") + std::to_string(size.width()) + "x" +
                                      std::to_string(size.height());
            // Lets events queued by switching the names on be handled before anything is measured.
            QCoreApplication::processEvents();
            int hints = 0;
            QQuickItem* grid = control(*view, "grid");
            ASSERT_NE(grid, nullptr);
            QList<QQuickItem*> tiles;
            // Walks the visual tree through childItems(), which need not match the QObject tree
            // that findChild() searches. It is a std::function because the lambda has to call
            // itself by name.
            const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
                for (QQuickItem* child : item->childItems()) {
                    // isVisible() is also false when an ancestor is hidden, so tiles inside a
                    // hidden parent are left out. The count below then requires one visible tile
                    // per cell.
                    if (child->objectName().startsWith("tile_") && child->isVisible())
                        tiles << child;
                    collect(child);
                }
            };
            collect(grid);
            ASSERT_EQ(tiles.size(), home->rows() * home->cols()) << where;
            for (QQuickItem* tile : tiles) {
                QQuickItem* label = testsupport::findVisibleItem(tile, "noteLabel");
                ASSERT_NE(label, nullptr) << where;
                QQuickItem* hint = testsupport::findVisibleItem(tile, "keyHint");
                const QRectF cell = tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height()));
                const QRectF name = paintedRect(label);
                EXPECT_TRUE(cell.contains(name)) << where << " " << tile->objectName().toStdString();
                // A tile may show no key hint, and then there is nothing for its name to collide
                // with. The name itself is required on each tile.
                if (!hint)
                    continue;
                ++hints;
                const QRectF key = paintedRect(hint);
                EXPECT_TRUE(cell.contains(key)) << where << " " << tile->objectName().toStdString();
                EXPECT_FALSE(name.intersects(key))
                    << where << " " << tile->objectName().toStdString() << ": "
                    << label->property("text").toString().toStdString() << " meets "
                    << hint->property("text").toString().toStdString();
                EXPECT_GE(hint->property("font").value<QFont>().pixelSize(), 10) << where;
                EXPECT_GE(label->property("contentHeight").toDouble(), 10) << where;
            }
            // Without this, a layout that showed no hints at all would pass, since the overlap
            // checks above would never have run.
            EXPECT_GT(hints, 0) << where;
            testsupport::saveScreenshot(
                view.get(), QString::fromStdString("home-notes-" + where + ".png").replace(' ', '-'));
            // The title shows in every landscape window, and with the tablet layout in every one.
            auto* title = view->rootObject()->findChild<QQuickItem*>("topBackground");
            // The size is checked when the picture with the title is the one chosen; a phone
            // layout in portrait uses the one without. The painted size is measured because it can
            // be smaller than the item's box.
            if (home->topBackgroundImage() == app::Icons::topBackground()) {
                EXPECT_GE(title->property("paintedHeight").toDouble(), 30) << where;
                EXPECT_GE(title->property("paintedWidth").toDouble(), 110) << where;
            }
            for (const char* name : {"infoButton", "libButton"})
                EXPECT_GE(control(*view, name)->width(), 44) << where << " " << name;
            // The right edge of this button, the last in the tab order of the toolbar, must lie
            // inside the window. Half a pixel is allowed for rounding.
            EXPECT_LE(control(*view, "libButton")->mapToScene({control(*view, "libButton")->width(), 0}).x(),
                      size.width() + 0.5)
                << where;
        }
    }
}

TEST_F(HomeViewTest, RecordButtonCollectsTheNotesPlayed) {
    open(false);
    home->helper()->controller().recordButtonClickHandler(); // the fixture's recording stops, with no notes
    EXPECT_FALSE(home->helper()->isRecording());
    EXPECT_EQ(home->recordButtonImage(), app::Icons::recordIcon());
    QQuickItem* record = control(*view, "recordButton");
    EXPECT_EQ(record->property("accessibleName").toString(), "Record");
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, record->mapToScene({10, 10}).toPoint());
    EXPECT_TRUE(home->helper()->isRecording());
    EXPECT_EQ(home->recordButtonImage(), app::Icons::stopIcon());
    EXPECT_EQ(record->property("accessibleName").toString(), "Stop recording");
    touch().press(1, cellPoint(*view, 0, 0.1), view.get());
    touch().release(1, cellPoint(*view, 0, 0.1), view.get());
    QSignalSpy dialog(home->helper(), &app::HomeViewPresenter::saveDialogRequested);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, record->mapToScene({10, 10}).toPoint());
    // Stopping with a note in the list asks for the save dialog once. The note stays in the
    // sequence after the stop, which the next check relies on.
    EXPECT_EQ(dialog.count(), 1);
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes()[0].offsetMs, 0.0);
    EXPECT_EQ(home->recordButtonImage(), app::Icons::recordIcon());
}

TEST_F(HomeViewTest, TilesAndButtonsAreAccessibleAndReachedByTab) {
    open(false);
    home->forceActiveFocus();
    QStringList order;
    // Five toolbar buttons and nine tiles make 14 stops, so the focus ends on the last tile, cell
    // 8, which the Space key then plays.
    for (int step = 0; step < 14; ++step) {
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QQuickItem* focused = view->activeFocusItem();
        ASSERT_NE(focused, nullptr);
        order << focused->objectName();
    }
    EXPECT_EQ(order.mid(0, 5), (QStringList{"infoButton", "shuffleButton", "showNoteNamesButton",
                                            "recordButton", "libButton"}));
    for (int cell = 0; cell < 9; ++cell)
        EXPECT_EQ(order[5 + cell], "tile_" + tileAt(*view, cell)->noteName());

    // Space on the focused tile plays it, held until the key is let go.
    QTest::keyPress(view.get(), Qt::Key_Space);
    EXPECT_TRUE(tileAt(*view, 8)->isPressed());
    QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(view->activeFocusItem());
    ASSERT_NE(announced, nullptr);
    // Read while the key is still down, since ", held" belongs to the name of a pressed tile.
    EXPECT_EQ(announced->text(QAccessible::Name), tileAt(*view, 8)->noteName() + ", held");
    EXPECT_EQ(announced->role(), QAccessible::Button);
    QTest::keyRelease(view.get(), Qt::Key_Space);
    EXPECT_FALSE(tileAt(*view, 8)->isPressed());
    EXPECT_EQ(notes().size(), 1u);

    // Space on a focused button acts.
    for (int step = 0; step < 11; ++step)
        QTest::keyClick(view.get(), Qt::Key_Backtab);
    // The last tile was stop 13, counting from 0, and 11 steps back lead to stop 2, the note names
    // button.
    ASSERT_EQ(view->activeFocusItem()->objectName(), "showNoteNamesButton");
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_TRUE(home->showNotes());
}

int main(int argc, char** argv) {
    // Set before any test runs, so that live sound is stepped by the tests' own calls and frame
    // counts can be exact.
    app::Settings::current().audio = app::Settings::Audio::Manual;
    // Test discovery runs the program without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Otherwise Qt Quick may merge touch moves that arrive within one frame. The slide test needs
    // each move delivered by itself, or tiles on the way could be skipped.
    qputenv("QML_NO_TOUCH_COMPRESSION", "1"); // as the app runs
    // The platform plugin is loaded in this constructor, so the choice of platform has to be in
    // the environment by now.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
