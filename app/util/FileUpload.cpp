#include "app/util/FileUpload.h"

#include "app/events/FileUploadedEvent.h"
#include "app/util/Alert.h"
#include "app/views/popups/PopupLayer.h"
#include "app/views/popups/ProgressDisplayPopup.h"

#include "platform/network/MultipartUpload.h"

#include <QFileInfo>

namespace app {

FileUpload::FileUpload(QUrl serverUrl, QNetworkAccessManager* network, QObject* parent)
    : EventDispatcher(parent), _serverUrl(std::move(serverUrl)),
      _transfer(new platform::MultipartUpload(network, this)) {
    connect(_transfer, &platform::MultipartUpload::opened, this, &FileUpload::onOpened);
    connect(_transfer, &platform::MultipartUpload::progress, this, &FileUpload::onProgress);
    connect(_transfer, &platform::MultipartUpload::completed, this, &FileUpload::onCompleted);
    connect(_transfer, &platform::MultipartUpload::answerReceived, this, &FileUpload::onAnswer);
    connect(_transfer, &platform::MultipartUpload::ioError, this, &FileUpload::onIoError);
}

FileUpload::~FileUpload() {
    removePopup();
}

QUrl FileUpload::uploadUrl() const {
    QUrl url = _serverUrl;
    url.setPath(UPLOAD_PATH);
    url.setQuery(QString());
    return url;
}

void FileUpload::init(ProgressDisplayPopup* progressDisplay, QObject* view, const QString& filePath,
                      const QString& fileName) {
    if (_started)
        return;
    _started = true;
    _progressDisplay = progressDisplay;
    if (progressDisplay) {
        progressDisplay->setParent(this);
        PopupLayer::instance().addPopup(progressDisplay, view, false);
    }
    _view = view;
    _filePath = filePath;
    _fileName = fileName;
    _transfer->start(uploadUrl(), {{QStringLiteral("title"), fileName}}, filePath,
                     QFileInfo(filePath).fileName());
}

void FileUpload::removePopup() {
    if (_progressDisplay)
        PopupLayer::instance().removePopup(_progressDisplay);
}

void FileUpload::cancelUpload() {
    _transfer->cancel();
    _ended = true;
    if (_progressDisplay)
        _progressDisplay->setAction(QStringLiteral("Upload cancelled"));
    removePopup();
}

void FileUpload::onOpened() {
    if (_progressDisplay)
        _progressDisplay->setAction(QStringLiteral("Uploading"));
}

void FileUpload::onProgress(qint64 sent, qint64 total) {
    if (!_progressDisplay)
        return;
    _progressDisplay->setAction(QStringLiteral("Uploading"));
    _progressDisplay->setProgress(static_cast<double>(sent), static_cast<double>(total));
}

void FileUpload::onCompleted() {
    // The answer, if any, follows at once from the same finished transfer.
    _ended = true;
    if (_progressDisplay) {
        _progressDisplay->setAction(QStringLiteral("Upload complete"));
        _progressDisplay->setProgress(0, 100);
    }
    removePopup();
}

std::optional<QString> FileUpload::storedNameFrom(const QString& answer) {
    if (answer.size() < 2 || !answer.startsWith(QLatin1String("OK")))
        return std::nullopt;
    return answer.mid(2).trimmed();
}

void FileUpload::onAnswer(const QString& text) {
    const auto stored = storedNameFrom(text);
    if (!stored) {
        Alert::show(_view, QStringLiteral("Error"));
        return;
    }
    FileUploadedEvent event;
    event.fileName = *stored;
    dispatchEvent(event);
}

void FileUpload::onIoError(const QString&) {
    Alert::show(_view, CONNECTIVITY_MESSAGE);
    cancelUpload();
}

} // namespace app
