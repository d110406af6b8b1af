// The popups as drawn: the layer shows each popup centred with its controls, a modal popup blocks the
// screen beneath, the mouse and Escape reach the popup objects, and the screen reader gets titles.
#include "app/events/SaveEvent.h"
#include "app/views/popups/Alert.h"
#include "app/views/popups/AlertPopup.h"
#include "app/views/popups/PopupLayer.h"
#include "app/views/popups/ProgressDisplayPopup.h"
#include "app/views/popups/SaveRecordingPopup.h"

#include "platform/audio/SoundOutput.h"

#include "tests/app/PopupLayerHelpers.h"
#include "tests/support/QuickItems.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Popups are added to the shared PopupLayer from C++, drawn by a PopupLayerView in a real window,
// and then worked with mouse and key events; the tests check what comes back as popup events,
// layer contents, focus and accessible text. The layer is a singleton that outlives each test's
// window, so the fixture empties it after each test. Drawing may lag behind a change to the layer,
// which is why tests wait before they look for items. The plugin import links in the TackPiano QML
// module that the scene uses.
Q_IMPORT_QML_PLUGIN(TackPianoPlugin)

using namespace app;

namespace {

using testsupport::centreOf;
using testsupport::findVisibleItem;

// GoogleTest builds a new fixture for each test, so engine and window are never shared; only the
// popup layer carries over.
class PopupViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The TackPiano module lies in the program's resources, and the scene's import of it is
        // looked up under this path.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent scene(&engine);
        // The window's fixed size matters to the tests: a centred popup has its middle at 500,
        // 350.
        scene.setData("import QtQuick\nimport QtQuick.Window\nimport TackPiano\n"
                      "Window { width: 1000; height: 700; visible: true; color: Style.background\n"
                      "  PopupLayerView {} }",
                      QUrl("qrc:/scene.qml"));
        // The window owns what create() returns. If the QML fails to load, the cast gives null and
        // the check below prints the engine's errors.
        window.reset(qobject_cast<QQuickWindow*>(scene.create()));
        ASSERT_TRUE(window) << scene.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        tacktest::removeAllPopups();
        // Objects given to deleteLater() are destroyed now, while the window and engine still
        // exist, instead of in the middle of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Null when no visible item has the name, so the tests use it both to wait for a control and
    // to check that one is gone.
    QQuickItem* find(const char* name) {
        return findVisibleItem(window->contentItem(), QString::fromLatin1(name));
    }

    void saveScreenshot(const QString& name) { testsupport::saveScreenshot(window.get(), name); }

    // Declared before the window and so destroyed after it: QML objects must not outlive their
    // engine.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QObject screen;
};

TEST_F(PopupViewsTest, AnAlertIsDrawnCentredAndClosesOnThePressOfOk) {
    Alert::show(&screen, "An internet connection is required in order to share.");
    QQuickItem* ok = nullptr;
    // An item can exist before it is laid out, and a button of zero width has no useful centre to
    // press, so the wait asks for a width as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (ok = find("okButton")) != nullptr && ok->width() > 0; }, 3000));
    QQuickItem* frame = ok->parentItem();
    // Climbs from the button to the nearest ancestor with a popup set. An item without that
    // property gives an invalid value, which counts as null, so the climb goes on; at the root it
    // ends with null.
    while (frame && frame->property("popup").isNull())
        frame = frame->parentItem();
    ASSERT_NE(frame, nullptr);
    const QPointF topLeft = frame->mapToScene({0, 0});
    EXPECT_NEAR(topLeft.x() + frame->width() / 2, 500, 1);
    EXPECT_NEAR(topLeft.y() + frame->height() / 2, 350, 1);
    saveScreenshot("alert.png");
    // Taken before the press, because the alert is off the layer by the time the release needs the
    // point.
    const QPoint okCentre = centreOf(ok);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, okCentre);
    EXPECT_EQ(PopupLayer::instance().count(), 0) << "the press alone closes the alert";
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, okCentre);
}

TEST_F(PopupViewsTest, EscapeClosesTheTopmostPopupAsItsOwnButtonWould) {
    platform::SoundOutput output(platform::SoundOutput::Backend::Manual);
    // The first option chooses the tablet's dialog, the second is left empty here.
    SaveRecordingPopup dialog(output, {true, ""});
    QStringList events;
    dialog.addEventListener(SaveRecordingPopup::CLOSE_SAVE_RECORDING_VIEW,
                            [&](const Event& e) { events << e.type(); });
    // The dialog goes on first and the alert above it, so the two Escapes must meet them in the
    // opposite order.
    PopupLayer::instance().addPopup(&dialog, &screen, true);
    Alert::show(&screen, "Error: disk full");
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("okButton") != nullptr; }, 3000));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(PopupLayer::instance().popups(), (QList<Popup*>{&dialog})) << "first the alert goes";
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // Exactly one event also shows that the first Escape, spent on the alert, did not reach the
    // dialog beneath.
    EXPECT_EQ(events, QStringList{"closeSaveRecordingView"}) << "then the dialog asks to close";
}

TEST_F(PopupViewsTest, TheSaveDialogTakesTypingAndItsButtonsWork) {
    platform::SoundOutput output(platform::SoundOutput::Backend::Manual);
    SaveRecordingPopup dialog(output, {true, ""});
    QStringList names;
    // Listeners get the base Event; the cast relies on save_file being sent as a SaveEvent.
    dialog.addEventListener("save_file",
                            [&](const Event& e) { names << static_cast<const SaveEvent&>(e).fileName; });
    PopupLayer::instance().addPopup(&dialog, &screen, true);
    QQuickItem* input = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (input = find("fileNameTextInput")) != nullptr && input->hasActiveFocus(); }, 3000))
        << "the name field has the keyboard focus when the dialog opens";
    EXPECT_NE(find("fileNamePrompt"), nullptr) << "the empty field asks for a name though it has the focus";
    for (const char c : std::string("Morning tune"))
        QTest::keyClick(window.get(), c);
    EXPECT_EQ(dialog.fileNameText(), "Morning tune");
    EXPECT_EQ(find("fileNamePrompt"), nullptr) << "the prompt goes with the first letter";
    saveScreenshot("save-dialog.png");
    QQuickItem* save = find("saveButton");
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreOf(save));
    EXPECT_EQ(names, QStringList{"Morning tune"});
    EXPECT_FALSE(input->hasActiveFocus()) << "the keyboard focus leaves the name field";

    // Tab goes from the name field through the buttons.
    input->forceActiveFocus();
    // The order is name, play, save, save and share, close, then the name again; Backtab from the
    // name must go back to close.
    QTest::keyClick(window.get(), Qt::Key_Tab);
    EXPECT_TRUE(find("playButton")->hasActiveFocus());
    QTest::keyClick(window.get(), Qt::Key_Tab);
    EXPECT_TRUE(save->hasActiveFocus());
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_EQ(names.size(), 2) << "Space presses the focused button";
    QTest::keyClick(window.get(), Qt::Key_Tab);
    EXPECT_TRUE(find("saveAndShareButton")->hasActiveFocus());
    QTest::keyClick(window.get(), Qt::Key_Tab);
    EXPECT_TRUE(find("closeButton")->hasActiveFocus());
    QTest::keyClick(window.get(), Qt::Key_Tab);
    EXPECT_TRUE(input->hasActiveFocus()) << "Tab goes round the dialog's own controls";
    QTest::keyClick(window.get(), Qt::Key_Backtab);
    EXPECT_TRUE(find("closeButton")->hasActiveFocus());
}

// Enter in the name field: the tablet's plain save, as its button; the phone, whose one save also uploads,
// sends nothing and puts the focus on save and share, where a second Enter presses it.
TEST_F(PopupViewsTest, EnterInTheNameFieldSavesOnATabletAndGoesToSaveAndShareOnAPhone) {
    for (bool isTablet : {true, false}) {
        SCOPED_TRACE(isTablet ? "tablet" : "phone");
        platform::SoundOutput output(platform::SoundOutput::Backend::Manual);
        SaveRecordingPopup dialog(output, {isTablet, ""});
        QStringList sent;
        // Both types go to one list with their names, so a wrong event, or one too many, shows up
        // in the comparison.
        for (const QString& type : {SaveEvent::SAVE_FILE, SaveEvent::SAVE_AND_SHARE})
            dialog.addEventListener(type, [&](const Event& e) {
                sent << e.type() + ":" + static_cast<const SaveEvent&>(e).fileName;
            });
        PopupLayer::instance().addPopup(&dialog, &screen, true);
        QQuickItem* input = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (input = find("fileNameTextInput")) != nullptr && input->hasActiveFocus(); }, 3000));
        for (const char c : std::string("Noon"))
            QTest::keyClick(window.get(), c);
        QTest::keyClick(window.get(), Qt::Key_Return);
        if (isTablet) {
            EXPECT_EQ(sent, QStringList{"save_file:Noon"});
            EXPECT_FALSE(input->hasActiveFocus())
                << "the keyboard focus leaves the name field, as the button's press does";
            input->forceActiveFocus();
            // The keypad's Enter is a key code of its own, apart from Key_Return, and needs its
            // own check.
            QTest::keyClick(window.get(), Qt::Key_Enter, Qt::KeypadModifier);
            EXPECT_EQ(sent, (QStringList{"save_file:Noon", "save_file:Noon"})) << "the keypad's Enter too";
        } else {
            EXPECT_EQ(sent, QStringList{}) << "Enter alone never uploads the piece";
            ASSERT_TRUE(find("saveAndShareButton")->hasActiveFocus());
            QTest::keyClick(window.get(), Qt::Key_Return);
            EXPECT_EQ(sent, QStringList{"save_and_share:Noon"});
        }
        // The dialog is a local of this turn, so it leaves the layer before it is destroyed and
        // the phone's turn starts on an empty one.
        PopupLayer::instance().removePopup(&dialog);
    }
}

TEST_F(PopupViewsTest, AProgressPopupShowsItsActionAndPercentage) {
    ProgressDisplayPopup progress;
    progress.setAction("Converting to mp3");
    progress.setPct(42);
    PopupLayer::instance().addPopup(&progress, &screen, false);
    QTest::qWait(50);
    const QImage shot = window->grabWindow();
    ASSERT_FALSE(shot.isNull());
    saveScreenshot("progress.png");
    // The bar's filled part is drawn in the highlight colour.
    int highlight = 0;
    // Looks at every second pixel both ways, a quarter of the picture, so more than 100 hits stand
    // for roughly 400 pixels of the bar. The margin of 8 on red and green allows for small drawing
    // differences.
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            if (qAbs(qRed(shot.pixel(x, y)) - 0xde) < 8 && qAbs(qGreen(shot.pixel(x, y)) - 0x6b) < 8)
                ++highlight;
    EXPECT_GT(highlight, 100);
}

TEST_F(PopupViewsTest, ACancellableProgressPopupShowsACancelButtonThatTellsItsOwner) {
    ProgressDisplayPopup progress;
    progress.setAction("Uploading");
    PopupLayer::instance().addPopup(&progress, &screen, false);
    QTest::qWait(50);
    EXPECT_EQ(testsupport::findVisibleItem(window->contentItem(), "cancelButton"), nullptr)
        << "work that cannot be stopped offers no way out";
    int cancels = 0;
    progress.addEventListener(ProgressDisplayPopup::CANCEL, [&](const Event&) { ++cancels; });
    // Changed while the popup is already on the layer: the button must appear without the popup
    // being added again.
    progress.setCancellable(true);
    QTest::qWait(50);
    QQuickItem* cancel = testsupport::findVisibleItem(window->contentItem(), "cancelButton");
    ASSERT_NE(cancel, nullptr);
    saveScreenshot("progress-cancellable.png");
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, testsupport::centreOf(cancel));
    EXPECT_EQ(cancels, 1);
    PopupLayer::instance().removePopup(&progress);
}

// What a screen reader says: an alert by its title and message, a progress popup by its action and
// percentage, kept up to date as the work goes on.
TEST_F(PopupViewsTest, PopupsAreAnnouncedByTitleMessageActionAndPercentage) {
    // Finds the item that draws a popup and returns its accessible interface, or null if none
    // appears within two seconds. The slot around the frame carries the same popup property, so
    // the frame is told apart by its headerImage. The interface belongs to Qt and is not deleted
    // here.
    const auto viewOf = [this](Popup* popup) -> QAccessibleInterface* {
        // A std::function, since the lambda calls itself by name to search the children depth
        // first.
        std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* item) -> QQuickItem* {
            if (item->property("popup").value<Popup*>() == popup &&
                item->property("headerImage").isValid()) // the frame, not its slot
                return item;
            for (QQuickItem* child : item->childItems())
                if (QQuickItem* found = walk(child))
                    return found;
            return nullptr;
        };
        QQuickItem* item = nullptr;
        if (!QTest::qWaitFor([&] { return (item = walk(window->contentItem())) != nullptr; }, 2000))
            return nullptr;
        return QAccessible::queryAccessibleInterface(item);
    };
    ProgressDisplayPopup progress;
    progress.setAction("Rendering");
    progress.setPct(40);
    PopupLayer::instance().addPopup(&progress, &screen, true);
    QAccessibleInterface* progressView = viewOf(&progress);
    ASSERT_NE(progressView, nullptr);
    EXPECT_EQ(progressView->role(), QAccessible::ProgressBar);
    EXPECT_EQ(progressView->text(QAccessible::Name), "Rendering, 40 percent");
    // 99.9 percent is announced as 99, rounded down, so unfinished work is not called complete.
    // The same interface is read again, which shows that its name follows the popup.
    progress.setProgress(999, 1000);
    EXPECT_EQ(progressView->text(QAccessible::Name), "Rendering, 99 percent");

    Alert::show(&screen, "There was a connectivity problem. Please check settings.");
    // The alert was shown last and so lies on top; the cast gives null if another kind of popup is
    // there.
    auto* alert = qobject_cast<AlertPopup*>(PopupLayer::instance().topmost());
    ASSERT_NE(alert, nullptr);
    QAccessibleInterface* alertView = viewOf(alert);
    ASSERT_NE(alertView, nullptr);
    EXPECT_EQ(alertView->role(), QAccessible::AlertMessage);
    EXPECT_EQ(alertView->text(QAccessible::Name), "Alert");
    EXPECT_EQ(alertView->text(QAccessible::Description),
              "There was a connectivity problem. Please check settings.");
    // The progress popup is a local and leaves the layer before it is destroyed; the alert is left
    // to TearDown.
    PopupLayer::instance().removePopup(&progress);
}

} // namespace
