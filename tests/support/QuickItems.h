#pragma once

#include <QPoint>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QtGlobal>

namespace testsupport {

/// The first visible item named `name` at `item` or below it, or nullptr. It walks the visual children:
/// items made by repeaters and loaders are not always object children.
inline QQuickItem* findVisibleItem(QQuickItem* item, const QString& name) {
    if (item->objectName() == name && item->isVisible())
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findVisibleItem(child, name))
            return found;
    return nullptr;
}

/// The centre of `item` in window coordinates, where a click or touch on it lands.
inline QPoint centreOf(const QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

/// For people: with TACK_SCREENSHOT_DIR=folder set, keeps a picture of what the test saw as folder/name.
inline void saveScreenshot(QQuickWindow* window, const QString& name) {
    if (!qEnvironmentVariableIsEmpty("TACK_SCREENSHOT_DIR"))
        window->grabWindow().save(qEnvironmentVariable("TACK_SCREENSHOT_DIR") + "/" + name);
}

} // namespace testsupport
