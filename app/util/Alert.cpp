/*
 * Builds an alert with its message set, then adds it to the shared popup layer and returns it.
 */
#include "util/Alert.h"

#include "views/popups/AlertPopup.h"
#include "views/popups/PopupLayer.h"

namespace app {

AlertPopup* Alert::show(QObject* parent, const QString& message) {
    auto* alert = new AlertPopup(&PopupLayer::instance());
    alert->setMessage(message);
    PopupLayer::instance().addPopup(alert, parent, true);
    return alert;
}

} // namespace app
