#pragma once

#include <QObject>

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

signals:
    void answered();
};

} // namespace platform
