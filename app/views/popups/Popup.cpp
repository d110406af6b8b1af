/*
 * Keeps a popup's view name and layout state, and signals only a change to the other accepted
 * state.
 */
#include "app/views/popups/Popup.h"

namespace app {

Popup::Popup(QString viewName, QObject* parent) : EventDispatcher(parent), _viewName(std::move(viewName)) {}

void Popup::setLayoutState(const QString& state) {
    if (state == _layoutState || (state != TABLET && state != PHONE))
        return;
    _layoutState = state;
    emit layoutStateChanged();
}

} // namespace app
