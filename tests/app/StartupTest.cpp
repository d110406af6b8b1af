// The app's start as the player sees it, on whatever display the test is given: offscreen, and through
// tests/app/with_display.sh on an X server, on a headless Wayland compositor offering no seat, and on one
// with a keyboard. The window opens, the splash fades, the information screen opens and closes, and the
// keyboard focus follows wherever the display has a keyboard to give it to.

#include "app/TackPiano.h"
#include "app/shell/Settings.h"
#include "app/views/TackPianoHomeView.h"
#include "app/views/infoView/InfoView.h"
#include "app/views/infoView/infoParts/InfoScreenVariant.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

QQuickItem* findNamed(QQuickItem* item, const QString& name) {
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findNamed(child, name))
            return found;
    return nullptr;
}

bool splashShows(QQuickWindow* window) {
    for (QQuickItem* item : window->contentItem()->childItems())
        if (QString::fromLatin1(item->metaObject()->className()).startsWith("Splash"))
            return item->isVisible();
    return false;
}

TEST(StartupTest, TheAppStartsAndTheFocusGoesWhereTheDisplayCanTakeIt) {
    const bool seatless = qEnvironmentVariable("TACK_SEATLESS_DISPLAY") == "1";
    QTemporaryDir docs;
    app::Settings& settings = app::Settings::current();
    settings.audio = app::Settings::Audio::Null;
    settings.splashMinimumMs = 0;
    settings.documentsDir = docs.filePath(QStringLiteral("TackPiano"));
    settings.tabletLayout = true;

    auto tackPiano = std::make_unique<app::TackPiano>();
    EXPECT_EQ(tackPiano->canTakeFocus(), !seatless) << QGuiApplication::platformName().toStdString();
    ASSERT_TRUE(tackPiano->start());
    QQuickWindow* window = nullptr;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if ((window = qobject_cast<QQuickWindow*>(w)))
            break;
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* home = qobject_cast<app::TackPianoHomeView*>(findNamed(window->contentItem(), "homeView"));
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home->gridTileList().size() == 30; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !splashShows(window); }, 5000)) << "the splash fades out";
    EXPECT_EQ(home->hasActiveFocus(), !seatless) << "the keys play the grid once the splash is gone";

    home->infoButtonClicked();
    auto* info = home->findChild<app::InfoView*>();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return info->isVisible(); }, 5000));
    EXPECT_EQ(info->hasActiveFocus(), !seatless);
    home->onCloseInfo();
    ASSERT_TRUE(home->isNormalState());
    EXPECT_EQ(home->hasActiveFocus(), !seatless);
    // A few frames more: the window still draws.
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] { ++frames; });
    window->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return frames > 0; }, 5000));

    tackPiano.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
