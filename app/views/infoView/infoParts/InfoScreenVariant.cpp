/*
 * Wires the close button and gets the screen known to the InfoView that holds it. Closing and
 * registering both go up the parent chain, so neither needs a pointer passed in.
 */
#include "app/views/infoView/infoParts/InfoScreenVariant.h"

#include "app/assets/images/icons/Icons.h"
#include "app/views/infoView/InfoView.h"

namespace app {

InfoScreenVariant::InfoScreenVariant(QQuickItem* parent) : QQuickItem(parent) {
    _closeButton.setUpImage(Icons::closeIconOff());
    _closeButton.setSelectedImage(Icons::closeIconOn());
    connect(&_closeButton, &ImageButton::clicked, this, &InfoScreenVariant::dispatchCloseInfo);
}

bool InfoScreenVariant::openCredit(int index) {
    return InfoContent::openCreditOrTell(this, creditList(), index);
}

void InfoScreenVariant::dispatchCloseInfo() {
    emit closeInfo();
    InfoView::bubbleCloseInfo(this);
}

void InfoScreenVariant::componentComplete() {
    QQuickItem::componentComplete();
    registerWithInfoView();
}

void InfoScreenVariant::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // A screen moved under a new parent registers again. A parent given to the constructor is not
    // seen here, as virtual calls do not reach this class then; componentComplete covers that
    // case.
    if (change == ItemParentHasChanged)
        registerWithInfoView();
}

void InfoScreenVariant::registerWithInfoView() {
    for (QQuickItem* item = parentItem(); item != nullptr; item = item->parentItem()) {
        if (auto* view = qobject_cast<InfoView*>(item)) {
            view->setVariant(this);
            return;
        }
    }
}

} // namespace app
