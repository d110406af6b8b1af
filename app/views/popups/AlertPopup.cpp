/*
 * Sets up the OK button, announces message changes and takes the popup down when the button is
 * pressed.
 */
#include "app/views/popups/AlertPopup.h"

#include "app/assets/images/icons/Icons.h"
#include "app/views/popups/PopupLayer.h"

namespace app {

AlertPopup::AlertPopup(QObject* parent) : Popup(QStringLiteral("AlertPopupView.qml"), parent) {
    _okButton.setUpImage(Icons::okOffIcon());
    _okButton.setSelectedImage(Icons::okOnIcon());
    connect(&_okButton, &ImageButton::pressed, this, &AlertPopup::close);
}

void AlertPopup::setMessage(const QString& message) {
    if (message == _message)
        return;
    _message = message;
    emit messageChanged();
    emit accessibleTextChanged();
}

QUrl AlertPopup::topBackground() const {
    return Icons::topBackgroundNoTitle();
}

void AlertPopup::close() {
    // Deletion waits for the event loop, so a second press can still arrive; the flag keeps
    // removal to one run.
    if (_closed)
        return;
    _closed = true;
    PopupLayer::instance().removePopup(this);
    deleteLater();
}

} // namespace app
