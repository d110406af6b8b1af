/*
 * Sets the message on a new alert before PopupLayer receives it, so its text is ready when shown.
 */
#include "app/views/popups/Alert.h"

#include "app/views/popups/AlertPopup.h"
#include "app/views/popups/PopupLayer.h"

namespace app {

AlertPopup* Alert::show(QObject* parent, const QString& message) {
    auto* alert = new AlertPopup(&PopupLayer::instance());
    alert->setMessage(message);
    PopupLayer::instance().addPopup(alert, parent, true);
    return alert;
}

} // namespace app
