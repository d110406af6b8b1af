#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace platform {

/// Converts one whole RIFF/WAVE file into an MP3 file, asynchronously: after start() it reports progress in
/// percent (done, 100), then completed() once, after which result() holds the MP3; or error() with a text,
/// after which nothing more comes. No signal is sent from inside start(). Mp3Encoder is the real one.
class IMp3Encoder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Begins the conversion; a second call does nothing.
    virtual void start() = 0;
    /// Stops a running conversion; no further signal is sent.
    virtual void cancel() = 0;
    virtual bool isRunning() const = 0;
    /// The complete MP3 file once completed() has been sent; empty before.
    virtual const QByteArray& result() const = 0;

signals:
    /// done: percent complete (0 to 100); total: always 100.
    void progress(double done, double total);
    void completed();
    void error(const QString& text);
};

} // namespace platform
