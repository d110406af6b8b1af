#pragma once

#include <QString>

namespace app {

/// Something a popup or an upload tells its owner: a fixed type text, and whether it bubbles. Subclasses
/// carry the details (SaveEvent).
class Event {
public:
    explicit Event(QString type, bool bubbles = false) : _type(std::move(type)), _bubbles(bubbles) {}
    virtual ~Event() = default;

    const QString& type() const { return _type; }
    bool bubbles() const { return _bubbles; }
    /// None of the app's events can be cancelled.
    bool cancelable() const { return false; }

private:
    QString _type;
    bool _bubbles;
};

} // namespace app
