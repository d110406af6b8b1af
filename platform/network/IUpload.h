#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

namespace platform {

/// Sends one file to a web address as a multipart form. Notifications, in order on success: opened(),
/// progress() one or more times, completed(), then answerReceived() with the response body if it is not
/// empty. Any failure sends ioError() instead and nothing more. MultipartUpload is the real one.
class IUpload : public QObject {
    Q_OBJECT
public:
    using Fields = QList<QPair<QString, QString>>;

    using QObject::QObject;

    /// Starts sending the file at `filePath` under the part file name `uploadFileName`, with the text
    /// `fields` first. Called once; every notification arrives from the event loop.
    virtual void start(const QUrl& url, const Fields& fields, const QString& filePath,
                       const QString& uploadFileName) = 0;
    /// Stops the transfer; no notification follows. Returns false when nothing was under way.
    virtual bool cancel() = 0;
    virtual bool isRunning() const = 0;
    /// Why the upload failed, as one sentence a person can act on, where the cause is the connection's
    /// security or a redirect ("The sharing server's certificate is not trusted on this device."); set
    /// before ioError(), empty otherwise.
    virtual QString failureReason() const { return {}; }

signals:
    void opened();
    void progress(qint64 bytesSent, qint64 bytesTotal);
    void completed();
    void answerReceived(const QString& text);
    void ioError(const QString& text);
    /// The server answered with a refusal (`status` 400 or more) and `body`, its reason; ioError follows.
    void refused(int status, const QString& body);
};

} // namespace platform
