#pragma once

// Shared set-up of the app tests: the real home screen from TackPianoHomeScreen.qml in an offscreen window,
// with the live sound on the manual backend (time passes only when a test mixes frames) and a touch screen.

#include "app/components/SoundItemRenderer.h"
#include "app/shell/Environment.h"
#include "app/shell/LiveSound.h"
#include "app/shell/Settings.h"
#include "app/views/HomeViewPresenter.h"
#include "app/views/TackPianoHomeView.h"

#include <QPointingDevice>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tacktest {

/// Makes the home screen of one layout, `size` big, and shows it (the test's main() chooses the audio
/// backend before the first one).
inline std::unique_ptr<QQuickView> makeHomeView(bool tablet, QSize size) {
    app::Environment::fixTablet(tablet);
    auto view = std::make_unique<QQuickView>();
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(size);
    view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/TackPiano/TackPianoHomeScreen.qml")));
    if (view->status() != QQuickView::Ready) {
        for (const auto& error : view->errors())
            ADD_FAILURE() << error.toString().toStdString();
        return nullptr;
    }
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        ADD_FAILURE() << "the window was not shown";
    return view;
}

inline app::TackPianoHomeView* homeOf(QQuickView& view) {
    return qobject_cast<app::TackPianoHomeView*>(view.rootObject());
}

inline QPointingDevice* touchScreen() {
    static QPointingDevice* device = QTest::createTouchDevice();
    return device;
}

/// The centre of grid cell `cell` at `fraction` of its height, in window coordinates.
inline QPoint cellPoint(QQuickView& view, int cell, double fraction) {
    app::TackPianoHomeView* home = homeOf(view);
    QQuickItem* grid = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("grid"));
    const double cellWidth = home->gridWidth() / home->cols();
    const double cellHeight = home->gridHeight() / home->rows();
    const QPointF local((cell % home->cols() + 0.5) * cellWidth,
                        (cell / home->cols() + fraction) * cellHeight);
    return grid->mapToScene(local).toPoint();
}

inline app::SoundItemRenderer* tileAt(QQuickView& view, int cell) {
    return homeOf(view)->gridTileList().at(cell);
}

/// Lets the audio side run for `ms` milliseconds of sound.
inline void advanceMs(double ms) {
    app::LiveSound::instance().output().advance(static_cast<std::size_t>(ms * 44.1));
}

} // namespace tacktest
