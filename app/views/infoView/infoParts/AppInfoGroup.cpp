/*
 * Gives the guide a default state and ties its label style to state changes.
 */
#include "app/views/infoView/infoParts/AppInfoGroup.h"

namespace app {

AppInfoGroup::AppInfoGroup(QQuickItem* parent) : QQuickItem(parent) {
    // `rows` shares this notify signal, so one state change refreshes both properties.
    connect(this, &QQuickItem::stateChanged, this, &AppInfoGroup::labelStyleChanged);
}

void AppInfoGroup::componentComplete() {
    QQuickItem::componentComplete();
    if (state().isEmpty())
        setState(QStringLiteral("tablet"));
}

QString AppInfoGroup::labelStyle() const {
    return state() == QLatin1String("phone") ? QStringLiteral("appInfoLabelPhone")
                                             : QStringLiteral("appInfoLabelTablet");
}

} // namespace app
