#pragma once

#include "app/events/EventDispatcher.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace platform {
class IUpload;
}

namespace app {

class ProgressDisplayPopup;

/// Sends one saved recording to the sharing server and reports the name the server stored it under, in a
/// FileUploadedEvent. Shows its progress popup while the file goes out, and the popup's cancel button stops
/// it ("Upload cancelled"); failures end in one alert. One instance serves one upload; finished() tells its
/// owner when nothing more will come from it.
class FileUpload : public EventDispatcher {
    Q_OBJECT
public:
    static inline const QString UPLOAD_PATH = QStringLiteral("/dorovizeZirud/tackupload.cfm");
    static inline const QString CONNECTIVITY_MESSAGE =
        QStringLiteral("There was a connectivity problem. Please check settings.");

    static inline const QString UPLOAD_CANCELLED = QStringLiteral("Upload cancelled");

    /// Uploads to the server at `serverUrl` (scheme, host and port) through `transfer` (taken over).
    FileUpload(QUrl serverUrl, std::unique_ptr<platform::IUpload> transfer, QObject* parent = nullptr);
    ~FileUpload() override;

    /// Opens `progressDisplay` (taken over) over `view` and starts sending the file at `filePath`, with
    /// `fileName` (the user's name, without extension) as its title. Called once; later calls do nothing.
    void init(ProgressDisplayPopup* progressDisplay, QObject* view, const QString& filePath,
              const QString& fileName);
    /// Stops the transfer, sets the popup's action to "Upload cancelled" and removes it.
    void cancelUpload();

    /// The upload page on the server.
    QUrl uploadUrl() const;
    /// The stored name in a server's answer, or nothing when the answer is not a success: "OK" first and a
    /// name after it ("OK" alone stores nothing that a share page could show).
    static std::optional<QString> storedNameFrom(const QString& answer);

    /// The transfer is over (complete, failed or cancelled): nothing more comes from it.
    bool hasEnded() const { return _ended; }
    ProgressDisplayPopup* progressDisplay() const { return _progressDisplay; }
    const QString& filePath() const { return _filePath; }
    const QString& fileName() const { return _fileName; }

signals:
    /// The upload is over (reported, failed or cancelled), after its event or alert: nothing more comes.
    void finished();

private:
    void onOpened();
    void onProgress(qint64 sent, qint64 total);
    void onCompleted();
    void onAnswer(const QString& text);
    void onIoError(const QString& text);
    void removePopup();
    void end();

    QUrl _serverUrl;
    std::unique_ptr<platform::IUpload> _transfer;
    QPointer<ProgressDisplayPopup> _progressDisplay;
    QPointer<QObject> _view;
    QString _filePath;
    QString _fileName;
    bool _started = false;
    bool _ended = false;
    bool _finishSent = false;
};

} // namespace app
