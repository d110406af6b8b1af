#pragma once

#include <QObject>
#include <QString>

namespace app {

class AlertPopup;

/// Shows failures to the user.
class Alert {
public:
    /// Raises a new modal alert with `message` over `parent` (the screen it concerns), on top of anything
    /// shown, and returns at once; the alert goes when the user presses OK. Answers the alert (it owns
    /// itself; callers need not keep it).
    static AlertPopup* show(QObject* parent, const QString& message);
};

} // namespace app
