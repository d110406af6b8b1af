#include "app/helpers/HomeViewHelper.h"

#include "app/IRenderTimer.h"
#include "app/TackPianoRenderer.h"
#include "app/util/AppTexts.h"
#include "app/util/FileNameRules.h"
#include "app/util/Percent.h"
#include "app/util/UploadProtocol.h"
#include "platform/clock/IMillisecondClock.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace app {

namespace {
std::string text(std::string_view words) {
    return std::string(words);
}

// The render timer with the render's failures caught: a block that cannot be made (a note that does not
// decode, no memory for the wave file) ends the render and is handed to `failed`, never thrown into the
// front end's event loop.
class GuardedRenderTimer final : public IRenderTimer {
public:
    GuardedRenderTimer(std::unique_ptr<IRenderTimer> inner, std::function<void(const std::string&)> failed)
        : _inner(std::move(inner)), _failed(std::move(failed)) {}

    void setTickHandler(std::function<void()> handler) override {
        _inner->setTickHandler([this, handler = std::move(handler)] {
            try {
                handler();
            } catch (const std::exception& e) {
                _inner->stop();
                _failed(e.what());
            } catch (...) {
                _inner->stop();
                _failed("the recording could not be rendered");
            }
        });
    }
    void start(std::chrono::milliseconds period) override { _inner->start(period); }
    void stop() override { _inner->stop(); }
    bool isActive() const override { return _inner->isActive(); }

private:
    std::unique_ptr<IRenderTimer> _inner;
    std::function<void(const std::string&)> _failed;
};
} // namespace

HomeViewHelper::HomeViewHelper(IHomePresenter& presenter, DeviceServices services)
    : _presenter(presenter), _services(std::move(services)) {
    if (_services.clock == nullptr || _services.documents == nullptr || _services.encoder == nullptr ||
        _services.reachability == nullptr || _services.upload == nullptr || !_services.makeRenderTimer)
        throw std::invalid_argument("HomeViewHelper needs every service");
}

HomeViewHelper::~HomeViewHelper() {
    for (const auto& job : _jobs) {
        cancelWork(*job);
        if (job->renderListener != 0 && _renderer)
            _renderer->removeProgressListener(job->renderListener);
    }
}

// ---- Recorder ------------------------------------------------------------------------------------------

void HomeViewHelper::setRecording(bool recording) {
    _isRecording = recording;
    _presenter.recorderChanged(_isRecording, recordedNoteCount());
}

void HomeViewHelper::recordButtonClickHandler() {
    if (_isRecording) {
        setRecording(false);
        // The next save renders this recording afresh.
        wav.reset();
        if (!sequence.empty())
            openSaveDialog();
        return;
    }
    sequence.clear();
    firstTime = -1;
    setRecording(true);
}

void HomeViewHelper::itemCallback(std::uint32_t sampleIndex, double volume, double eventTimeMs) {
    if (!_isRecording)
        return;
    // Whole milliseconds, as the runtime's clock gives them; two notes of one touch share the touch's time.
    const double now =
        std::floor(eventTimeMs >= 0 && std::isfinite(eventTimeMs) ? eventTimeMs : _services.clock->nowMs());
    if (firstTime == -1)
        firstTime = now;
    // Events of different fingers may be handled out of order: offsets never go back.
    double offset = std::max(0.0, now - firstTime);
    if (!sequence.empty())
        offset = std::max(offset, sequence.back().offsetMs);
    sequence.push_back({offset, sampleIndex, volume});
    _presenter.recorderChanged(true, recordedNoteCount());
}

// ---- State ---------------------------------------------------------------------------------------------

std::vector<const HomeViewHelper::Job*> HomeViewHelper::jobs() const {
    std::vector<const Job*> list;
    for (const auto& job : _jobs)
        list.push_back(job.get());
    return list;
}

const HomeViewHelper::Job* HomeViewHelper::dialogJob() const {
    for (const auto& job : _jobs)
        if (job->dialog != 0 && job->dialog == _dialog)
            return job.get();
    return nullptr;
}

const HomeViewHelper::Job* HomeViewHelper::shareJob() const {
    for (const auto& job : _jobs)
        if (job->share)
            return job.get();
    return nullptr;
}

WorkId HomeViewHelper::dialogPopup() const {
    const Job* job = dialogJob();
    return job != nullptr ? job->popup : 0;
}

HomeViewHelper::Job* HomeViewHelper::find(const Job* job) {
    for (const auto& owned : _jobs)
        if (owned.get() == job)
            return owned.get();
    return nullptr;
}

HomeViewHelper::Job* HomeViewHelper::awaiting(WorkId work, Stage stage) {
    if (work == 0)
        return nullptr;
    for (const auto& job : _jobs)
        if (job->work == work && job->stage == stage)
            return job.get();
    return nullptr;
}

// ---- The save dialog -----------------------------------------------------------------------------------

void HomeViewHelper::openSaveDialog() {
    removeSaveDialog();
    _dialog = ++_dialogsOpened;
    _presenter.openSaveDialog();
}

void HomeViewHelper::removeSaveDialog() {
    if (_dialog == 0)
        return;
    // A check, a find or a preview has nothing left to go on with; a save under way finishes (and shares,
    // if asked) without its dialog.
    std::vector<Job*> ending;
    for (const auto& job : _jobs) {
        if (job->dialog != _dialog)
            continue;
        // A render would go on into the next recording's render, which takes the one renderer.
        if (job->stage == Stage::Checking || job->stage == Stage::Rendering || job->kind == JobKind::Listen)
            ending.push_back(job.get());
        else
            job->dialog = 0;
    }
    for (Job* job : ending)
        moveTo(*job, Stage::Done);
    _dialog = 0;
    _presenter.closeSaveDialog();
}

void HomeViewHelper::closeSaveRecordingView() {
    // No dialog can use the rendered bytes any more; a conversion under way holds its own.
    wav.reset();
    removeSaveDialog();
}

void HomeViewHelper::renderRequest() {
    if (_dialog == 0 || sequence.empty())
        return;
    if (wav) {
        // The bytes of this recording are here (a conversion may be reading them): play them at once.
        _presenter.playPreview(wav);
        return;
    }
    if (dialogJob() != nullptr) {
        // A check or a render for this dialog is under way; the preview can be asked for when it has ended.
        _presenter.previewUnavailable();
        return;
    }
    moveTo(startJob(JobKind::Listen, {}, {}, _dialog), Stage::Rendering);
}

void HomeViewHelper::saveRequest(const std::string& name, const std::string& format, bool share) {
    if (_dialog == 0 || sequence.empty())
        return;
    if (Job* running = find(dialogJob())) {
        if (running->stage != Stage::Checking) {
            _presenter.showAlert(text(AppTexts::STILL_SAVING), {});
            return;
        }
        // The same request again while its connection is checked: the check goes on, and its popup says so.
        if (share)
            return;
        // A plain save while a save and share waits for its check: the newer request wins.
        moveTo(*running, Stage::Done);
    }
    if (share && shareJob() != nullptr) {
        _presenter.showAlert(text(AppTexts::STILL_SHARING), {});
        return;
    }
    if (const std::string problem = FileNameRules::checkFileName(name, format); !problem.empty()) {
        _presenter.showAlert(problem, {});
        return;
    }
    Job& job = startJob(share ? JobKind::SaveAndShare : JobKind::Save, name, format, _dialog);
    moveTo(job, share ? Stage::Checking : saveStage(job));
}

void HomeViewHelper::shareFile(const std::string& name, const std::string& format) {
    // Any file the library lists can be shared: its name is not one the user is typing now, and the
    // server takes the title as text.
    if (shareJob() != nullptr) {
        _presenter.showAlert(text(AppTexts::STILL_SHARING), {});
        return;
    }
    Job& job = startJob(JobKind::LibraryShare, name, format, 0);
    job.fileName = FileNameRules::fileNameOf(name, format);
    job.location = _services.documents->locationOf(job.fileName);
    moveTo(job, Stage::Finding);
}

void HomeViewHelper::cancelProgress(WorkId popup) {
    for (const auto& job : _jobs) {
        if (popup == 0 || job->popup != popup || job->stage != Stage::Uploading)
            continue;
        _presenter.updateProgress(popup, text(AppTexts::UPLOAD_CANCELLED), job->percent);
        moveTo(*job, Stage::Done);
        return;
    }
}

// ---- Jobs ----------------------------------------------------------------------------------------------

HomeViewHelper::Job& HomeViewHelper::startJob(JobKind kind, const std::string& name,
                                              const std::string& format, std::uint64_t dialog) {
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
    if (!wav)
        return Stage::Rendering;
    return job.format == "wav" ? Stage::Writing : Stage::Converting;
}

HomeViewHelper::Stage HomeViewHelper::nextStage(const Job& job) const {
    switch (job.stage) {
    case Stage::Finding:
        return Stage::Checking;
    case Stage::Checking:
        return job.kind == JobKind::LibraryShare ? Stage::Uploading : saveStage(job);
    case Stage::Rendering:
        if (job.kind == JobKind::Listen)
            return Stage::Done;
        return job.format == "wav" ? Stage::Writing : Stage::Converting;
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

void HomeViewHelper::cancelWork(Job& job) {
    const WorkId work = std::exchange(job.work, 0);
    if (work == 0)
        return;
    switch (job.stage) {
    case Stage::Checking:
        _services.reachability->cancel(work);
        break;
    case Stage::Converting:
        _services.encoder->cancel(work);
        break;
    case Stage::Uploading:
        _services.upload->cancel(work);
        break;
    default:
        // A find or a write is not stopped half-way; its late answer is ignored.
        break;
    }
}

void HomeViewHelper::moveTo(Job& job, Stage stage) {
    cancelWork(job);
    if (const WorkId popup = std::exchange(job.popup, 0); popup != 0)
        _presenter.removeProgress(popup);
    job.percent = 0;
    job.stage = stage;
    switch (stage) {
    case Stage::Finding:
        enterFinding(job);
        return;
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
    if (job.renderListener != 0 && _renderer)
        _renderer->removeProgressListener(job.renderListener);
    _jobs.erase(
        std::remove_if(_jobs.begin(), _jobs.end(), [&](const auto& owned) { return owned.get() == &job; }),
        _jobs.end());
}

void HomeViewHelper::fail(Job& job, const std::string& message) {
    _presenter.showAlert(message, {});
    moveTo(job, Stage::Done);
}

WorkId HomeViewHelper::showProgress(Job& job, std::string_view action, bool modal, bool cancellable) {
    job.popup = ++_lastWork;
    _presenter.showProgress(job.popup, std::string(action), modal, cancellable);
    return job.popup;
}

// Each stage's entry asks its service last: an answer may come from inside the request and move the job on.

void HomeViewHelper::enterFinding(Job& job) {
    job.work = ++_lastWork;
    _services.documents->find(job.work, job.fileName, *this);
}

void HomeViewHelper::enterChecking(Job& job) {
    // The check is quick on a good connection, but a site that never answers takes the check's whole time
    // limit: the popup says what is going on, and a second press of the button is not a second request.
    showProgress(job, AppTexts::CHECKING, false, false);
    job.work = ++_lastWork;
    _services.reachability->check(job.work, UploadProtocol::homePageUrl(_services.serverUrl), *this);
}

void HomeViewHelper::enterRendering(Job& job) {
    if (!_renderer)
        _renderer = std::make_unique<TackPianoRenderer>(
            sounds,
            std::make_unique<GuardedRenderTimer>(_services.makeRenderTimer(),
                                                 [this](const std::string& why) { onRenderFailed(why); }));
    showProgress(job, AppTexts::RENDERING, true, false);
    job.renderListener = _renderer->addProgressListener(
        [this, j = &job](double done, double total) { onRenderProgress(*j, done, total); });
    try {
        _renderer->renderToWav(sequence);
    } catch (const std::exception& e) {
        // A recording the renderer cannot take (hours long): the dialog stays, nothing is written.
        if (job.dialog != 0 && job.dialog == _dialog)
            _presenter.previewUnavailable();
        fail(job, text(AppTexts::ERROR_PREFIX) + e.what());
    }
}

void HomeViewHelper::onRenderProgress(Job& job, double done, double total) {
    if (done != total) {
        const int percent = percentOf(done, total);
        if (job.popup != 0 && percent != job.percent) {
            job.percent = percent;
            _presenter.updateProgress(job.popup, text(AppTexts::RENDERING), percent);
        }
        return;
    }
    // The renderer made its bytes in place: handed over, not copied, and no second copy stays behind.
    wav = std::make_shared<const Bytes>(_renderer->takeWaveFile());
    _renderer->removeProgressListener(job.renderListener);
    job.renderListener = 0;
    if (job.kind == JobKind::Listen) {
        if (job.dialog != 0 && job.dialog == _dialog)
            _presenter.playPreview(wav);
        moveTo(job, Stage::Done);
        return;
    }
    job.bytes = wav;
    moveTo(job, nextStage(job));
}

void HomeViewHelper::onRenderFailed(const std::string& why) {
    for (const auto& job : _jobs) {
        if (job->stage != Stage::Rendering)
            continue;
        if (job->dialog != 0 && job->dialog == _dialog)
            _presenter.previewUnavailable();
        // Nothing was written; the dialog stays with the recording.
        fail(*job, text(AppTexts::ERROR_PREFIX) + why);
        return;
    }
}

void HomeViewHelper::enterConverting(Job& job) {
    SharedBytes bytes = job.bytes ? std::move(job.bytes) : wav;
    job.bytes.reset();
    showProgress(job, AppTexts::CONVERTING, false, false);
    job.work = ++_lastWork;
    _services.encoder->convert(job.work, std::move(bytes), *this);
}

void HomeViewHelper::enterWriting(Job& job) {
    SharedBytes bytes = job.bytes ? std::move(job.bytes) : wav;
    job.bytes.reset();
    job.fileName = FileNameRules::fileNameOf(job.name, job.format);
    job.location = _services.documents->locationOf(job.fileName);
    _file = job.location;
    job.work = ++_lastWork;
    _services.documents->write(job.work, job.fileName, std::move(bytes), *this);
}

void HomeViewHelper::enterUploading(Job& job) {
    _file = job.location;
    job.uploaded = false;
    showProgress(job, "", false, true);
    job.work = ++_lastWork;
    _services.upload->send(job.work, UploadProtocol::uploadUrl(_services.serverUrl),
                           {{std::string(UploadProtocol::TITLE_FIELD), job.name}},
                           std::string(UploadProtocol::FILE_FIELD), job.location, job.fileName, *this);
}

// ---- The services' answers -----------------------------------------------------------------------------

void HomeViewHelper::fileFound(WorkId work, bool exists) {
    Job* job = awaiting(work, Stage::Finding);
    if (job == nullptr)
        return;
    job->work = 0;
    if (!exists) {
        fail(*job, text(AppTexts::NOT_FOUND_PREFIX) + job->fileName + text(AppTexts::NOT_FOUND_SUFFIX));
        return;
    }
    moveTo(*job, nextStage(*job));
}

void HomeViewHelper::checkAnswered(WorkId work, bool reachable, const std::string& reason) {
    Job* job = awaiting(work, Stage::Checking);
    if (job == nullptr)
        return;
    job->work = 0;
    if (!reachable) {
        fail(*job, reason.empty() ? text(AppTexts::NO_CONNECTION) : reason);
        return;
    }
    moveTo(*job, nextStage(*job));
}

void HomeViewHelper::conversionProgress(WorkId work, double percent) {
    Job* job = awaiting(work, Stage::Converting);
    if (job == nullptr || percent >= 100 || job->popup == 0)
        return;
    const int shown = percentOf(percent, 100);
    if (shown == job->percent)
        return;
    job->percent = shown;
    _presenter.updateProgress(job->popup, text(AppTexts::CONVERTING), shown);
}

void HomeViewHelper::conversionCompleted(WorkId work, SharedBytes mp3) {
    Job* job = awaiting(work, Stage::Converting);
    if (job == nullptr)
        return;
    job->work = 0;
    // The wave bytes stay with the dialog until the file is written: a failed write keeps the recording.
    job->bytes = std::move(mp3);
    moveTo(*job, Stage::Writing);
}

void HomeViewHelper::conversionFailed(WorkId work, const std::string& message) {
    Job* job = awaiting(work, Stage::Converting);
    if (job == nullptr)
        return;
    job->work = 0;
    // Nothing is written; the dialog stays open with the rendered recording, so the user can try again.
    fail(*job, text(AppTexts::ERROR_PREFIX) + message);
}

void HomeViewHelper::fileWritten(WorkId work, const std::string& problem) {
    Job* job = awaiting(work, Stage::Writing);
    if (job == nullptr)
        return;
    job->work = 0;
    if (!problem.empty()) {
        // The recording is kept and the dialog stays open, so nothing is lost and the user can retry;
        // nothing is shared, so an older file of that name is never sent in its place.
        fail(*job, text(AppTexts::ERROR_PREFIX) + problem);
        return;
    }
    if (job->dialog != 0 && job->dialog == _dialog) {
        job->dialog = 0;
        wav.reset();
        removeSaveDialog();
    }
    moveTo(*job, nextStage(*job));
}

void HomeViewHelper::uploadOpened(WorkId work) {
    Job* job = awaiting(work, Stage::Uploading);
    if (job != nullptr && job->popup != 0 && !job->uploaded)
        _presenter.updateProgress(job->popup, text(AppTexts::UPLOADING), job->percent);
}

void HomeViewHelper::uploadProgress(WorkId work, double bytesSent, double bytesTotal) {
    Job* job = awaiting(work, Stage::Uploading);
    if (job == nullptr || job->popup == 0 || job->uploaded)
        return;
    job->percent = percentOf(bytesSent, bytesTotal);
    _presenter.updateProgress(job->popup, text(AppTexts::UPLOADING), job->percent);
}

void HomeViewHelper::uploadCompleted(WorkId work) {
    Job* job = awaiting(work, Stage::Uploading);
    if (job == nullptr || job->uploaded)
        return;
    job->uploaded = true;
    // The bar empties at "transfer complete" and goes; the server's answer follows.
    if (const WorkId popup = std::exchange(job->popup, 0); popup != 0) {
        _presenter.updateProgress(popup, text(AppTexts::UPLOAD_COMPLETE), 0);
        _presenter.removeProgress(popup);
    }
}

void HomeViewHelper::uploadAnswered(WorkId work, const std::string& answer) {
    Job* job = awaiting(work, Stage::Uploading);
    if (job == nullptr)
        return;
    job->work = 0;
    const auto stored = UploadProtocol::storedNameFrom(answer);
    if (!stored) {
        // Not "OK" and a name: nothing was stored that a share page could show.
        fail(*job, text(AppTexts::UPLOAD_ERROR));
        return;
    }
    const std::string page = UploadProtocol::sharePageUrl(_services.serverUrl, *stored);
    // A desktop without a browser to hand it to would leave the upload without a trace.
    if (!_presenter.openSharePage(page))
        _presenter.showAlert(text(AppTexts::SHARED_AT) + page, page);
    moveTo(*job, Stage::Done);
}

void HomeViewHelper::uploadFailed(WorkId work, int, const std::string& message) {
    Job* job = awaiting(work, Stage::Uploading);
    if (job == nullptr)
        return;
    job->work = 0;
    // A server that refused the file said why in a sentence (too large, full, busy), and a known cause (a
    // certificate) is named: that is what the user needs; any other failure sends them to their settings.
    fail(*job, !message.empty() ? message : text(AppTexts::CONNECTIVITY));
}

} // namespace app
