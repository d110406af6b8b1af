// The library as the user meets it: opened from the home screen's library button in a real window, drawn
// next to the button, worked with the mouse, the keyboard and a screen reader, and sharing a saved
// recording all the way to the project's sharing server (tackshare, on loopback).
#include "app/TackPiano.h"
#include "app/assets/images/icons/Icons.h"
#include "app/assets/mp3/SoundLib.h"
#include "app/shell/Environment.h"
#include "app/shell/LiveSound.h"
#include "app/shell/Settings.h"
#include "app/views/HomeViewPresenter.h"
#include "app/views/TackPianoHomeView.h"
#include "app/views/popups/AlertPopup.h"
#include "app/views/popups/LibCallout.h"
#include "app/views/popups/LibCalloutItemRenderer.h"
#include "app/views/popups/PopupLayer.h"
#include "app/vo/FileWithDescription.h"
#include "platform/files/DocumentsDirectory.h"

#include "tests/app/AppFixture.h"
#include "tests/app/ContrastRatio.h"
#include "tests/app/PopupLayerHelpers.h"
#include "tests/support/QuickItems.h"
#include "tests/support/SharingServer.h"
#include "tests/support/UrlCatcher.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <cmath>

// These tests run the home screen and the popup layer in a real window and work them with mouse,
// keyboard and accessibility calls, then compare what is drawn with the state of the LibCallout
// behind it. Items are looked up by object name, and only visible ones are found. The fixture puts
// its own folder and server address into the app's services before it creates the scene, and files
// must be in the folder before the library is opened. Popups and sound belong to application-wide
// objects, so tear-down clears the popups, and the main function selects manual audio before any
// test runs.
Q_IMPORT_QML_PLUGIN(TackPianoPlugin)

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using namespace app;

namespace {

using tacktest::advanceMs;
using tacktest::alertMessages;
using testsupport::centreOf;
using testsupport::findVisibleItem;

// The name can be chosen so that the sharing test can give two files different contents and tell
// afterwards which of them was uploaded.
QByteArray noteMp3(const char* name = "C#5 MF STAC.mp3") {
    QFile file(QString::fromLatin1(SoundLib::ASSET_FOLDER) + name);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

using tacktest::contrast;

// The order of the members matters: the documents object is built from the folder's path, and the
// window is destroyed before the engine that created its contents. The home pointer belongs to the
// window and is valid only until the window is reset or replaced.
class LibCalloutViewTest : public ::testing::Test {
protected:
    void SetUp() override { openScene(TackPiano::services().serverUrl); }
    /// The home screen in a window, saving into the test's folder and sharing through `server`.
    void openScene(const QUrl& server) {
        // The sharing test calls this a second time. The old scene goes first, so that no home
        // screen made with the earlier services is left when they are replaced.
        window.reset();
        // Starts from a copy of the services in use and changes only the folder and the server, so
        // everything else in the app keeps its usual setup.
        Services services = TackPiano::services();
        services.documents = &documents;
        services.serverUrl = server;
        TackPiano::useServices(services);
        // Lets the engine find the app's QML module in the resources; the scene's import of
        // TackPiano depends on it.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent scene(&engine);
        // The popup layer is declared after the home screen and therefore lies above it, so popups
        // are drawn over the screen and get the mouse first.
        scene.setData("import QtQuick\nimport QtQuick.Window\nimport TackPiano\n"
                      "Window { width: 1280; height: 800; visible: true; color: Style.background\n"
                      "  TackPianoHomeScreen { objectName: 'homeView'; anchors.fill: parent; focus: true }\n"
                      "  PopupLayerView { anchors.fill: parent } }",
                      QUrl("qrc:/libscene.qml"));
        // If the QML does not compile, create returns null, the cast keeps it null, and the check
        // that follows prints the engine's errors.
        window.reset(qobject_cast<QQuickWindow*>(scene.create()));
        ASSERT_TRUE(window) << scene.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        home = window->findChild<TackPianoHomeView*>();
        ASSERT_NE(home, nullptr);
    }
    void TearDown() override {
        // Popups are taken down while the window that draws them still exists. What either step
        // left to deleteLater is then removed by hand, before the next test starts.
        tacktest::removeAllPopups();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void put(const QString& name, const QByteArray& bytes) {
        QFile file(docs.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Gives null for an item that exists but is not visible, so a missing result also means \"not
    // on show\". The loops over libRow0, libRow1 and so on use this to find their end.
    QQuickItem* find(const QString& name) { return findVisibleItem(window->contentItem(), name); }
    /// The item of the popup layer that draws the callout.
    QQuickItem* calloutView() {
        // Starts from the title, which has a name, and climbs until an ancestor has a popup
        // property set: that is the item drawn for the popup. With no library on show the title is
        // missing and the result is null.
        QQuickItem* title = find("calloutTitleLabel");
        while (title && title->property("popup").isNull())
            title = title->parentItem();
        return title;
    }
    void click(QQuickItem* item) { QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreOf(item)); }
    /// Opens the library with the library button, as a finger does.
    LibCallout* openLibrary() {
        QQuickItem* libButton = find("libButton");
        EXPECT_NE(libButton, nullptr);
        if (!libButton)
            return nullptr;
        QTest::mousePress(window.get(), Qt::LeftButton, {}, centreOf(libButton));
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, centreOf(libButton));
        // The callout's items are created by the scene after the press, so the helper keeps the
        // event loop running until both the title and the close button can be found.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return calloutView() != nullptr && find("closeButton") != nullptr; }, 3000));
        // Until the window has laid the rows out (before its next frame) they all sit at the top.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Row i belongs at i times the row height; half a pixel is allowed for rounding.
                // Row 0 is right at the top in any case, so the check begins with row 1. Without
                // this wait a click at a row's centre could land on another row.
                for (int i = 1; QQuickItem* row = find(QStringLiteral("libRow%1").arg(i)); ++i)
                    if (row->y() < i * row->height() - 0.5)
                        return false;
                return true;
            },
            3000));
        return home->callout();
    }
    QString focusName() const {
        // An empty name stands for no focus at all, so a lost focus shows up as a failed
        // comparison and not as a crash.
        return window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString();
    }
    void saveScreenshot(const QString& name) { testsupport::saveScreenshot(window.get(), name); }
    // The output belongs to the application and not to the fixture, unlike in the tests without a
    // window. Checks here therefore ask about a particular channel and not about the number of
    // sounds.
    platform::SoundOutput& output() { return LiveSound::instance().output(); }
    /// Waits for a pressed row's file to be decoded off the GUI thread (its sound starts, or the load fails).
    static bool loaded(LibCalloutItemRenderer* row) {
        if (!row->isLoading())
            return true;
        // The wait runs the event loop, and with it the window: items can be created, moved or
        // removed meanwhile, so an item found before it should be looked up again.
        QSignalSpy done(row, &LibCalloutItemRenderer::isLoadingChanged);
        return done.wait(10000) && !row->isLoading();
    }

    QTemporaryDir docs;
    platform::DocumentsDirectory documents{docs.path()};
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    TackPianoHomeView* home = nullptr;
    // Collects the addresses that the app opens, so the sharing test can read the page address
    // from it.
    testsupport::UrlCatcher browser;
};

TEST_F(LibCalloutViewTest, OpensOnThePressBelowTheLibraryButtonWithTheEndEdgesLinedUp) {
    put("First take.mp3", noteMp3());
    put("Second take.MP3", noteMp3());
    put("Sketch.wav", "RIFF");
    LibCallout* library = openLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->homeView(), home);
    EXPECT_TRUE(PopupLayer::instance().isModal(library));
    EXPECT_EQ(home->libButtonImage(), Icons::libIcon()) << "the release restored the button";
    saveScreenshot("library-open.png");

    QQuickItem* view = calloutView();
    QQuickItem* libButton = find("libButton");
    const QRectF box = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
    const QRectF button = libButton->mapRectToScene(QRectF(0, 0, libButton->width(), libButton->height()));
    // The callout is 500 wide in its own units, so this is the scale at which the home screen
    // draws it. The arrow's 15 and the box's least height of 200 are multiplied by it to get
    // window pixels.
    const double s = box.width() / 500;
    EXPECT_NEAR(box.right(), button.right(), 0.5);
    EXPECT_NEAR(box.top(), button.bottom(), 0.5) << "no room above the top bar, so below";
    // The item's height includes the arrow, which is taken off before the box is compared with its
    // least height.
    EXPECT_GE(box.height() - 15 * s, 200 * s - 0.5);
    EXPECT_TRUE(library->arrowPointsUp());

    QStringList shown;
    for (int i = 0; QQuickItem* row = find(QStringLiteral("libRow%1").arg(i)); ++i)
        shown << findVisibleItem(row, "nameLabel")->property("text").toString() + " | " +
                     findVisibleItem(row, "statsLabel")->property("text").toString();
    ASSERT_EQ(shown.size(), 2);
    // Compares what is drawn with the data behind it for every row. The order is left open,
    // because the folder's own order varies between file systems.
    for (int i = 0; i < library->rowCount(); ++i) {
        const FileWithDescription* f = library->file(i);
        EXPECT_TRUE(shown.contains(f->name() + " | " + f->fileDate() + "  " + f->fileSize()));
    }
}

TEST_F(LibCalloutViewTest, InAWindowNarrowerThanTheCalloutItTakesTheWholeWidthUnscaled) {
    put("Tune.mp3", noteMp3());
    window->resize(480, 800);
    // The home screen takes its new width only when the resize has been handled. Opening the
    // library earlier would place it for the old window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return home->width() == 480; }, 2000));
    ASSERT_NE(openLibrary(), nullptr);
    QQuickItem* view = calloutView();
    const QRectF box = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
    // The callout reaches from edge to edge, 480 pixels. Had it kept its 500, it would stick out,
    // and had it been scaled down with a margin, one of the two edges would miss.
    EXPECT_NEAR(box.left(), 0, 0.5);
    EXPECT_NEAR(box.right(), 480, 0.5);
    QQuickItem* libButton = find("libButton");
    EXPECT_NEAR(box.top(), libButton->mapToScene({0, libButton->height()}).y(), 0.5);
}

TEST_F(LibCalloutViewTest, AnEmptyFolderSaysSoWithTheWholeMessageInsideTheList) {
    // A file that is not a recording, so that the list is empty although the folder is not.
    put("Sketch.wav", "RIFF");
    for (const QSize size : {QSize(1280, 800), QSize(480, 800)}) {
        window->resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return home->width() == size.width(); }, 2000));
        ASSERT_NE(openLibrary(), nullptr);
        QQuickItem* label = find("emptyListLabel");
        QQuickItem* list = find("fileList");
        ASSERT_NE(label, nullptr);
        ASSERT_NE(list, nullptr);
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        const QRectF box = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
        // contentHeight is the height the wrapped text really needs. In the narrow window the
        // message takes more lines, and a label lower than that would cut them off or let them run
        // out of its box.
        EXPECT_GE(label->height(), label->property("contentHeight").toDouble())
            << "every line of the message has room";
        EXPECT_TRUE(shown.contains(box))
            << "the message lies within the list, under the header, at " << size.width();
        saveScreenshot(QStringLiteral("library-empty-%1.png").arg(size.width()));
        // The library has to be gone before the next size is tried, because the next round opens
        // it afresh and measures the new one.
        click(find("closeButton"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return home->callout() == nullptr; }, 2000));
    }
}

TEST_F(LibCalloutViewTest, ALongLibraryMakesOnlyTheRowsInSightAndTheKeyboardStillReachesEveryRow) {
    constexpr int COUNT = 400;
    for (int i = 0; i < COUNT; ++i)
        put(QStringLiteral("Take %1.mp3").arg(i), "x");
    LibCallout* library = openLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->rowCount(), COUNT);
    EXPECT_EQ(library->accessibleDescription(), "400 saved recordings.");
    // The list asks for a row only when it creates the item that shows it. The limit is loose on
    // purpose: the exact number depends on how many rows the list prepares beyond its edges.
    EXPECT_LT(library->madeRowCount(), 40) << "rows out of sight are not made";
    EXPECT_EQ(find(QStringLiteral("libRow%1").arg(COUNT - 1)), nullptr);
    QQuickItem* list = find("fileList");
    ASSERT_NE(list, nullptr);
    const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    // A row counts as in sight only if its whole rectangle lies inside the list's. The list itself
    // stays where it is while its rows scroll, so its rectangle is worked out once.
    const auto inSight = [&](const QString& name) {
        QQuickItem* row = find(name);
        return row != nullptr &&
               shown.contains(row->mapRectToScene(QRectF(0, 0, row->width(), row->height())));
    };

    // Backwards from the buttons the chain goes round to the last row, brought into sight.
    QTest::keyClick(window.get(), Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(window.get(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), "shareButton");
    QTest::keyClick(window.get(), Qt::Key_Tab, Qt::ShiftModifier);
    const QString last = QStringLiteral("libRow%1").arg(COUNT - 1);
    EXPECT_EQ(focusName(), last);
    EXPECT_EQ(library->selectedIndex(), COUNT - 1);
    // Focus and selection change with the key press, but scrolling may take some frames, so the
    // position is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return inSight(last); }, 2000));
    saveScreenshot(QStringLiteral("library-long-end.png"));
    QTest::keyClick(window.get(), Qt::Key_Down);
    EXPECT_EQ(focusName(), last) << "nothing below the last row";
    QTest::keyClick(window.get(), Qt::Key_Up);
    EXPECT_EQ(focusName(), QStringLiteral("libRow%1").arg(COUNT - 2));
    EXPECT_EQ(library->selectedIndex(), COUNT - 2);
    // The item for this row was created long after the library opened. Comparing its label with
    // the file behind the same index shows that the two belong together.
    EXPECT_EQ(library->file(COUNT - 1)->name(),
              find(last)->findChild<QQuickItem*>("nameLabel")->property("text"))
        << "a row made late shows its own recording";

    // Returns from the row before the last to the last one, from where Tab leads on to the
    // buttons.
    QTest::keyClick(window.get(), Qt::Key_Down);
    QTest::keyClick(window.get(), Qt::Key_Tab);
    EXPECT_EQ(focusName(), "shareButton");
    // Three steps, from share to delete, to close, and round to the first row. This brings the
    // list back from its far end to the top.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(window.get(), Qt::Key_Tab);
    EXPECT_EQ(focusName(), "libRow0") << "forwards from the close button to the first row";
    EXPECT_TRUE(QTest::qWaitFor([&] { return inSight("libRow0"); }, 2000));
    // Two stretches of the list have been shown, its start and its end, each with fewer than 40
    // rows. The hundreds of rows between them must not have been made on the way.
    EXPECT_LT(library->madeRowCount(), 80) << "jumping to the end makes only the rows shown there";

    // The selection survives the row's items going out of sight and coming back.
    QTest::keyClick(window.get(), Qt::Key_Down);
    EXPECT_EQ(library->selectedIndex(), 1);
    EXPECT_TRUE(library->row(1)->isSelected());
    EXPECT_FALSE(library->row(COUNT - 2)->isSelected());
}

TEST_F(LibCalloutViewTest, TheKeyboardGoesRoundTheRowsAndButtonsAndEscapeClosesWhileTheSoundStops) {
    put("One.mp3", noteMp3());
    put("Two.mp3", noteMp3());
    LibCallout* library = openLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(focusName(), "closeButton") << "nothing is selected until the user picks a row";
    EXPECT_EQ(library->selectedIndex(), -1);

    QTest::keyClick(window.get(), Qt::Key_Tab);
    EXPECT_EQ(focusName(), "libRow0");
    EXPECT_EQ(library->selectedIndex(), 0) << "the focused row is the selected one";
    QTest::keyClick(window.get(), Qt::Key_Tab);
    EXPECT_EQ(focusName(), "libRow1");
    QTest::keyClick(window.get(), Qt::Key_Space);
    LibCalloutItemRenderer* second = library->row(1);
    EXPECT_TRUE(second->isPlaying());
    ASSERT_TRUE(loaded(second));
    // Remembered now, as the row is about to lose its sound when the selection moves on.
    const auto channel = second->channel();
    ASSERT_TRUE(output().isPlaying(channel));
    QTest::keyClick(window.get(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), "libRow0");
    EXPECT_FALSE(second->isPlaying()) << "the selection moved";
    // Return starts the focused row just as Space did above.
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_TRUE(library->row(0)->isPlaying());
    ASSERT_TRUE(loaded(library->row(0)));

    QStringList order;
    // Begins on the first row, so the four steps pass the second row and the three buttons. One
    // more closes the ring, which is what keeps the focus from reaching the home screen behind the
    // library.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(window.get(), Qt::Key_Tab);
        order << focusName();
    }
    EXPECT_EQ(order, (QStringList{"libRow1", "shareButton", "deleteButton", "closeButton"}));
    QTest::keyClick(window.get(), Qt::Key_Tab);
    EXPECT_EQ(focusName(), "libRow0") << "the focus stays in the library";

    const auto firstChannel = library->row(0)->channel();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(home->callout(), nullptr);
    EXPECT_FALSE(PopupLayer::instance().contains(library));
    advanceMs(5);
    EXPECT_FALSE(output().isPlaying(channel));
    EXPECT_FALSE(output().isPlaying(firstChannel)) << "closing stops the sound";
    EXPECT_EQ(home->libButtonImage(), Icons::libIcon());
}

TEST_F(LibCalloutViewTest, TheMouseSelectsPlaysDeletesAndClosesWhileARowPlays) {
    put("Keep.mp3", noteMp3());
    put("Drop.mp3", noteMp3());
    LibCallout* library = openLibrary();
    ASSERT_NE(library, nullptr);
    // A guarded pointer becomes null when its object is destroyed, which allows the last check to
    // see the deletion without touching the object.
    QPointer<LibCallout> alive(library);
    // Which file comes first is up to the file system, so the row to delete is looked up by name.
    const int drop = library->file(0)->name() == "Drop" ? 0 : 1;

    click(findVisibleItem(find(QStringLiteral("libRow%1").arg(drop)), "togglePlayButton"));
    EXPECT_EQ(library->selectedIndex(), drop);
    EXPECT_EQ(focusName(), QStringLiteral("libRow%1").arg(drop))
        << "the keyboard focus follows the selection";
    EXPECT_TRUE(library->row(drop)->isPlaying());
    saveScreenshot("library-playing.png");
    ASSERT_TRUE(loaded(library->row(drop)));
    const auto dropChannel = library->row(drop)->channel();
    ASSERT_TRUE(output().isPlaying(dropChannel));
    click(find("deleteButton"));
    EXPECT_FALSE(QFile::exists(docs.filePath("Drop.mp3")));
    advanceMs(5);
    EXPECT_FALSE(output().isPlaying(dropChannel));
    // The file and the model's row are gone at once, the drawn item only after the list has
    // updated. Until then libRow0 could still be the deleted recording's item.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("libRow1") == nullptr; }, 2000));
    EXPECT_EQ(findVisibleItem(find("libRow0"), "nameLabel")->property("text").toString(), "Keep");

    click(findVisibleItem(find("libRow0"), "togglePlayButton"));
    ASSERT_TRUE(loaded(library->row(0)));
    const auto keepChannel = library->row(0)->channel();
    ASSERT_TRUE(output().isPlaying(keepChannel));
    // The press alone must close the library, so the callout is checked before the mouse button is
    // let go.
    QTest::mousePress(window.get(), Qt::LeftButton, {}, centreOf(find("closeButton")));
    EXPECT_EQ(home->callout(), nullptr) << "closed on the press";
    advanceMs(5);
    EXPECT_FALSE(output().isPlaying(keepChannel));
    // Completes the click so that no button stays held down. The close button is no longer there
    // to aim at, so the release goes to the library button, which the home screen still has.
    QTest::mouseRelease(window.get(), Qt::LeftButton, {},
                        centreOf(home->findChild<QQuickItem*>("libButton")));
    // The closed library is removed through deleteLater, which a running app would carry out in
    // its event loop. Here it has to be asked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "the home screen drops the closed library";
}

TEST_F(LibCalloutViewTest, ADamagedRecordingRaisesTheAlertOverTheLibrary) {
    put("Broken.mp3", QByteArray(4000, '\x33'));
    LibCallout* library = openLibrary();
    ASSERT_NE(library, nullptr);
    click(findVisibleItem(find("libRow0"), "togglePlayButton"));
    ASSERT_TRUE(loaded(library->row(0)));
    ASSERT_EQ(alertMessages().size(), 1);
    EXPECT_TRUE(alertMessages()[0].startsWith("Error loading the file. Message: "));
    const QList<Popup*> shown = PopupLayer::instance().popups();
    // The list of popups runs from the bottom to the top, so the library must come directly before
    // the alert.
    EXPECT_EQ(shown.indexOf(library) + 1, shown.indexOf(PopupLayer::instance().topmost()))
        << "the alert is on top";
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("okButton") != nullptr; }, 2000));
    // Over the library, not the middle of the window: centred on the library's box as far as the window
    // lets a 666-wide alert go.
    QQuickItem* alert = find("okButton");
    // Climbs from the alert's button to the item that stands for the whole popup, in the same way
    // as calloutView does from the title.
    while (alert && alert->property("popup").isNull())
        alert = alert->parentItem();
    ASSERT_NE(alert, nullptr);
    QQuickItem* box = calloutView();
    const double s = box->width() / library->calloutWidth();
    // The library's position is in its own units and marks the top of the whole callout. With the
    // arrow pointing up, the arrow comes first, so the box begins one arrow height lower.
    const double boxTop =
        library->verticalPosition() * s + (library->arrowPointsUp() ? library->arrowHeight() * s : 0);
    const QPointF boxCentre(library->horizontalPosition() * s + box->width() / 2,
                            boxTop + library->boxHeight() * s / 2);
    const QPointF alertCentre = alert->mapToScene(QPointF(alert->width() / 2, alert->height() / 2));
    // The alert is centred on the box but has to stay inside the window. With a scale of 1 and a
    // box from 780 to 1280 the centre would be 1030, yet an alert 666 wide can go no further right
    // than 1280 - 333 = 947.
    EXPECT_NEAR(alertCentre.x(), std::min(boxCentre.x(), window->width() - alert->width() / 2), 2);
    EXPECT_NEAR(alertCentre.y(), std::min(boxCentre.y(), window->height() - alert->height() / 2), 2);
    EXPECT_GT(alertCentre.x(), window->width() / 2 + 100) << "not the window's centre";
    saveScreenshot("library-load-alert.png");
    click(find("okButton"));
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_TRUE(PopupLayer::instance().contains(library)) << "the library stays";
}

TEST_F(LibCalloutViewTest, ANameWithEmojiIsDrawnInColourNotAsEmptyBoxes) {
    // A red apple and a green apple: no face of the app's draws them, the colour emoji fallback does.
    put(QString::fromUtf8("\xF0\x9F\x8D\x8E\xF0\x9F\x8D\x8F take.mp3"), noteMp3());
    ASSERT_NE(openLibrary(), nullptr);
    QQuickItem* name = findVisibleItem(find("libRow0"), "nameLabel");
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(name->property("text").toString().startsWith(QString::fromUtf8("\xF0\x9F\x8D\x8E")));
    saveScreenshot("library-emoji-name.png");
    const QImage image = window->grabWindow();
    const qreal ratio = image.devicePixelRatio();
    // Item positions are in logical pixels and the grabbed image is in device pixels. On a screen
    // with a ratio of 2 each coordinate has to be doubled to hit the same spot.
    const QRect box = name->mapRectToScene(QRectF(0, 0, name->width(), name->height())).toAlignedRect();
    int red = 0, green = 0;
    for (int y = int(box.top() * ratio); y < int(box.bottom() * ratio); ++y)
        for (int x = int(box.left() * ratio); x < int(box.right() * ratio); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each comparison adds 1 or 0. White or grey text has nearly equal red, green and blue
            // and matches neither test, so an empty box drawn in such a colour adds nothing; only
            // a coloured picture does.
            red += c.red() > 160 && c.green() < 110 && c.blue() < 110;
            green += c.green() > 140 && c.red() < 150 && c.blue() < 110;
        }
    EXPECT_GT(red, 20) << "the red apple's pixels";
    EXPECT_GT(green, 20) << "the green apple's pixels";
}

TEST_F(LibCalloutViewTest, AScreenReaderHearsEachRowsNameDateAndSizeAndEachButtonsJob) {
    put("Night song.mp3", noteMp3());
    LibCallout* library = openLibrary();
    ASSERT_NE(library, nullptr);
    const FileWithDescription* entry = library->file(0);

    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(calloutView());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), "Recordings");
    // One recording gets the singular; the long library above is described with the plural.
    EXPECT_EQ(dialog->text(QAccessible::Description), "1 saved recording.");

    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(find("libRow0"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name),
              "Night song, saved " + entry->fileDate() + ", " + entry->fileSize().chopped(1) + " kilobytes");
    EXPECT_EQ(row->text(QAccessible::Description), "Press Space to play.");
    ASSERT_NE(row->actionInterface(), nullptr);
    // Assistive tools do not send key or mouse events but call this action on the row. It has to
    // lead to the same playback as the toggle, and the row's description has to change with it.
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(library->row(0)->isPlaying()) << "the screen reader's press plays the row";
    EXPECT_EQ(row->text(QAccessible::Description), "Playing. Press Space to stop.");

    for (const auto& [name, spoken] : {std::pair{"closeButton", "Close the recordings"},
                                       std::pair{"shareButton", "Share the selected recording"},
                                       std::pair{"deleteButton", "Delete the selected recording"}}) {
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(find(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->role(), QAccessible::Button) << name;
        EXPECT_EQ(button->text(QAccessible::Name), spoken);
    }
    QAccessibleInterface* close = QAccessible::queryAccessibleInterface(find("closeButton"));
    // The row may still be loading at this point. Closing the library gives that start up, so the
    // test need not wait for it.
    close->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(home->callout(), nullptr);
}

TEST_F(LibCalloutViewTest, EveryTextHasAContrastOfAtLeastFourAndAHalf) {
    put("Tune.mp3", noteMp3());
    LibCallout* library = openLibrary();
    ASSERT_NE(library, nullptr);
    QQuickItem* view = calloutView();
    // The colours are read from the view itself, so a change of theme is measured without touching
    // the test. The 4.5 to 1 used here is the minimum WCAG sets for text of normal size.
    const QColor list = view->property("listBackground").value<QColor>();
    const QColor selected = view->property("selectedBackground").value<QColor>();
    EXPECT_GE(contrast(view->property("nameColor").value<QColor>(), list), 4.5);
    EXPECT_GE(contrast(view->property("statsColor").value<QColor>(), list), 4.5);
    // A selected row shows its text in white, so white is what has to stand out from the
    // selection's background. The end of the test confirms that both labels really turn white.
    EXPECT_GE(contrast(Qt::white, selected), 4.5);

    QQuickItem* title = find("calloutTitleLabel");
    const QColor chrome = find("headerBackground")->property("color").value<QColor>();
    EXPECT_GE(contrast(title->property("color").value<QColor>(), chrome), 4.5);

    library->selectRow(0);
    QQuickItem* row = find("libRow0");
    EXPECT_EQ(findVisibleItem(row, "nameLabel")->property("color").value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(findVisibleItem(row, "statsLabel")->property("color").value<QColor>(), QColor(Qt::white));
}

TEST_F(LibCalloutViewTest, ShareFromTheLibraryUploadsTheFileToTheSharingServerAndOpensItsPage) {
    const QString server = QCoreApplication::applicationDirPath() + "/tackshare";
    ASSERT_TRUE(QFile::exists(server)) << "the sharing server is built beside the tests";
    testsupport::SharingServer tackshare(server, {"--threads", "4"});
    ASSERT_FALSE(tackshare.url().isEmpty());
    // Set-up has already built a scene with the default server address. It is built again, because
    // this server's address is known only once it has started.
    openScene(tackshare.url());

    // A different note from the other file's, so that equal bytes on the server prove the selected
    // recording was sent and not its neighbour.
    const QByteArray bytes = noteMp3("A3 MF STAC.mp3");
    put("Harbour at dawn.mp3", bytes);
    put("Other.mp3", noteMp3());
    LibCallout* library = openLibrary();
    ASSERT_NE(library, nullptr);
    const int row = library->file(0)->name() == "Harbour at dawn" ? 0 : 1;
    click(find(QStringLiteral("libRow%1").arg(row)));
    EXPECT_EQ(library->selectedIndex(), row);
    click(find("shareButton"));
    EXPECT_TRUE(PopupLayer::instance().contains(library)) << "the library stays open";

    // Waits for either outcome. An alert ends the wait at once and its text is printed by the next
    // check, so a failed upload does not use up the full 15 seconds without a reason given.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !browser.urls.isEmpty() || !alertMessages().isEmpty(); }, 15000));
    ASSERT_TRUE(alertMessages().isEmpty()) << alertMessages().join(" / ").toStdString();
    const QUrl page = browser.urls.first();
    EXPECT_EQ(page.path(), "/dorovizeZirud/tpShare.cfm");
    // The page's address names the stored recording in its audio parameter. The server keeps the
    // upload under that name in its media folder, so the address leads the test straight to the
    // file.
    const QString stored = QUrlQuery(page).queryItemValue("audio");
    ASSERT_FALSE(stored.isEmpty());
    QFile media(QDir(tackshare.dataPath()).filePath("media/" + stored + ".mp3"));
    ASSERT_TRUE(media.open(QIODevice::ReadOnly)) << "the server stored the upload";
    EXPECT_EQ(media.readAll(), bytes) << "the library's file itself";
}

} // namespace

int main(int argc, char** argv) {
    // Lets the tests run without a display, while a platform chosen in the environment is
    // respected. Qt reads this variable when the application object is created, so it has to be
    // set before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Chosen before any test can start the app's sound. With manual audio, time passes only
    // through advanceMs, so checks on what is sounding do not depend on the machine's speed or on
    // a sound device.
    app::Settings::current().audio = app::Settings::Audio::Manual;
    // Set once for the whole run, before the first scene is created, so every test sees the same
    // kind of device.
    app::Environment::fixTablet(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
