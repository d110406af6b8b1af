/*
 * Takes one transfer from init() to a single finished(), turning its signals into popup text,
 * alerts and the stored-name event. init() shows the popup and starts sending; completion, a
 * cancel or an I/O error then leads to end(), which sets _ended and queues finished(). The
 * server's answer has its own slot and does not look at _ended, since it may come after
 * completion.
 */
#include "app/util/FileUpload.h"

#include "app/events/FileUploadedEvent.h"
#include "app/util/Alert.h"
#include "app/views/popups/PopupLayer.h"
#include "app/views/popups/ProgressDisplayPopup.h"
#include "platform/network/IUpload.h"

#include <QFileInfo>
#include <QMetaObject>

#include <stdexcept>

namespace app {

FileUpload::FileUpload(QUrl serverUrl, std::unique_ptr<platform::IUpload> transfer, QObject* parent)
    : EventDispatcher(parent), _serverUrl(std::move(serverUrl)), _transfer(std::move(transfer)) {
    if (!_transfer)
        throw std::invalid_argument("FileUpload needs a transfer");
    connect(_transfer.get(), &platform::IUpload::opened, this, &FileUpload::onOpened);
    connect(_transfer.get(), &platform::IUpload::progress, this, &FileUpload::onProgress);
    connect(_transfer.get(), &platform::IUpload::completed, this, &FileUpload::onCompleted);
    connect(_transfer.get(), &platform::IUpload::answerReceived, this, &FileUpload::onAnswer);
    connect(_transfer.get(), &platform::IUpload::ioError, this, &FileUpload::onIoError);
}

FileUpload::~FileUpload() {
    // The transfer is a member and outlives this body, so it is unhooked first: a signal during
    // its own destruction must not reach a slot of a half-destroyed object.
    _transfer->disconnect(this);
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
        progressDisplay->setCancellable(true);
        progressDisplay->addEventListener(ProgressDisplayPopup::CANCEL,
                                          [this](const Event&) { cancelUpload(); });
        PopupLayer::instance().addPopup(progressDisplay, view, false);
    }
    _view = view;
    _filePath = filePath;
    _fileName = fileName;
    // The title field carries the user's name for the recording, while the file part carries the
    // name on disk: "/a/rec1.mp3" is sent as "rec1.mp3".
    _transfer->start(uploadUrl(), {{QStringLiteral("title"), fileName}}, filePath,
                     QFileInfo(filePath).fileName());
}

void FileUpload::removePopup() {
    if (_progressDisplay)
        PopupLayer::instance().removePopup(_progressDisplay);
}

void FileUpload::end() {
    _ended = true;
    // More than one ending can arrive, such as a completion after a cancel; the flag keeps
    // finished() to one emission.
    if (_finishSent)
        return;
    _finishSent = true;
    // Queued: an answer still follows the transfer's completion within the same notification.
    QMetaObject::invokeMethod(this, &FileUpload::finished, Qt::QueuedConnection);
}

void FileUpload::cancelUpload() {
    if (_ended)
        return;
    _transfer->cancel();
    // The popup is held by a QPointer that turns null if it is deleted elsewhere, hence the check
    // before each use.
    if (_progressDisplay)
        _progressDisplay->setAction(UPLOAD_CANCELLED);
    removePopup();
    end();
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
    if (_progressDisplay) {
        _progressDisplay->setAction(QStringLiteral("Upload complete"));
        _progressDisplay->setProgress(0, 100);
    }
    removePopup();
    end();
}

std::optional<QString> FileUpload::storedNameFrom(const QString& answer) {
    if (answer.size() < 2 || !answer.startsWith(QLatin1String("OK")))
        return std::nullopt;
    // "OK rec1" followed by a line break gives "rec1"; "OK" followed by blanks alone gives
    // nothing.
    const QString name = answer.mid(2).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return name;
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
    // An error after completion or a cancel raises no alert.
    if (_ended)
        return;
    // The alert comes before cancelUpload(), because that call ends the upload and queues
    // finished(), which promises that nothing follows.
    Alert::show(_view, CONNECTIVITY_MESSAGE);
    cancelUpload();
}

} // namespace app
