/*
 * Keeps listeners in one list in the order added and dispatches by id instead of by iterator, so a
 * listener may add or remove entries during a dispatch without disturbing it. Ids come from a
 * counter that removal does not turn back.
 */
#include "app/events/EventDispatcher.h"

#include <QPointer>

#include <algorithm>

namespace app {

EventDispatcher::ListenerId EventDispatcher::addEventListener(const QString& type, Listener listener) {
    const ListenerId id = _nextId++;
    _listeners.push_back({id, type, std::move(listener)});
    return id;
}

bool EventDispatcher::removeEventListener(ListenerId id) {
    const auto it =
        std::find_if(_listeners.begin(), _listeners.end(), [id](const Entry& e) { return e.id == id; });
    if (it == _listeners.end())
        return false;
    _listeners.erase(it);
    return true;
}

int EventDispatcher::listenerCount(const QString& type) const {
    return static_cast<int>(
        std::count_if(_listeners.begin(), _listeners.end(), [&](const Entry& e) { return e.type == type; }));
}

void EventDispatcher::dispatchEvent(const Event& event) {
    // This snapshot means that a listener added during the dispatch waits for the next event.
    std::vector<ListenerId> due;
    for (const Entry& e : _listeners)
        if (e.type == event.type())
            due.push_back(e.id);
    // A listener may delete the dispatcher; the guard then turns null and the loop ends before
    // touching `_listeners` again.
    QPointer<EventDispatcher> alive(this);
    for (const ListenerId id : due) {
        if (!alive)
            return;
        const auto it =
            std::find_if(_listeners.begin(), _listeners.end(), [id](const Entry& e) { return e.id == id; });
        if (it == _listeners.end())
            continue;
        Listener listener = it->listener; // the listener may remove itself while it runs
        listener(event);
    }
}

} // namespace app
