/*
 * Holds the state of a running job's progress display and announces changes to the view and to
 * screen readers. Setters signal only on a real change, and cancelling merely dispatches an event,
 * leaving the popup open until its owner acts.
 */
#include "app/views/popups/ProgressDisplayPopup.h"

#include "app/util/Percent.h"

#include "app/assets/images/icons/Icons.h"
#include "app/events/Event.h"

#include <cmath>
#include <limits>

namespace app {

ProgressDisplayPopup::ProgressDisplayPopup(QObject* parent)
    : Popup(QStringLiteral("ProgressDisplayPopupView.qml"), parent) {
    _cancelButton.setUpImage(Icons::closeIconOff());
    _cancelButton.setSelectedImage(Icons::closeIconOn());
    // Button and Escape share one path, so both obey the cancellable check.
    connect(&_cancelButton, &ImageButton::clicked, this, &ProgressDisplayPopup::escape);
}

void ProgressDisplayPopup::setCancellable(bool cancellable) {
    if (cancellable == _cancellable)
        return;
    _cancellable = cancellable;
    emit cancellableChanged();
}

void ProgressDisplayPopup::escape() {
    if (!_cancellable)
        return;
    Event event(CANCEL);
    dispatchEvent(event);
}

void ProgressDisplayPopup::setAction(const QString& action) {
    if (action == _action)
        return;
    _action = action;
    emit actionChanged();
    emit accessibleTextChanged();
}

void ProgressDisplayPopup::setPct(int pct) {
    // Progress from 500 to 501 of 1000 stays at 50, so nothing is signalled.
    if (pct == _pct)
        return;
    _pct = pct;
    emit pctChanged();
    emit accessibleTextChanged();
}

int ProgressDisplayPopup::percentOf(double current, double total) {
    // The qualifier is needed: unqualified, the name would find this member and recurse endlessly.
    return app::percentOf(current, total);
}

void ProgressDisplayPopup::setProgress(double current, double total) {
    setPct(percentOf(current, total));
}

QString ProgressDisplayPopup::accessibleTitle() const {
    return _action.isEmpty() ? QStringLiteral("Working") : _action;
}

QString ProgressDisplayPopup::accessibleDescription() const {
    return QStringLiteral("%1 percent").arg(_pct);
}

} // namespace app
