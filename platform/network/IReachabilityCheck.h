#pragma once

#include <QObject>
#include <QString>

namespace platform {

/// Asks whether a web address answers with an acceptable HTTP status. Each start() is answered once:
/// answered() is sent, then isReachable() tells the result. ReachabilityCheck is the real one.
class IReachabilityCheck : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Sends the request; a check already under way is abandoned first.
    virtual void start() = 0;
    /// Abandons the request under way; no answer follows.
    virtual void cancel() = 0;
    virtual bool isReachable() const = 0;
    /// Why the last answer was "unreachable", as one sentence a person can act on ("The sharing server's
    /// certificate has expired."); empty when reachable, before an answer, or when nothing more is known.
    virtual QString failureReason() const { return {}; }

signals:
    void answered();
};

} // namespace platform
