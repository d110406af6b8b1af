/*
 * Sends one GET at a time and reduces its reply to a status and a yes or no. start() drops an
 * earlier request, clears the old result and keeps the new reply in _reply. onFinished() stores
 * the result before it emits answered(), so a listener can read it, or start again, from its slot.
 */
#include "platform/network/ReachabilityCheck.h"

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
    QNetworkRequest request(_url);
    request.setTransferTimeout(_stallMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    _reply = _network->get(request);
    connect(_reply, &QNetworkReply::finished, this, &ReachabilityCheck::onFinished);
}

void ReachabilityCheck::cancel() {
    if (_reply) {
        QNetworkReply* reply = _reply;
        _reply = nullptr;
        // abort() emits finished(), so the disconnect has to come first or an abandoned check
        // would still answer.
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
    _status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Without an HTTP answer the attribute is empty and toInt() gives 0, which counts as
    // unreachable even if the set contains 0.
    _reachable = _status != 0 && _acceptable.contains(_status);
    _answered = true;
    reply->deleteLater();
    emit answered();
}

} // namespace platform
