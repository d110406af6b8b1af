#pragma once

// What the app tests ask of the popup layer: the alerts it shows, and an empty layer between tests.

#include "app/views/popups/AlertPopup.h"
#include "app/views/popups/PopupLayer.h"

#include <QStringList>

namespace tacktest {

/// The messages of the alerts on the popup layer now, bottom one first.
inline QStringList alertMessages() {
    QStringList texts;
    for (app::Popup* p : app::PopupLayer::instance().popups())
        if (auto* alert = qobject_cast<app::AlertPopup*>(p))
            texts << alert->message();
    return texts;
}

/// Takes every popup off the layer, so the next test starts on an empty one.
inline void removeAllPopups() {
    for (app::Popup* p : app::PopupLayer::instance().popups())
        app::PopupLayer::instance().removePopup(p);
}

} // namespace tacktest
