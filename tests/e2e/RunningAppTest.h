#pragma once

// The fixture of the end-to-end tests: the real app started as the player starts it, on the null sound
// output, with a temporary documents folder, the real sharing server on a free loopback port and the
// browser hand-off caught.

#include "app/TackPiano.h"
#include "app/shell/Environment.h"
#include "app/shell/Settings.h"
#include "app/views/TackPianoHomeView.h"

#include "tests/app/PopupLayerHelpers.h"
#include "tests/support/QuickItems.h"
#include "tests/support/SharingServer.h"
#include "tests/support/UrlCatcher.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace e2e {

class RunningAppTest : public ::testing::Test {
protected:
    /// Starts the app in one layout with the settings made so far, the window resized to `windowSize`
    /// unless that is empty; returns once the window is shown and the home screen has its tiles (the
    /// test has failed if not).
    void startApp(bool tablet, QSize windowSize = {}) {
        app::Settings::current().tabletLayout = tablet;
        app::Environment::fixTablet(tablet);
        tackPiano = std::make_unique<app::TackPiano>();
        ASSERT_TRUE(tackPiano->start());
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if ((window = qobject_cast<QQuickWindow*>(w)))
                break;
        ASSERT_NE(window, nullptr);
        if (!windowSize.isEmpty())
            window->resize(windowSize);
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        home = qobject_cast<app::TackPianoHomeView*>(
            findNamed(window->contentItem(), QStringLiteral("homeView")));
        ASSERT_NE(home, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return home->gridTileList().size() == (tablet ? 30 : 9); }, 5000));
    }
    /// Starts the app with nothing in the way of a session: no splash time, the null output, the
    /// documents folder `documentsFolder` below the temporary one and the sharing server of this test (or
    /// `serverUrl`). Returns once the splash has faded out (until then it takes all input).
    void startSession(bool tablet, const QString& documentsFolder, QSize windowSize,
                      const QUrl& serverUrl = {}) {
        app::Settings& settings = app::Settings::current();
        settings.audio = app::Settings::Audio::Null;
        settings.splashMinimumMs = 0;
        settings.documentsDir = docs.filePath(documentsFolder);
        settings.serverUrl = serverUrl.isEmpty() ? server.url() : serverUrl;
        startApp(tablet, windowSize);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QTest::qWaitFor([&] { return home->gridWidth() > 0; }, 5000)) << "the grid is laid out";
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QQuickItem* item : window->contentItem()->childItems())
                    if (QString::fromLatin1(item->metaObject()->className()).startsWith("Splash"))
                        return !item->isVisible();
                return false;
            },
            5000))
            << "the splash fades out";
    }
    void TearDown() override {
        tacktest::removeAllPopups();
        tackPiano.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// The item named `name` at `item` or below it, shown or not, or nullptr.
    static QQuickItem* findNamed(QQuickItem* item, const QString& name) {
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = findNamed(child, name))
                return found;
        return nullptr;
    }
    void screenshot(const QString& name) const { testsupport::saveScreenshot(window, name); }

    QTemporaryDir docs;
    testsupport::SharingServer server{QStringLiteral(TACKSHARE_BIN)};
    testsupport::UrlCatcher browser;
    std::unique_ptr<app::TackPiano> tackPiano;
    QQuickWindow* window = nullptr;
    app::TackPianoHomeView* home = nullptr;
};

} // namespace e2e
