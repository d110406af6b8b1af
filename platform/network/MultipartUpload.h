#pragma once

#include "platform/network/IUpload.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

/// Sends one file to a web address as an HTTP POST of a multipart/form-data form: the text fields first,
/// then the file as the part "Filedata" (content type application/octet-stream) under a file name of the
/// caller's choice. Notifications, in order on success: opened(), progress() one or more times, completed(),
/// then answerReceived() with the response body if it is not empty. Any failure (the file cannot be read,
/// no connection, a dropped connection, an HTTP error status) sends ioError() instead and nothing more.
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

private:
    void onUploadProgress(qint64 sent, qint64 total);
    void onFinished();
    void markOpened();

    QNetworkAccessManager* _network;
    QPointer<QNetworkReply> _reply;
    int _stallMs = DEFAULT_STALL_MS;
    bool _started = false;
    bool _opened = false;
};

} // namespace platform
