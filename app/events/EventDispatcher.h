#pragma once

#include "app/events/Event.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace app {

/// An object that owners listen on by event type: addEventListener answers a handle that
/// removeEventListener takes back. Listeners run in the order they were added; one may remove listeners or
/// have the dispatcher deleted later while an event is being dispatched.
class EventDispatcher : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(const Event&)>;
    using ListenerId = std::uint64_t;

    explicit EventDispatcher(QObject* parent = nullptr) : QObject(parent) {}

    /// Calls `listener` for every event of `type` dispatched from now on. Never answers 0.
    ListenerId addEventListener(const QString& type, Listener listener);
    /// Stops the listener; answers false when it was not attached.
    bool removeEventListener(ListenerId id);
    /// Listeners attached for `type` (0 when none).
    int listenerCount(const QString& type) const;
    bool hasEventListener(const QString& type) const { return listenerCount(type) > 0; }

    /// Calls every listener of the event's type attached at this moment and still attached when its turn
    /// comes.
    void dispatchEvent(const Event& event);

private:
    struct Entry {
        ListenerId id;
        QString type;
        Listener listener;
    };
    std::vector<Entry> _listeners;
    ListenerId _nextId = 1;
};

} // namespace app
