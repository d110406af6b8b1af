// A keyboard-only session on the real app, offscreen: no pointer and no touch, only Tab, Shift+Tab,
// Space, Enter, Escape, letters and the note keys. Record by keys, stop, listen, save (a bad name first,
// whose alert Escape closes), share from the library through the real sharing server on a loopback port,
// visit the information screens, and close every popup. Every focused control must have an accessible
// name and a visible focus ring.
#include "app/TackPiano.h"
#include "app/components/SoundItemRenderer.h"
#include "app/shell/Environment.h"
#include "app/shell/Settings.h"
#include "app/views/HomeViewPresenter.h"
#include "app/views/TackPianoHomeView.h"
#include "app/views/popups/AlertPopup.h"
#include "app/views/popups/LibCallout.h"
#include "app/views/popups/PopupLayer.h"
#include "app/views/popups/SaveRecordingPopup.h"

#include "tests/e2e/RunningAppTest.h"

#include "tests/app/PopupLayerHelpers.h"
#include "tests/support/QuickItems.h"
#include "tests/support/SharingServer.h"
#include "tests/support/UrlCatcher.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(TackPianoPlugin)

using namespace app;

namespace {

QString accessibleName(QQuickItem* item) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// A visible rectangle in the item or just below it whose border has a focus ring's colour.
bool showsFocusRing(QQuickItem* item, int depth = 0) {
    static const QList<QColor> rings = {QColor("#ffc857"), QColor("#a8461a")};
    if (QObject* border = item->property("border").value<QObject*>()) {
        if (item->isVisible() && border->property("width").toReal() >= 1 &&
            rings.contains(border->property("color").value<QColor>()))
            return true;
    }
    if (depth == 0 && item->parentItem() && item->parentItem()->property("border").value<QObject*>()) {
        // A text field's ring is the border of the box it sits in.
        QQuickItem* box = item->parentItem();
        QObject* border = box->property("border").value<QObject*>();
        if (box->isVisible() && border->property("width").toReal() >= 1 &&
            rings.contains(border->property("color").value<QColor>()))
            return true;
    }
    if (depth >= 3)
        return false;
    for (QQuickItem* child : item->childItems())
        if (showsFocusRing(child, depth + 1))
            return true;
    return false;
}

class KeyboardE2E : public e2e::RunningAppTest {
protected:
    virtual bool tablet() const { return true; }
    void SetUp() override {
        startSession(tablet(), QStringLiteral("Documents"), QSize(tablet() ? 1280 : 480, 800));
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QTest::qWaitFor([&] { return home->hasActiveFocus(); }, 5000))
            << "the home screen takes the keyboard";
    }
    QQuickItem* focused() const { return window->activeFocusItem(); }
    QString focusedName() const { return focused() ? accessibleName(focused()) : QString(); }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(window, Qt::Key(k), m); }
    void type(const char* text) {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(window, *c);
    }

    /// Tabs forward until the focused control's accessible name is `name`; every control passed on the way
    /// must be named and show its focus ring.
    void tabTo(const QString& name, int maxSteps = 60, bool backwards = false) {
        for (int i = 0; i < maxSteps; ++i) {
            // A library row is named by its recording's name, then its date and size.
            if (focused() && (focusedName() == name || focusedName().startsWith(name + ",")))
                return;
            key(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
            QQuickItem* item = focused();
            if (qEnvironmentVariableIsSet("TACK_TRACE_FOCUS"))
                std::printf("  tab -> %s %s\n", item ? item->metaObject()->className() : "none",
                            qPrintable(focusedName()));
            ASSERT_NE(item, nullptr) << "Tab lost the focus";
            EXPECT_FALSE(focusedName().isEmpty())
                << item->metaObject()->className() << " " << item->objectName().toStdString()
                << " has the focus but no accessible name";
            EXPECT_TRUE(showsFocusRing(item))
                << focusedName().toStdString() << " has the focus but shows no focus ring";
        }
        FAIL() << "Tab never reached \"" << name.toStdString() << "\"; the focus is on \""
               << focusedName().toStdString() << "\"";
    }

    template <typename T> T* topmost() const { return qobject_cast<T*>(PopupLayer::instance().topmost()); }
};

class KeyboardTabOrder : public KeyboardE2E, public ::testing::WithParamInterface<bool> {
protected:
    bool tablet() const override { return GetParam(); }
};

TEST_P(KeyboardTabOrder, TabVisitsTheToolbarAndEveryTileInOrderAndShiftTabGoesBack) {
    const int controls = 5 + home->gridTotalCount();
    QStringList order;
    for (int i = 0; i <= controls; ++i) {
        key(Qt::Key_Tab);
        ASSERT_NE(focused(), nullptr);
        EXPECT_TRUE(showsFocusRing(focused())) << focusedName().toStdString();
        order << focusedName();
        if (i == 6)
            screenshot(tablet() ? "keyboard-focus-tablet.png" : "keyboard-focus-phone.png");
    }
    const QStringList toolbar = {"Information", "Shuffle", "Show note names, off", "Record", "Recordings"};
    const auto first = order.indexOf(toolbar.first());
    ASSERT_GE(first, 0) << order.join(" | ").toStdString();
    // One round: the five buttons, then the tiles in grid order, then the first button again.
    QStringList round;
    for (int i = 0; i < controls; ++i)
        round << order[(first + i) % controls];
    EXPECT_EQ(round.mid(0, 5), toolbar);
    QStringList tiles;
    for (SoundItemRenderer* tile : home->gridTileList())
        tiles << tile->noteName();
    EXPECT_EQ(round.mid(5), tiles);
    EXPECT_EQ(order[controls], order[0]);

    const QString here = focusedName();
    key(Qt::Key_Tab);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusedName(), here);
    key(Qt::Key_Backtab);
    EXPECT_NE(focusedName(), here);
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), here);
}

// While the splash shows, keys reach nothing beneath it: no note plays, Tab moves no focus.
class KeyboardUnderTheSplash : public KeyboardE2E {
protected:
    void SetUp() override {
        Settings::current().audio = Settings::Audio::Null;
        Settings::current().splashMinimumMs = 60000;
        startApp(false);
    }
};

TEST_F(KeyboardUnderTheSplash, KeysReachNothing) {
    for (int k : {Qt::Key_Tab, Qt::Key_Q, Qt::Key_Space, Qt::Key_Tab, Qt::Key_Return}) {
        key(k);
        EXPECT_FALSE(focused() && home->isAncestorOf(focused()))
            << "the focus went under the splash to " << focusedName().toStdString();
        for (SoundItemRenderer* tile : home->gridTileList())
            EXPECT_FALSE(tile->isPressed()) << tile->noteName().toStdString() << " played under the splash";
        EXPECT_FALSE(home->helper()->isRecording());
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeyboardTabOrder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });

// The information screens by keys: Space on the information button opens them, Tab goes round their
// controls (each named and ringed) without falling into the disabled toolbar, Escape returns to the grid.
TEST_P(KeyboardTabOrder, TheInformationScreensByKeys) {
    tabTo("Information");
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home->isNormalState(); }, 2000));
    QStringList visited;
    for (int i = 0; i < 30; ++i) {
        key(Qt::Key_Tab);
        ASSERT_NE(focused(), nullptr);
        EXPECT_FALSE(focusedName().isEmpty()) << focused()->metaObject()->className();
        EXPECT_TRUE(showsFocusRing(focused())) << focusedName().toStdString();
        if (!visited.isEmpty() && focusedName() == visited.first())
            break;
        visited << focusedName();
    }
    std::printf("%s information screen, Tab order: %s\n", tablet() ? "tablet" : "phone",
                qPrintable(visited.join(" | ")));
    EXPECT_TRUE(visited.contains("Close")) << visited.join(" | ").toStdString();
    EXPECT_EQ(visited.filter(", www.").size(), tablet() ? 0 : 7) << "the phone page's seven credit links";
    if (tablet()) {
        for (const char* section : {"Guide", "Essay", "Credits"})
            EXPECT_TRUE(visited.contains(section)) << section;
    }
    for (const char* disabled : {"Shuffle", "Record", "Recordings"})
        EXPECT_FALSE(visited.contains(disabled)) << disabled << " is disabled while the information shows";
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home->isNormalState(); }, 2000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return home->hasActiveFocus() || home->isAncestorOf(focused()); }, 2000));
}

TEST_F(KeyboardE2E, RecordListenSaveShareVisitTheInformationAndCloseEveryPopup) {
    app::HomeViewPresenter* helper = home->helper();

    // Record, three notes by the note keys, stop: the save dialog opens with the name field focused.
    tabTo("Record");
    key(Qt::Key_Space);
    ASSERT_TRUE(helper->isRecording());
    EXPECT_EQ(focusedName(), "Stop recording");
    for (int k : {Qt::Key_Q, Qt::Key_W, Qt::Key_E}) {
        key(k);
        QTest::qWait(30);
    }
    EXPECT_EQ(helper->controller().sequence.size(), 3u);
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return topmost<SaveRecordingPopup>() != nullptr; }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == "Name of the recording"; }, 2000))
        << focusedName().toStdString();

    // Listen: Tab to the play toggle, Space renders and plays; Space again stops.
    tabTo("Play", 6);
    key(Qt::Key_Space);
    SaveRecordingPopup* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = helper->saveView()) && dialog->isPlaying(); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return topmost<SaveRecordingPopup>() == dialog; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return focusedName().startsWith("Play") || focusedName().startsWith("Stop"); }, 2000))
        << "after the render the focus is back on the play toggle, not " << focusedName().toStdString();
    key(Qt::Key_Space);
    EXPECT_FALSE(dialog->isPlaying());

    // Enter in the name field saves, under a name the folder refuses: the alert takes the focus, Escape
    // closes it as OK would.
    tabTo("Name of the recording", 6, true);
    type("a/b");
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return topmost<AlertPopup>() != nullptr; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == "OK"; }, 2000)) << focusedName().toStdString();
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return topmost<AlertPopup>() == nullptr; }, 2000));
    ASSERT_EQ(helper->saveView(), dialog) << "a failed save keeps the dialog";

    // The right name this time; Save writes the file and closes the dialog; the home screen has the keys.
    tabTo("Name of the recording", 6);
    key(Qt::Key_A, Qt::ControlModifier);
    type("keys only");
    tabTo("Save", 6);
    key(Qt::Key_Return);
    const QString file = QDir(Settings::current().documentsDir).filePath("keys only.mp3");
    ASSERT_TRUE(QTest::qWaitFor([&] { return helper->saveView() == nullptr && QFile::exists(file); }, 20000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return home->hasActiveFocus() || home->isAncestorOf(focused()); }, 2000));

    // The library: Tab to its button, Space opens it; the row is there; share it through the server.
    tabTo("Recordings");
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return topmost<LibCallout>() != nullptr; }, 2000));
    tabTo("keys only", 6);
    EXPECT_TRUE(QRegularExpression("^keys only, saved \\d\\d/\\d\\d/\\d{4}, \\d+ kilobytes$")
                    .match(focusedName())
                    .hasMatch())
        << focusedName().toStdString();
    tabTo("Share the selected recording", 6);
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.urls.size() == 1; }, 20000))
        << "the share page never opened";
    EXPECT_TRUE(browser.urls[0].toString().startsWith(server.url().toString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return topmost<LibCallout>() != nullptr; }, 5000))
        << "the library stays open";
    // Escape closes the library as its close button would.
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return PopupLayer::instance().popups().isEmpty(); }, 5000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return home->hasActiveFocus() || home->isAncestorOf(focused()); }, 2000));

    // A new recording whose dialog Escape closes without saving.
    tabTo("Record");
    key(Qt::Key_Space);
    key(Qt::Key_A);
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return topmost<SaveRecordingPopup>() != nullptr; }, 2000));
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return helper->saveView() == nullptr && PopupLayer::instance().popups().isEmpty(); }, 2000));
    EXPECT_EQ(QDir(Settings::current().documentsDir).entryList(QDir::Files).size(), 1);

    // The information screens: open, Tab through their controls, close by their close button.
    tabTo("Information");
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home->isNormalState(); }, 2000));
    QStringList visited;
    for (int i = 0; i < 12 && focusedName() != "Close"; ++i) {
        key(Qt::Key_Tab);
        visited << focusedName();
    }
    EXPECT_EQ(visited.value(0), "Guide")
        << "Tab from the information button enters the screens at their first control: "
        << visited.join(" | ").toStdString();
    tabTo("Close", 40);
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home->isNormalState(); }, 2000));
}

} // namespace
