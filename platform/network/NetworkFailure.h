#pragma once

#include <QList>
#include <QSslError>
#include <QString>
#include <QUrl>

class QNetworkReply;

namespace platform {

/// What the network adapters tell a person when a request to the sharing server fails, and which redirects
/// they follow. The sentences name the cause the person can act on (a certificate this device does not
/// trust, an expired one, one for another host, an address that redirects elsewhere); a failure with no
/// such cause gets an empty reason, and the caller's own text stands.
class NetworkFailure {
public:
    /// The most redirects one request follows.
    static constexpr int MAX_REDIRECTS = 5;
    static inline const QString TOO_MANY_REDIRECTS =
        QStringLiteral("The sharing server's address redirects too many times.");

    /// The sentence for a finished `reply` that failed or answered `status` outside what the caller
    /// accepts; `sslErrors` are the certificate errors the reply reported on its way. Empty when nothing
    /// more than "it failed" is known.
    static QString reason(const QNetworkReply& reply, const QList<QSslError>& sslErrors);
    /// The sentence for certificate errors alone (empty for none): the first of not trusted, expired or not
    /// yet valid, another host, revoked; any other error as a failed secure connection.
    static QString certificateReason(const QList<QSslError>& errors, const QUrl& url);
    /// The sentence for a redirect that is not followed.
    static QString redirectReason(const QUrl& target);

    /// Whether a request to `from` follows a redirect to `to`: on the same host only (so a file is never
    /// sent to another party), and never from HTTPS to plain HTTP. Another port is allowed, as a site's
    /// plain-HTTP address sends to its HTTPS port.
    static bool followsRedirect(const QUrl& from, const QUrl& to);
    /// The target of a redirect answer of `reply` (its Location resolved against the request), or an empty
    /// URL when the reply is no redirect.
    static QUrl redirectTarget(const QNetworkReply& reply);

    /// Writes one line to stderr: `what` failed at `url` (its user name and password left out), the reason
    /// and Qt's own error text.
    static void log(const QString& what, const QUrl& url, const QString& reason, const QString& detail);
};

} // namespace platform
