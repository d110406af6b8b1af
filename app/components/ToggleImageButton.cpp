/*
 * Flips the state on the press and leaves it there, where the base class would restore the idle
 * picture on release; the held flag still decides whether a release counts as a click.
 */
#include "app/components/ToggleImageButton.h"

namespace app {

ToggleImageButton::ToggleImageButton(QString accessibleName, QObject* parent)
    : ImageButton(std::move(accessibleName), parent) {}

void ToggleImageButton::setCurrentState(const QString& state) {
    if (state != SELECTED && state != UNSELECTED)
        return;
    const bool selected = state == SELECTED;
    if (selected == _selected)
        return;
    _selected = selected;
    // The picture changes before the signal goes out, so listeners find both in step.
    showSelected(_selected);
    emit currentStateChanged();
}

void ToggleImageButton::press() {
    setHeld(true);
    setCurrentState(_selected ? UNSELECTED : SELECTED);
    emit pressed();
}

void ToggleImageButton::release(bool inside) {
    const bool wasHeld = isHeld();
    setHeld(false);
    if (wasHeld && inside)
        emit clicked();
}

} // namespace app
