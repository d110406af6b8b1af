#include "app/helpers/HomeViewHelper.h"

#include "app/IRenderTimer.h"
#include "app/TackPianoRenderer.h"
#include "app/assets/images/icons/Icons.h"
#include "app/events/FileUploadedEvent.h"
#include "app/util/Alert.h"
#include "app/util/Environment.h"
#include "app/util/FileUpload.h"
#include "app/views/TackPianoHomeView.h"
#include "app/views/popups/PopupLayer.h"
#include "app/views/popups/ProgressDisplayPopup.h"
#include "app/views/popups/SaveRecordingPopup.h"
#include "app/vo/SoundVo.h"
#include "platform/browser/IBrowser.h"
#include "platform/clock/IMillisecondClock.h"
#include "platform/encoding/IMp3Encoder.h"
#include "platform/files/DocumentsDirectory.h"
#include "platform/files/IDocumentsFolder.h"
#include "platform/network/IReachabilityCheck.h"
#include "platform/network/IUpload.h"

#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace app {

namespace {
// Lets go of an adapter that may be sending the notification being handled: it is silenced at once and
// deleted once that notification has returned.
template <typename Adapter> void dropLater(std::unique_ptr<Adapter>& adapter, QObject* listener) {
    if (!adapter)
        return;
    adapter->disconnect(listener);
    adapter.release()->deleteLater();
}
} // namespace

HomeViewHelper::HomeViewHelper(TackPianoHomeView* view, Services services, QObject* parent)
    : QObject(parent), _view(view), _services(std::move(services)) {
    if (_services.clock == nullptr || _services.documents == nullptr || _services.browser == nullptr ||
        _services.soundOutput == nullptr || !_services.makeMp3Encoder || !_services.makeReachabilityCheck ||
        !_services.makeUpload || !_services.makeRenderTimer)
        throw std::invalid_argument("HomeViewHelper needs every service but the live sound");
}

HomeViewHelper::~HomeViewHelper() {
    removeSaveDialog();
    for (const auto& job : _jobs) {
        if (job->popup)
            PopupLayer::instance().removePopup(job->popup);
        if (job->renderListener != 0 && _renderer)
            _renderer->removeProgressListener(job->renderListener);
    }
    _jobs.clear();
}

// ---- Recorder ------------------------------------------------------------------------------------------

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
    const double now = _services.clock->nowMs();
    if (firstTime == -1)
        firstTime = now;
    sequence.push_back({now - firstTime, entry.index(), volume});
    emit recordedNoteCountChanged();
}

// ---- Addresses and state -------------------------------------------------------------------------------

SaveRecordingPopup* HomeViewHelper::saveView() const {
    return _saveView.data();
}

QString HomeViewHelper::documentsPath() const {
    return _services.documents->path();
}

QUrl HomeViewHelper::homePageUrl() const {
    QUrl url = _services.serverUrl;
    url.setPath(QStringLiteral("/"));
    url.setQuery(QString());
    return url;
}

QUrl HomeViewHelper::sharePageUrl(const QString& storedName) const {
    QUrl url = _services.serverUrl;
    url.setPath(SHARE_PATH);
    // Every character that could end or change the query ("&", "#", "+", space) is percent-encoded.
    url.setQuery(QStringLiteral("audio=") + QString::fromLatin1(QUrl::toPercentEncoding(storedName)),
                 QUrl::StrictMode);
    return url;
}

std::vector<const HomeViewHelper::Job*> HomeViewHelper::jobs() const {
    std::vector<const Job*> list;
    for (const auto& job : _jobs)
        list.push_back(job.get());
    return list;
}

const HomeViewHelper::Job* HomeViewHelper::dialogJob() const {
    for (const auto& job : _jobs)
        if (job->dialog && job->dialog == _saveView)
            return job.get();
    return nullptr;
}

const HomeViewHelper::Job* HomeViewHelper::shareJob() const {
    for (const auto& job : _jobs)
        if (job->share)
            return job.get();
    return nullptr;
}

ProgressDisplayPopup* HomeViewHelper::popup() const {
    const Job* job = dialogJob();
    return job != nullptr ? job->popup.data() : nullptr;
}

HomeViewHelper::Job* HomeViewHelper::find(const Job* job) {
    for (const auto& owned : _jobs)
        if (owned.get() == job)
            return owned.get();
    return nullptr;
}

// ---- The save dialog -----------------------------------------------------------------------------------

void HomeViewHelper::openSaveDialog() {
    removeSaveDialog();
    _saveView =
        new SaveRecordingPopup(*_services.soundOutput, {Environment::isTablet(), Environment::getOS()}, this);
    _saveViewListeners = {
        _saveView->addEventListener(SaveRecordingPopup::RENDER_REQUEST,
                                    [this](const Event&) { onRenderRequest(); }),
        _saveView->addEventListener(SaveRecordingPopup::CLOSE_SAVE_RECORDING_VIEW,
                                    [this](const Event&) { onCloseSaveRecordingView(); }),
        _saveView->addEventListener(
            SaveEvent::SAVE_FILE,
            [this](const Event& e) { onSaveRequest(static_cast<const SaveEvent&>(e), false); }),
        _saveView->addEventListener(
            SaveEvent::SAVE_AND_SHARE,
            [this](const Event& e) { onSaveRequest(static_cast<const SaveEvent&>(e), true); }),
    };
    PopupLayer::instance().addPopup(_saveView, _view, true);
    emit saveDialogRequested();
}

void HomeViewHelper::removeSaveDialog() {
    if (!_saveView)
        return;
    // A check or a preview has nothing left to go on with; a save under way finishes (and shares, if asked)
    // without its dialog.
    std::vector<Job*> ending;
    for (const auto& job : _jobs) {
        if (job->dialog != _saveView)
            continue;
        // A render would go on into the next recording's render, which takes the one renderer.
        if (job->stage == Stage::Checking || job->stage == Stage::Rendering || job->kind == JobKind::Listen)
            ending.push_back(job.get());
        else
            job->dialog = nullptr;
    }
    for (Job* job : ending)
        moveTo(*job, Stage::Done);
    PopupLayer::instance().removePopup(_saveView);
    for (const auto id : _saveViewListeners)
        _saveView->removeEventListener(id);
    _saveViewListeners.clear();
    // Deleted later: the dialog may be dispatching the event that closes it.
    _saveView->deleteLater();
    _saveView = nullptr;
}

void HomeViewHelper::onCloseSaveRecordingView() {
    // No dialog can use the rendered bytes any more; a conversion under way holds its own.
    wav.clear();
    removeSaveDialog();
}

void HomeViewHelper::onRenderRequest() {
    SaveRecordingPopup* dialog = _saveView;
    if (dialog == nullptr || sequence.empty())
        return;
    if (!wav.isEmpty()) {
        // The bytes of this recording are here (a conversion may be reading them): play them at once.
        dialog->setByteArray(wav);
        dialog->previewSound();
        return;
    }
    if (dialogJob() != nullptr) {
        // A check or a render for this dialog is under way; the preview can be asked for when it has ended.
        dialog->playButton()->setCurrentState(ToggleImageButton::UNSELECTED);
        return;
    }
    moveTo(startJob(JobKind::Listen, {}, {}, dialog), Stage::Rendering);
}

void HomeViewHelper::onSaveRequest(const SaveEvent& event, bool share) {
    if (Job* running = find(dialogJob())) {
        if (running->stage != Stage::Checking) {
            Alert::show(_view, STILL_SAVING);
            return;
        }
        // A newer request while the connection is being checked replaces the one that waits for it.
        moveTo(*running, Stage::Done);
    }
    if (share && shareJob() != nullptr) {
        Alert::show(_view, STILL_SHARING);
        return;
    }
    if (const QString problem = platform::DocumentsDirectory::checkFileName(event.fileName, event.fileFormat);
        !problem.isEmpty()) {
        Alert::show(_view, problem);
        return;
    }
    Job& job = startJob(share ? JobKind::SaveAndShare : JobKind::Save, event.fileName, event.fileFormat,
                        _saveView.data());
    moveTo(job, share ? Stage::Checking : saveStage(job));
}

void HomeViewHelper::shareFile(const QString& name, const QString& format) {
    // Any file the library lists can be shared: its name is not one the user is typing now, and the
    // server takes the title as text.
    if (shareJob() != nullptr) {
        Alert::show(_view, STILL_SHARING);
        return;
    }
    if (!_services.documents->exists(name, format)) {
        Alert::show(_view, QStringLiteral("Error: %1 was not found.")
                               .arg(QFileInfo(_services.documents->filePath(name, format)).fileName()));
        return;
    }
    Job& job = startJob(JobKind::LibraryShare, name, format, nullptr);
    job.file = _services.documents->filePath(name, format);
    moveTo(job, Stage::Checking);
}

// ---- Jobs ----------------------------------------------------------------------------------------------

HomeViewHelper::Job& HomeViewHelper::startJob(JobKind kind, const QString& name, const QString& format,
                                              SaveRecordingPopup* dialog) {
    auto job = std::make_unique<Job>();
    job->kind = kind;
    job->name = name;
    job->format = format;
    job->share = kind == JobKind::SaveAndShare || kind == JobKind::LibraryShare;
    job->dialog = dialog;
    _jobs.push_back(std::move(job));
    return *_jobs.back();
}

HomeViewHelper::Stage HomeViewHelper::saveStage(const Job& job) const {
    if (wav.isEmpty())
        return Stage::Rendering;
    return job.format == QLatin1String("wav") ? Stage::Writing : Stage::Converting;
}

HomeViewHelper::Stage HomeViewHelper::nextStage(const Job& job) const {
    switch (job.stage) {
    case Stage::Checking:
        return job.kind == JobKind::LibraryShare ? Stage::Uploading : saveStage(job);
    case Stage::Rendering:
        if (job.kind == JobKind::Listen)
            return Stage::Done;
        return job.format == QLatin1String("wav") ? Stage::Writing : Stage::Converting;
    case Stage::Converting:
        return Stage::Writing;
    case Stage::Writing:
        return job.share ? Stage::Uploading : Stage::Done;
    case Stage::Uploading:
    case Stage::Done:
        break;
    }
    return Stage::Done;
}

void HomeViewHelper::moveTo(Job& job, Stage stage) {
    if (job.popup) {
        PopupLayer::instance().removePopup(job.popup);
        job.popup->deleteLater();
        job.popup = nullptr;
    }
    job.stage = stage;
    emit jobMoved(job.kind, stage);
    switch (stage) {
    case Stage::Checking:
        enterChecking(job);
        return;
    case Stage::Rendering:
        enterRendering(job);
        return;
    case Stage::Converting:
        enterConverting(job);
        return;
    case Stage::Writing:
        enterWriting(job);
        return;
    case Stage::Uploading:
        enterUploading(job);
        return;
    case Stage::Done:
        break;
    }
    // Done: the job lets go of everything it holds. Its adapters may be the senders of the notification
    // that ended it, so they go once that has returned.
    if (job.renderListener != 0 && _renderer)
        _renderer->removeProgressListener(job.renderListener);
    if (job.check)
        job.check->cancel();
    if (job.encoder)
        job.encoder->cancel();
    dropLater(job.check, this);
    dropLater(job.encoder, this);
    dropLater(job.upload, this);
    _jobs.erase(
        std::remove_if(_jobs.begin(), _jobs.end(), [&](const auto& owned) { return owned.get() == &job; }),
        _jobs.end());
}

void HomeViewHelper::fail(Job& job, const QString& message) {
    Alert::show(_view, message);
    moveTo(job, Stage::Done);
}

ProgressDisplayPopup* HomeViewHelper::showProgress(Job& job, const QString& action, bool modal) {
    job.popup = new ProgressDisplayPopup(this);
    job.popup->setAction(action);
    PopupLayer::instance().addPopup(job.popup, _view, modal);
    return job.popup;
}

void HomeViewHelper::enterChecking(Job& job) {
    job.check = _services.makeReachabilityCheck(homePageUrl(), QSet<int>{200});
    connect(job.check.get(), &platform::IReachabilityCheck::answered, this, [this, j = &job] {
        if (j->check->isReachable())
            moveTo(*j, nextStage(*j));
        else
            fail(*j, NO_CONNECTION);
    });
    job.check->start();
}

void HomeViewHelper::enterRendering(Job& job) {
    if (!_renderer)
        _renderer = std::make_unique<TackPianoRenderer>(sounds, _services.makeRenderTimer());
    showProgress(job, RENDERING, true);
    job.renderListener = _renderer->addProgressListener(
        [this, j = &job](double done, double total) { onRenderProgress(*j, done, total); });
    try {
        // The bytes are made straight into the QByteArray that the dialog, the encoder and the file take.
        _renderSink.restart(TackGraph::waveFileSizeOf(sequence));
        _renderer->tackGraph.setWaveSink(&_renderSink);
        _renderer->renderToWav(sequence);
    } catch (const std::exception& e) {
        // A recording the renderer cannot take (hours long): the dialog stays, nothing is written.
        if (job.dialog)
            job.dialog->playButton()->setCurrentState(ToggleImageButton::UNSELECTED);
        fail(job, QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
}

void HomeViewHelper::onRenderProgress(Job& job, double done, double total) {
    if (done != total) {
        if (job.popup)
            job.popup->setPct(ProgressDisplayPopup::percentOf(done, total));
        return;
    }
    // The renderer made its bytes in place: handed over, not copied, and no second copy stays behind.
    wav = _renderSink.take();
    _renderer->removeProgressListener(job.renderListener);
    job.renderListener = 0;
    if (job.kind == JobKind::Listen) {
        if (job.dialog) {
            job.dialog->setByteArray(wav);
            job.dialog->previewSound();
        }
        moveTo(job, Stage::Done);
        return;
    }
    job.bytes = wav;
    moveTo(job, nextStage(job));
}

void HomeViewHelper::enterConverting(Job& job) {
    if (job.bytes.isEmpty())
        job.bytes = wav;
    job.encoder = _services.makeMp3Encoder(job.bytes);
    job.bytes.clear(); // the encoder holds them while it reads
    connect(job.encoder.get(), &platform::IMp3Encoder::progress, this, [j = &job](double done, double total) {
        if (done != total && j->popup)
            j->popup->setPct(ProgressDisplayPopup::percentOf(done, total));
    });
    connect(job.encoder.get(), &platform::IMp3Encoder::completed, this, [this, j = &job] {
        // The wave bytes stay with the dialog until the file is written: a failed write keeps the recording.
        j->bytes = j->encoder->result();
        moveTo(*j, Stage::Writing);
    });
    connect(job.encoder.get(), &platform::IMp3Encoder::error, this, [this, j = &job](const QString& text) {
        // Nothing is written; the dialog stays open with the rendered recording, so the user can try again.
        fail(*j, QStringLiteral("Error: ") + text);
    });
    showProgress(job, CONVERTING, false);
    job.encoder->start();
}

void HomeViewHelper::enterWriting(Job& job) {
    if (job.bytes.isEmpty())
        job.bytes = wav;
    job.file = _services.documents->filePath(job.name, job.format);
    _file = job.file;
    const QString problem = _services.documents->writeFile(job.name, job.format, job.bytes);
    job.bytes.clear();
    if (!problem.isEmpty()) {
        // The recording is kept and the dialog stays open, so nothing is lost and the user can retry;
        // nothing is shared, so an older file of that name is never sent in its place.
        fail(job, QStringLiteral("Error: ") + problem);
        return;
    }
    if (job.dialog && job.dialog == _saveView) {
        job.dialog = nullptr;
        wav.clear();
        removeSaveDialog();
    }
    moveTo(job, nextStage(job));
}

void HomeViewHelper::enterUploading(Job& job) {
    _file = job.file;
    job.upload = std::make_unique<FileUpload>(_services.serverUrl, _services.makeUpload());
    job.upload->addEventListener(FileUploadedEvent::FILEUPLOADED, [this](const Event& event) {
        const QUrl page = sharePageUrl(static_cast<const FileUploadedEvent&>(event).fileName);
        // A desktop without a browser to hand it to would leave the upload without a trace.
        if (!_services.browser->openInNewWindow(page))
            Alert::show(_view, SHARED_AT + page.toString());
    });
    connect(job.upload.get(), &FileUpload::finished, this, [this, j = &job] { moveTo(*j, Stage::Done); });
    job.upload->init(new ProgressDisplayPopup, _view, job.file, job.name);
}

} // namespace app
