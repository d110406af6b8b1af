/*
 * Turns the tablet flag into a state name and sends a variant's close request out as closeInfo().
 * A flag changed before completion is only stored; componentComplete() then applies it.
 */
#include "app/views/infoView/InfoView.h"

#include "app/views/infoView/infoParts/InfoScreenVariant.h"

namespace app {

InfoView::InfoView(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemIsFocusScope);
    setActiveFocusOnTab(false);
}

void InfoView::componentComplete() {
    QQuickItem::componentComplete();
    setState(_isTablet ? QStringLiteral("tablet") : QStringLiteral("phone"));
}

void InfoView::setIsTablet(bool tablet) {
    if (tablet == _isTablet)
        return;
    _isTablet = tablet;
    if (isComponentComplete())
        setState(_isTablet ? QStringLiteral("tablet") : QStringLiteral("phone"));
    emit isTabletChanged();
}

void InfoView::escape() {
    if (_variant)
        _variant->closeButton()->activate();
}

bool InfoView::bubbleCloseInfo(QQuickItem* from) {
    // Starts at the parent, so `from` itself is never the target, and stops at the first InfoView,
    // leaving outer ones unnotified.
    for (QQuickItem* item = from ? from->parentItem() : nullptr; item != nullptr; item = item->parentItem()) {
        if (auto* view = qobject_cast<InfoView*>(item)) {
            emit view->closeInfo();
            return true;
        }
    }
    return false;
}

} // namespace app
