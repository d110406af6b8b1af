/*
 * Puts network failures into sentences for the user, judges redirects and writes failures to
 * stderr. The functions keep no state: each works from the reply, URLs or certificate errors it is
 * given. reason() tries the most specific cause first, from certificate errors through the reply's
 * error code to a redirect and lastly the HTTP status. An empty string means that no cause is
 * known, and an invalid URL that there is no redirect to follow.
 */
#include "platform/network/NetworkFailure.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstdio>

namespace platform {

namespace {
// The default passed to port() fills in for a URL that names none: 443 for https, 80 for any other
// scheme.
QString hostAndPort(const QUrl& url) {
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    return QStringLiteral("%1:%2").arg(url.host()).arg(port);
}

// The log takes one line per failure: what a server put in its status line cannot start another.
QString oneLine(QString text) {
    // Each control character becomes one space, so the length stays the same: a carriage return
    // and line feed leave two spaces.
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return text;
}
} // namespace

QString NetworkFailure::certificateReason(const QList<QSslError>& errors, const QUrl& url) {
    // True when at least one error is of one of the given kinds. The order of the calls below
    // therefore sets the priority, not the order of the list: a certificate both expired and for
    // another host is reported as expired.
    const auto any = [&](std::initializer_list<QSslError::SslError> kinds) {
        for (const QSslError& error : errors)
            for (const QSslError::SslError kind : kinds)
                if (error.error() == kind)
                    return true;
        return false;
    };
    if (errors.isEmpty())
        return {};
    // Not trusted comes first: the other checks mean little for a certificate nobody vouches for.
    if (any({QSslError::SelfSignedCertificate, QSslError::SelfSignedCertificateInChain,
             QSslError::UnableToGetLocalIssuerCertificate, QSslError::UnableToGetIssuerCertificate,
             QSslError::UnableToVerifyFirstCertificate, QSslError::CertificateUntrusted,
             QSslError::CertificateRejected, QSslError::InvalidCaCertificate}))
        return QStringLiteral("The sharing server's certificate is not trusted on this device.");
    if (any({QSslError::CertificateExpired}))
        return QStringLiteral("The sharing server's certificate has expired.");
    if (any({QSslError::CertificateNotYetValid}))
        return QStringLiteral("The sharing server's certificate is not valid yet.");
    if (any({QSslError::HostNameMismatch}))
        return QStringLiteral("The sharing server's certificate is for another host than %1.")
            .arg(url.host());
    if (any({QSslError::CertificateRevoked}))
        return QStringLiteral("The sharing server's certificate has been revoked.");
    // Reached with a non-empty list that holds none of the kinds above.
    return QStringLiteral("A secure connection to the sharing server could not be made.");
}

// A user name or password in the target is left out, as this text is meant to be shown.
QString NetworkFailure::redirectReason(const QUrl& target) {
    return QStringLiteral("The sharing server's address redirects to %1.")
        .arg(target.toDisplayString(QUrl::RemoveUserInfo));
}

QString NetworkFailure::reason(const QNetworkReply& reply, const QList<QSslError>& sslErrors) {
    const QUrl url = reply.url();
    if (!sslErrors.isEmpty())
        return certificateReason(sslErrors, url);
    switch (reply.error()) {
    // Not an answer yet: a redirect that was not followed can end without an error and is picked
    // up below the switch.
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("A secure connection to the sharing server could not be made.");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("The sharing server at %1 refused the connection.").arg(hostAndPort(url));
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("The sharing server's host %1 was not found.").arg(url.host());
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the time without progress ran out
        return QStringLiteral("The sharing server did not answer in time.");
    case QNetworkReply::TooManyRedirectsError:
        return TOO_MANY_REDIRECTS;
    // HTTP error statuses come through here too: a 404 has its own error code, finds no case and
    // ends as "HTTP status 404".
    default:
        break;
    }
    if (const QUrl target = redirectTarget(reply); target.isValid())
        return redirectReason(target);
    // A plain 200 would also get this sentence, so call this for replies already judged to have
    // failed.
    if (const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); status != 0)
        return QStringLiteral("The sharing server answered with HTTP status %1.").arg(status);
    return {};
}

// The host must stay the same, in any case of letters, and encryption may be gained but not lost:
// http to https passes, https to http does not.
bool NetworkFailure::followsRedirect(const QUrl& from, const QUrl& to) {
    if (!to.isValid() || to.host().isEmpty() || from.host().compare(to.host(), Qt::CaseInsensitive) != 0)
        return false;
    if (to.scheme() == QLatin1String("https"))
        return true;
    return to.scheme() == QLatin1String("http") && from.scheme() == QLatin1String("http");
}

QUrl NetworkFailure::redirectTarget(const QNetworkReply& reply) {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Other 3xx statuses, such as 304 (not modified), do not send the client to a new address.
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        return {};
    const QUrl location = reply.attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    // The location may be relative: "/b" in the answer to a request for "/a" becomes "/b" on the
    // same host.
    return location.isEmpty() ? QUrl() : reply.url().resolved(location);
}

void NetworkFailure::log(const QString& what, const QUrl& url, const QString& reason, const QString& detail) {
    // Both values go in through one arg() call, so a percent sequence in the first is not taken
    // for a placeholder of the second.
    QString line =
        QStringLiteral("network: %1 at %2 failed").arg(what, url.toDisplayString(QUrl::RemoveUserInfo));
    if (!reason.isEmpty())
        line += QStringLiteral(": ") + reason;
    if (!detail.isEmpty())
        line += QStringLiteral(" (%1)").arg(detail);
    // The line is cleaned once it is whole, so control characters from any of its parts are
    // covered. It is passed as an argument, not as the format, because encoded URLs contain
    // percent signs.
    std::fprintf(stderr, "%s\n", oneLine(line).toLocal8Bit().constData());
}

} // namespace platform
