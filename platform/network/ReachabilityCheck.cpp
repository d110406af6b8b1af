/*
 * Sends a GET to one address and turns the outcome into a single answered() signal. start() clears
 * the last result and calls send(); onFinished() then either sends again for a redirect it may
 * follow or stores status, result and reason and emits. _reply is the request under way, and
 * cancel() empties it, so a reply that was given up cannot reach the result.
 */
#include "platform/network/ReachabilityCheck.h"

#include "platform/network/NetworkFailure.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform {

ReachabilityCheck::ReachabilityCheck(QUrl url, QSet<int> acceptable, QNetworkAccessManager* network,
                                     QObject* parent)
    : IReachabilityCheck(parent), _url(std::move(url)), _acceptable(std::move(acceptable)),
      _network(network ? network : new QNetworkAccessManager(this)) {}

ReachabilityCheck::~ReachabilityCheck() {
    cancel();
}

void ReachabilityCheck::start() {
    cancel();
    _answered = false;
    _reachable = false;
    _status = 0;
    _redirects = 0;
    _failureReason.clear();
    send(_url);
}

void ReachabilityCheck::send(const QUrl& url) {
    _sslErrors.clear();
    QNetworkRequest request(url);
    request.setTransferTimeout(_stallMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Redirects are judged here (NetworkFailure::followsRedirect), not by Qt's policy, which also follows
    // plain HTTP to HTTPS on another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The reply reports through the event loop, so connecting after get() misses no signal.
    _reply = _network->get(request);
    connect(_reply, &QNetworkReply::sslErrors, this,
            [this](const QList<QSslError>& errors) { _sslErrors = errors; });
    connect(_reply, &QNetworkReply::finished, this, &ReachabilityCheck::onFinished);
}

void ReachabilityCheck::cancel() {
    if (_reply) {
        QNetworkReply* reply = _reply;
        _reply = nullptr;
        // abort() emits finished() at once, so the connections go first; otherwise onFinished()
        // would run for an abandoned check.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void ReachabilityCheck::onFinished() {
    QNetworkReply* reply = _reply;
    if (!reply || sender() != reply)
        return;
    _reply = nullptr;
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    const QUrl target = NetworkFailure::redirectTarget(*reply);
    // With MAX_REDIRECTS at 5, one check sends at most six requests; a sixth redirect ends it.
    if (target.isValid() && _redirects < NetworkFailure::MAX_REDIRECTS &&
        NetworkFailure::followsRedirect(reply->url(), target)) {
        ++_redirects;
        send(target);
        return;
    }
    _status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    _reachable = _status != 0 && _acceptable.contains(_status);
    if (!_reachable) {
        _failureReason = target.isValid() && _redirects >= NetworkFailure::MAX_REDIRECTS
                             ? NetworkFailure::TOO_MANY_REDIRECTS
                             : NetworkFailure::reason(*reply, _sslErrors);
        NetworkFailure::log(QStringLiteral("the connection check"), reply->url(), _failureReason,
                            reply->error() != QNetworkReply::NoError ? reply->errorString() : QString());
    }
    // The result is complete before the signal and nothing is touched after it, so a listener may
    // call start() again.
    _answered = true;
    emit answered();
}

} // namespace platform
