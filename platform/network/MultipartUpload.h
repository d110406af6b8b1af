#pragma once

#include "platform/network/IUpload.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

/// Sends one file to a web address as an HTTP POST of a multipart/form-data form: the text fields first,
/// then the file as the part "Filedata" (content type application/octet-stream) under a file name of the
/// caller's choice. Notifications, in order on success: opened(), progress() one or more times, completed(),
/// then answerReceived() with the response body if it is not empty. Any failure (the file cannot be read,
/// no connection, a dropped connection, an HTTP error status) sends ioError() instead and nothing more, and
/// is written to stderr. A redirect on the same host (plain HTTP to HTTPS included, never back) is followed
/// by sending the form again to its target; a redirect elsewhere is a failure, as is an untrusted, expired
/// or wrong-host certificate, and failureReason() then says which.
class MultipartUpload : public IUpload {
    Q_OBJECT
public:
    static constexpr const char* FILE_FIELD = "Filedata";
    static constexpr int DEFAULT_STALL_MS = 30000;

    /// `network` is borrowed; without one the upload makes its own.
    explicit MultipartUpload(QNetworkAccessManager* network = nullptr, QObject* parent = nullptr);
    ~MultipartUpload() override;

    /// Starts the upload of the file at `filePath`; the part's file name is `uploadFileName`. Can be called
    /// once; every notification, a failure to open the file included, arrives from the event loop.
    void start(const QUrl& url, const Fields& fields, const QString& filePath,
               const QString& uploadFileName) override;
    /// Stops the transfer; no notification follows. Returns false when nothing was under way.
    bool cancel() override;
    /// How long the transfer may go without a byte sent or received before it fails (ioError); applies
    /// from start(). DEFAULT_STALL_MS unless set.
    void setStallTimeout(int ms) { _stallMs = ms; }

    bool isRunning() const override { return !_reply.isNull(); }
    QString failureReason() const override { return _failureReason; }

private:
    void send(const QUrl& url);
    void fail(const QString& why, const QUrl& url);
    void onUploadProgress(qint64 sent, qint64 total);
    void onFinished();
    void markOpened();

    QNetworkAccessManager* _network;
    QPointer<QNetworkReply> _reply;
    int _stallMs = DEFAULT_STALL_MS;
    bool _started = false;
    bool _opened = false;
    Fields _fields;
    QString _filePath;
    QString _uploadFileName;
    int _redirects = 0;
    QList<QSslError> _sslErrors;
    QString _failureReason;
};

} // namespace platform
