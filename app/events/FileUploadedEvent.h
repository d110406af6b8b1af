#pragma once

#include "app/events/Event.h"

namespace app {

/// An upload has been stored by the sharing server. Bubbles.
class FileUploadedEvent : public Event {
public:
    static inline const QString FILEUPLOADED = QStringLiteral("fileUploaded");

    FileUploadedEvent() : Event(FILEUPLOADED, true) {}

    /// The name under which the server stored the recording (from its answer), not the typed one.
    QString fileName;
};

} // namespace app
