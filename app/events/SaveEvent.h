#pragma once

#include "app/events/Event.h"

namespace app {

/// A request to save a recording, or to save and share it: from the save dialog, and (to share a saved
/// recording) from the library. Bubbles; made with its type, its fields set afterwards.
class SaveEvent : public Event {
public:
    static inline const QString SAVE_FILE = QStringLiteral("save_file");
    static inline const QString SAVE_AND_SHARE = QStringLiteral("save_and_share");

    explicit SaveEvent(QString type) : Event(std::move(type), true) {}

    /// The recording's name as the user gave it, without extension.
    QString fileName;
    /// The extension without the dot: "mp3" from the dialog and the library.
    QString fileFormat;
};

} // namespace app
