#pragma once

#include "platform/network/IReachabilityCheck.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslError>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

/// Asks whether a web address answers with one of a set of HTTP statuses. Redirects on the same host are
/// followed (plain HTTP to HTTPS included, never back), and the final answer counts; a redirect elsewhere
/// is an answer of unreachable. It answers once per start(): answered() is sent, then isReachable() tells
/// the result and failureReason() why not, which is also written to stderr. A server that sends nothing for
/// the stall timeout (DEFAULT_STALL_MS unless set) counts as unreachable.
class ReachabilityCheck : public IReachabilityCheck {
    Q_OBJECT
public:
    /// A home page answers at once or not at all: the check gives up well before an upload would (an
    /// upload's 30 s without a byte are for a slow transfer), so a site that never answers costs the user
    /// seconds, not half a minute.
    static constexpr int DEFAULT_STALL_MS = 8000;

    /// Checks `url`; `acceptable` are the statuses that count as reachable. `network` is borrowed; without
    /// one the check makes its own.
    ReachabilityCheck(QUrl url, QSet<int> acceptable, QNetworkAccessManager* network = nullptr,
                      QObject* parent = nullptr);
    ~ReachabilityCheck() override;

    /// Sends the request; a check already under way is abandoned first.
    void start() override;
    /// How long the request may go without receiving anything; applies from the next start().
    void setStallTimeout(int ms) { _stallMs = ms; }
    /// Abandons the request under way; no answer follows.
    void cancel() override;

    const QUrl& url() const { return _url; }
    bool isRunning() const { return !_reply.isNull(); }
    bool hasAnswer() const { return _answered; }
    bool isReachable() const override { return _reachable; }
    QString failureReason() const override { return _failureReason; }
    /// The status of the last answer, or 0 when no HTTP answer came.
    int lastStatus() const { return _status; }

private:
    void send(const QUrl& url);
    void onFinished();

    QUrl _url;
    QSet<int> _acceptable;
    QNetworkAccessManager* _network;
    QPointer<QNetworkReply> _reply;
    int _stallMs = DEFAULT_STALL_MS;
    bool _answered = false;
    bool _reachable = false;
    int _status = 0;
    int _redirects = 0;
    QList<QSslError> _sslErrors;
    QString _failureReason;
};

} // namespace platform
