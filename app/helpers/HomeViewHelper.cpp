#include "app/helpers/HomeViewHelper.h"

#include "app/QtRenderTimer.h"
#include "app/TackPianoRenderer.h"
#include "app/assets/images/icons/Icons.h"
#include "app/events/FileUploadedEvent.h"
#include "app/util/Alert.h"
#include "app/util/Environment.h"
#include "app/util/FileUpload.h"
#include "app/util/LiveSound.h"
#include "app/util/Settings.h"
#include "app/views/popups/PopupLayer.h"
#include "app/views/popups/ProgressDisplayPopup.h"
#include "app/views/popups/SaveRecordingPopup.h"

#include "platform/browser/Browser.h"
#include "platform/encoding/Mp3Encoder.h"
#include "platform/files/DocumentsDirectory.h"
#include "platform/network/ReachabilityCheck.h"

#include "app/util/RuntimeClock.h"
#include "app/views/TackPianoHomeView.h"
#include "app/vo/SoundVo.h"
#include <QFileInfo>

namespace app {

HomeViewHelper::HomeViewHelper(TackPianoHomeView* view, IMillisecondClock* clock, QObject* parent)
    : QObject(parent), _view(view), _clock(clock != nullptr ? clock : &RuntimeClock::instance()) {}

HomeViewHelper::~HomeViewHelper() {
    removeSaveDialog();
    removeProgress();
    if (_checkPopup)
        PopupLayer::instance().removePopup(_checkPopup);
}

void HomeViewHelper::setIsRecording(bool recording) {
    if (recording == _isRecording)
        return;
    _isRecording = recording;
    emit isRecordingChanged();
}

void HomeViewHelper::setRecordButtonImage(bool recording) {
    if (_view != nullptr)
        _view->setRecordButtonImage(recording ? Icons::stopIcon() : Icons::recordIcon());
}

void HomeViewHelper::recordButtonClickHandler() {
    doSharing = false;
    renderForPreview = true;
    setRecordButtonImage(false);
    if (_isRecording) {
        setIsRecording(false);
        // The next save renders this recording afresh.
        wav.clear();
        if (!sequence.empty())
            openSaveDialog();
        return;
    }
    sequence.clear();
    emit recordedNoteCountChanged();
    firstTime = -1;
    setIsRecording(true);
    setRecordButtonImage(true);
}

void HomeViewHelper::itemCallback(const SoundVo& entry, double volume) {
    if (!_isRecording)
        return;
    const double now = _clock->nowMs();
    if (firstTime == -1)
        firstTime = now;
    sequence.push_back({now - firstTime, entry.index(), volume});
    emit recordedNoteCountChanged();
}

// ---- Recording controller ----------------------------------------------------------------------------

SaveRecordingPopup* HomeViewHelper::saveView() const {
    return _saveView.data();
}
ProgressDisplayPopup* HomeViewHelper::popup() const {
    return _popup.data();
}

QString HomeViewHelper::documentsPath() const {
    if (!_documentsPath.isEmpty())
        return _documentsPath;
    if (!Settings::current().documentsDir.isEmpty())
        return Settings::current().documentsDir;
    return platform::DocumentsDirectory::defaultPath();
}

QUrl HomeViewHelper::serverUrl() const {
    return _serverUrl.isValid() ? _serverUrl : Settings::current().serverUrl;
}

QUrl HomeViewHelper::homePageUrl() const {
    QUrl url = serverUrl();
    url.setPath(QStringLiteral("/"));
    url.setQuery(QString());
    return url;
}

QUrl HomeViewHelper::sharePageUrl(const QString& storedName) const {
    QUrl url = serverUrl();
    url.setPath(SHARE_PATH);
    // Every character that could end or change the query ("&", "#", "+", space) is percent-encoded.
    url.setQuery(QStringLiteral("audio=") + QString::fromLatin1(QUrl::toPercentEncoding(storedName)),
                 QUrl::StrictMode);
    return url;
}

ProgressDisplayPopup* HomeViewHelper::showProgress(const QString& action, bool modal) {
    removeProgress();
    _popup = new ProgressDisplayPopup(this);
    _popup->setAction(action);
    PopupLayer::instance().addPopup(_popup, _view, modal);
    return _popup;
}

void HomeViewHelper::removeProgress() {
    if (!_popup)
        return;
    PopupLayer::instance().removePopup(_popup);
    _popup->deleteLater();
    _popup = nullptr;
}

bool HomeViewHelper::isSaving() const {
    return (_mp3Encoder && _mp3Encoder->isRunning()) ||
           (_renderer && _renderListener != 0 && !renderForPreview);
}

bool HomeViewHelper::checkName(const QString& name, const QString& format) {
    const QString problem = platform::DocumentsDirectory::checkFileName(name, format);
    if (problem.isEmpty())
        return true;
    Alert::show(_view, problem);
    return false;
}

void HomeViewHelper::openSaveDialog() {
    removeSaveDialog();
    platform::SoundOutput& output = _previewOutput ? *_previewOutput : LiveSound::instance().output();
    _saveView = new SaveRecordingPopup(output, {Environment::isTablet(), Environment::getOS()}, this);
    _saveViewListeners = {
        _saveView->addEventListener(SaveRecordingPopup::RENDER_REQUEST,
                                    [this](const Event&) {
                                        renderForPreview = true;
                                        render();
                                    }),
        _saveView->addEventListener(SaveRecordingPopup::CLOSE_SAVE_RECORDING_VIEW,
                                    [this](const Event&) { onCloseSaveRecordingView(); }),
        _saveView->addEventListener(
            SaveEvent::SAVE_FILE,
            [this](const Event& e) { onSaveRecording(static_cast<const SaveEvent&>(e)); }),
        _saveView->addEventListener(
            SaveEvent::SAVE_AND_SHARE,
            [this](const Event& e) { onSaveAndShareRecording(static_cast<const SaveEvent&>(e)); }),
    };
    PopupLayer::instance().addPopup(_saveView, _view, true);
    emit saveDialogRequested();
}

void HomeViewHelper::render() {
    if (sequence.empty())
        return;
    if (!_renderer) {
        auto timer = _renderTimerFactory ? _renderTimerFactory() : std::make_unique<QtRenderTimer>();
        _renderer = std::make_unique<TackPianoRenderer>(sounds, std::move(timer));
    }
    showProgress(RENDERING, true);
    if (_renderListener != 0)
        _renderer->removeProgressListener(_renderListener);
    _renderListener =
        _renderer->addProgressListener([this](double done, double total) { onRenderProgress(done, total); });
    try {
        _renderer->renderToWav(sequence);
    } catch (const std::exception& e) {
        // A recording the renderer cannot take (hours long): the dialog stays, nothing is written.
        _renderer->removeProgressListener(_renderListener);
        _renderListener = 0;
        removeProgress();
        doSharing = false;
        if (_saveView)
            _saveView->playButton()->setCurrentState(ToggleImageButton::UNSELECTED);
        Alert::show(_view, QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
}

void HomeViewHelper::onRenderProgress(double done, double total) {
    if (done != total) {
        if (_popup)
            _popup->setPct(ProgressDisplayPopup::percentOf(done, total));
        return;
    }
    const std::vector<std::uint8_t>* bytes = _renderer->getWaveFile();
    wav = bytes ? QByteArray(reinterpret_cast<const char*>(bytes->data()),
                             static_cast<qsizetype>(bytes->size()))
                : QByteArray();
    removeProgress();
    _renderer->removeProgressListener(_renderListener);
    _renderListener = 0;
    if (renderForPreview) {
        if (_saveView) {
            _saveView->setByteArray(wav);
            _saveView->previewSound();
        }
        return;
    }
    if (_fileFormat == QLatin1String("wav"))
        saveFile(wav);
    else
        encodeToMP3(wav);
}

void HomeViewHelper::onSaveRecording(const SaveEvent& event) {
    if (isSaving()) {
        Alert::show(_view, QStringLiteral("Please wait: the recording is still being saved."));
        return;
    }
    if (!checkName(event.fileName, event.fileFormat)) {
        doSharing = false;
        return;
    }
    if (_monitor && _saveEvent) {
        // A plain save while a save-and-share waits for its check: the newer request wins.
        _monitor.reset();
        _saveEvent.reset();
        if (_checkPopup)
            PopupLayer::instance().removePopup(_checkPopup);
    }
    _fileFormat = event.fileFormat;
    _fileName = event.fileName;
    if (wav.isEmpty()) {
        renderForPreview = false;
        render();
        return;
    }
    if (_fileFormat == QLatin1String("mp3"))
        encodeToMP3(wav);
    else
        saveFile(wav);
}

void HomeViewHelper::encodeToMP3(const QByteArray& bytes) {
    // The write that follows belongs to this request, whatever the user does meanwhile.
    _conversion = PendingWrite{_fileName, _fileFormat, doSharing, _saveView};
    _mp3Encoder = std::make_unique<platform::Mp3Encoder>(bytes);
    connect(_mp3Encoder.get(), &platform::Mp3Encoder::completed, this, &HomeViewHelper::onEncodeComplete);
    connect(_mp3Encoder.get(), &platform::Mp3Encoder::progress, this, &HomeViewHelper::onEncodeProgress);
    connect(_mp3Encoder.get(), &platform::Mp3Encoder::error, this, &HomeViewHelper::onEncodeError);
    showProgress(CONVERTING, false);
    _mp3Encoder->start();
}

void HomeViewHelper::onEncodeProgress(double done, double total) {
    if (done != total && _popup)
        _popup->setPct(ProgressDisplayPopup::percentOf(done, total));
}

void HomeViewHelper::onEncodeComplete() {
    removeProgress();
    const QByteArray mp3 = _mp3Encoder->result();
    // The encoder is dropped after this notification has returned.
    _mp3Encoder.release()->deleteLater();
    const PendingWrite write =
        _conversion.value_or(PendingWrite{_fileName, _fileFormat, doSharing, _saveView});
    _conversion.reset();
    writeFile(mp3, write);
}

void HomeViewHelper::onEncodeError(const QString& text) {
    // Nothing is written; the dialog stays open with the rendered recording, so the user can try again.
    removeProgress();
    _mp3Encoder.release()->deleteLater();
    if (_conversion && _conversion->dialog == _saveView)
        doSharing = false;
    _conversion.reset();
    Alert::show(_view, QStringLiteral("Error: ") + text);
}

void HomeViewHelper::saveFile(const QByteArray& bytes) {
    writeFile(bytes, PendingWrite{_fileName, _fileFormat, doSharing, _saveView});
}

void HomeViewHelper::writeFile(const QByteArray& bytes, const PendingWrite& write) {
    const bool dialogStillOpen = write.dialog && write.dialog == _saveView;
    const platform::DocumentsDirectory documents(documentsPath());
    _file = documents.filePath(write.name, write.format);
    _fileName = write.name;
    _fileFormat = write.format;
    const QString problem = documents.writeFile(write.name, write.format, bytes);
    if (!problem.isEmpty()) {
        // The recording is kept and the dialog stays open, so nothing is lost and the user can retry;
        // nothing is shared, so an older file of that name is never sent in its place.
        if (dialogStillOpen)
            doSharing = false;
        Alert::show(_view, QStringLiteral("Error: ") + problem);
        return;
    }
    if (dialogStillOpen) {
        wav.clear();
        closeSaveDialog();
    } else if (write.share) {
        // Its dialog was closed during the conversion: the save, and the share asked for, still happen.
        startUpload();
    }
}

void HomeViewHelper::removeSaveDialog() {
    if (_monitor && _saveEvent) {
        // A check that was waiting for this dialog's save-and-share has nothing left to continue.
        _monitor.reset();
        _saveEvent.reset();
        if (_checkPopup)
            PopupLayer::instance().removePopup(_checkPopup);
    }
    if (!_saveView)
        return;
    PopupLayer::instance().removePopup(_saveView);
    for (const auto id : _saveViewListeners)
        _saveView->removeEventListener(id);
    _saveViewListeners.clear();
    // Deleted later: the dialog may be dispatching the event that closes it.
    _saveView->deleteLater();
    _saveView = nullptr;
}

void HomeViewHelper::closeSaveDialog() {
    removeSaveDialog();
    if (doSharing && !_file.isEmpty())
        startUpload();
}

void HomeViewHelper::onCloseSaveRecordingView() {
    if (_mp3Encoder && _mp3Encoder->isRunning()) {
        // The save asked for goes on: the file is written (and shared, if asked) when the conversion ends.
        removeSaveDialog();
        return;
    }
    wav.clear();
    closeSaveDialog();
}

void HomeViewHelper::startCheck(std::function<void()> onReachable) {
    if (_checkPopup)
        PopupLayer::instance().removePopup(_checkPopup);
    _onReachable = std::move(onReachable);
    _monitor = std::make_unique<platform::ReachabilityCheck>(homePageUrl(), QSet<int>{200});
    connect(_monitor.get(), &platform::ReachabilityCheck::answered, this, &HomeViewHelper::networkChecked);
    _checkPopup = new ProgressDisplayPopup(_monitor.get());
    _checkPopup->setAction(CHECKING);
    PopupLayer::instance().addPopup(_checkPopup, _view, false);
    _monitor->start();
}

void HomeViewHelper::networkChecked() {
    // Each check ends at its first answer; it is dropped once this notification has returned.
    platform::ReachabilityCheck* check = _monitor.release();
    check->deleteLater();
    if (_checkPopup)
        PopupLayer::instance().removePopup(_checkPopup);
    auto onReachable = std::move(_onReachable);
    _onReachable = nullptr;
    if (!check->isReachable()) {
        _saveEvent.reset();
        Alert::show(_view, NO_CONNECTION);
        return;
    }
    onReachable();
}

void HomeViewHelper::onSaveAndShareRecording(const SaveEvent& event) {
    if (isSaving()) {
        Alert::show(_view, QStringLiteral("Please wait: the recording is still being saved."));
        return;
    }
    if (!checkName(event.fileName, event.fileFormat))
        return;
    _saveEvent = event;
    startCheck([this] {
        if (!_saveEvent || !_saveView)
            return;
        const SaveEvent request = *_saveEvent;
        _saveEvent.reset();
        doSharing = true;
        onSaveRecording(request);
    });
}

void HomeViewHelper::shareFile(const QString& name, const QString& format) {
    // The name check asks to type a name, which fits the save dialog but not a file in the library
    // (".mp3", or blanks before it).
    if (name.trimmed().isEmpty()) {
        Alert::show(_view, UNNAMED_RECORDING);
        return;
    }
    if (!checkName(name, format))
        return;
    _saveEvent.reset();
    _fileName = name;
    _fileFormat = format;
    startCheck([this, name, format] {
        _file = platform::DocumentsDirectory(documentsPath()).filePath(name, format);
        if (!QFileInfo::exists(_file)) {
            Alert::show(_view, QStringLiteral("Error: %1 was not found.").arg(QFileInfo(_file).fileName()));
            return;
        }
        _fileName = name;
        startUpload();
    });
}

void HomeViewHelper::startUpload() {
    // An upload still under way is kept to its end, with its share page; one that has ended is dropped.
    std::vector<std::unique_ptr<FileUpload>> running;
    for (auto& earlier : _earlierUploads) {
        if (earlier->hasEnded())
            earlier.release()->deleteLater();
        else
            running.push_back(std::move(earlier));
    }
    _earlierUploads = std::move(running);
    if (_upload) {
        if (_upload->hasEnded())
            _upload.release()->deleteLater();
        else
            _earlierUploads.push_back(std::move(_upload));
    }
    _upload = std::make_unique<FileUpload>(serverUrl());
    _upload->addEventListener(FileUploadedEvent::FILEUPLOADED, [this](const Event& e) { onFileUploaded(e); });
    _upload->init(new ProgressDisplayPopup, _view, _file, _fileName);
}

void HomeViewHelper::onFileUploaded(const Event& event) {
    const auto& uploaded = static_cast<const FileUploadedEvent&>(event);
    platform::Browser::openInNewWindow(sharePageUrl(uploaded.fileName));
}

} // namespace app
