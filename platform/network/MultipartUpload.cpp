/*
 * Posts a file as a multipart form and turns the network reply's signals into the upload's
 * notifications. start() stores its arguments and send() builds the form and posts it.
 * onFinished() then sorts the result: a redirect that may be followed goes back to send(), a
 * failure goes to fail(), and a 2xx status completes the upload. _reply is set just while a
 * request is under way, and both cancel() and onFinished() clear it before doing anything that
 * could call back into this object.
 */
#include "platform/network/MultipartUpload.h"

#include "platform/network/NetworkFailure.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace platform {

namespace {
// Quotes and line breaks would end the header parameter early; the name is the user's, so keep them out.
QString headerSafe(QString text) {
    for (QChar& c : text)
        if (c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\\'))
            c = QLatin1Char('_');
    return text;
}

// A null `fileName` gives a plain text field. With one, the file name a"b.mp3 comes out as
// filename="a_b.mp3", so the quotes around the parameter stay balanced.
QByteArray dispositionFor(const QString& field, const QString* fileName) {
    QByteArray value = "form-data; name=\"" + headerSafe(field).toUtf8() + '"';
    if (fileName)
        value += "; filename=\"" + headerSafe(*fileName).toUtf8() + '"';
    return value;
}
} // namespace

MultipartUpload::MultipartUpload(QNetworkAccessManager* network, QObject* parent)
    : IUpload(parent), _network(network ? network : new QNetworkAccessManager(this)) {}

MultipartUpload::~MultipartUpload() {
    cancel();
}

void MultipartUpload::start(const QUrl& url, const Fields& fields, const QString& filePath,
                            const QString& uploadFileName) {
    // _started is never reset, so a second call is ignored even after a failure or a cancel().
    if (_started)
        return;
    _started = true;
    // Kept because a followed redirect builds the whole form again, long after the caller's
    // arguments are gone.
    _fields = fields;
    _filePath = filePath;
    _uploadFileName = uploadFileName;
    send(url);
}

void MultipartUpload::send(const QUrl& url) {
    auto* file = new QFile(_filePath);
    if (!file->open(QIODevice::ReadOnly)) {
        const QString why =
            QStringLiteral("%1: %2").arg(QFileInfo(_filePath).fileName(), file->errorString());
        delete file;
        // Deferred so that ioError() comes from the event loop, after start() has returned. With
        // `this` as the context, the call is dropped if the upload is destroyed first.
        QTimer::singleShot(0, this, [this, why, url] { fail(why, url); });
        return;
    }

    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& [name, value] : _fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, dispositionFor(name, nullptr));
        part.setBody(value.toUtf8());
        form->append(part);
    }
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       dispositionFor(QString::fromLatin1(FILE_FIELD), &_uploadFileName));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
    filePart.setBodyDevice(file);
    // The body device is read while the transfer runs, so the file must live as long as the form.
    // The form in turn is given to the reply below, and deleting the reply then frees all three.
    file->setParent(form);
    form->append(filePart);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A server that takes the file and never answers would leave the upload open for ever.
    request.setTransferTimeout(_stallMs);
    // Qt would follow a 301 to another host, and as a GET without the form: redirects are judged here.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Certificate errors from the request before a redirect must not explain a failure of this
    // one.
    _sslErrors.clear();
    _reply = _network->post(request, form);
    form->setParent(_reply);
    connect(_reply, &QNetworkReply::socketStartedConnecting, this, &MultipartUpload::markOpened);
    connect(_reply, &QNetworkReply::uploadProgress, this, &MultipartUpload::onUploadProgress);
    // The errors are only noted, not ignored, so the handshake still fails; onFinished() turns the
    // list into a reason.
    connect(_reply, &QNetworkReply::sslErrors, this,
            [this](const QList<QSslError>& errors) { _sslErrors = errors; });
    connect(_reply, &QNetworkReply::finished, this, &MultipartUpload::onFinished);
}

// Set _failureReason before calling this: it goes into the log line, and a slot on ioError() may
// ask for it.
void MultipartUpload::fail(const QString& why, const QUrl& url) {
    NetworkFailure::log(QStringLiteral("the upload"), url, _failureReason, why);
    emit ioError(why);
}

bool MultipartUpload::cancel() {
    if (!_reply)
        return false;
    // The order matters: abort() emits finished() at once, and without the disconnect and the
    // cleared _reply that would be reported as a failure.
    QNetworkReply* reply = _reply;
    _reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    return true;
}

// Reached from the connection start, from progress and from success, because a request on a reused
// connection may not report connecting. The flag keeps opened() to one emission, also across
// redirects.
void MultipartUpload::markOpened() {
    if (_opened)
        return;
    _opened = true;
    emit opened();
}

void MultipartUpload::onUploadProgress(qint64 sent, qint64 total) {
    markOpened();
    emit progress(sent, total);
}

void MultipartUpload::onFinished() {
    QNetworkReply* reply = _reply;
    if (!reply || sender() != reply)
        return;
    _reply = nullptr;
    reply->deleteLater();
    // Stays 0 when no HTTP response arrived, for example when the connection was refused.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Checked before the errors because, with the manual policy, a redirect can finish without an
    // error.
    if (const QUrl target = NetworkFailure::redirectTarget(*reply); target.isValid()) {
        if (_redirects < NetworkFailure::MAX_REDIRECTS &&
            NetworkFailure::followsRedirect(reply->url(), target)) {
            ++_redirects;
            send(target);
            return;
        }
        // With redirects still to spare, the target itself was turned down; otherwise the limit
        // was reached.
        _failureReason = _redirects < NetworkFailure::MAX_REDIRECTS ? NetworkFailure::redirectReason(target)
                                                                    : NetworkFailure::TOO_MANY_REDIRECTS;
        fail(QStringLiteral("HTTP %1: redirected to %2")
                 .arg(status)
                 .arg(target.toDisplayString(QUrl::RemoveUserInfo)),
             reply->url());
        return;
    }
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        // cancel() disconnects before it aborts, so a cancelled operation seen here is the
        // transfer timeout. The default of 30000 ms reads as "30 s".
        QString why = reply->error() == QNetworkReply::OperationCanceledError
                          ? QStringLiteral("nothing came from the server for %1 s").arg(_stallMs / 1000.0)
                          : reply->errorString();
        if (status != 0) {
            why = QStringLiteral("HTTP %1: %2").arg(status).arg(why);
            // The sharing server says why it refused a file in a sentence: its owner may show that.
            if (status >= 400)
                emit refused(status, QString::fromUtf8(reply->readAll()).trimmed());
        }
        // The collected errors give the most exact sentence; a failed handshake without them gets
        // the general one. Other errors leave the reason empty, and the details are then in the
        // ioError() text alone.
        if (!_sslErrors.isEmpty())
            _failureReason = NetworkFailure::certificateReason(_sslErrors, reply->url());
        else if (reply->error() == QNetworkReply::SslHandshakeFailedError)
            _failureReason = NetworkFailure::reason(*reply, {});
        fail(why, reply->url());
        return;
    }
    markOpened();
    emit completed();
    // The body can still be read here, since deleteLater() waits for control to return to the
    // event loop.
    const QString answer = QString::fromUtf8(reply->readAll());
    if (!answer.isEmpty())
        emit answerReceived(answer);
}

} // namespace platform
