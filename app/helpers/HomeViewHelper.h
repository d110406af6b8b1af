#pragma once

#include "app/helpers/IHomePresenter.h"
#include "app/util/DeviceServices.h"
#include "app/vo/Bytes.h"
#include "app/vo/NoteRecord.h"
#include "engine/musicprocessor/SoundList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace app {

class TackPianoRenderer;

/// The home screen's controller, the same for the Qt app and the web page. Its recorder half turns the
/// record button into a start/stop toggle and, while recording, keeps every note a tile reports as
/// (milliseconds since the recording's first note, catalogue index, volume). Its controller half renders,
/// saves and shares what was recorded. It is plain C++: it draws through an IHomePresenter and reaches the
/// device through DeviceServices, whose answers come back through IServiceAnswers.
///
/// Every request of the save dialog or the library is a Job that moves through stages, and moveTo() is the
/// one place that moves it; the popup of a stage belongs to its job:
///
///   kind            stages (a stage in brackets only when needed)
///   Listen          Rendering -> Done (the dialog plays the bytes)
///   Save            [Rendering] -> [Converting] -> Writing -> Done (the dialog closes)
///   SaveAndShare    Checking -> [Rendering] -> [Converting] -> Writing -> Uploading -> Done
///   LibraryShare    Finding -> Checking -> Uploading -> Done
///
/// Rendering is skipped when the controller holds the dialog's wave bytes, Converting for a "wav" save. Any
/// failure ends its job in Done after one alert; a negative check, a failed write or a failed conversion
/// leave the dialog open with the recording. At most one dialog job runs (a second save waits with "Please
/// wait"; a second save and share while the connection is checked is the same request, and the check goes
/// on), and at most one share.
class HomeViewHelper final : public IServiceAnswers {
public:
    enum class JobKind { Listen, Save, SaveAndShare, LibraryShare };
    enum class Stage { Finding, Checking, Rendering, Converting, Writing, Uploading, Done };

    /// One request of the save dialog or the library.
    struct Job {
        JobKind kind = JobKind::Listen;
        /// The recording's name without extension, and the extension ("mp3" or "wav").
        std::string name;
        std::string format;
        /// Whether an upload and the share page follow the write.
        bool share = false;
        /// The save dialog the request came from (its number); 0 for the library's, or once that dialog
        /// has gone.
        std::uint64_t dialog = 0;
        Stage stage = Stage::Done;
        /// The work of the current stage that a service is doing for this job (0: none outstanding).
        WorkId work = 0;
        /// The progress popup of the current stage (0: none), and the percent it shows.
        WorkId popup = 0;
        int percent = 0;
        /// The bytes this job converts (a wave file) or writes (the MP3 or wave file).
        SharedBytes bytes;
        /// The file this job writes or uploads: its name in the documents folder, and where it lies.
        std::string fileName;
        std::string location;
        /// The upload sent everything; its answer is awaited.
        bool uploaded = false;
        int renderListener = 0;
    };

    /// `presenter` and the services are borrowed and must outlive the controller.
    HomeViewHelper(IHomePresenter& presenter, DeviceServices services);
    ~HomeViewHelper() override;
    HomeViewHelper(const HomeViewHelper&) = delete;
    HomeViewHelper& operator=(const HomeViewHelper&) = delete;

    // ---- What the user does ----------------------------------------------------------------------------

    /// The record button: starts a recording, or stops the current one and, when it holds notes, opens the
    /// save dialog for it.
    void recordButtonClickHandler();
    /// A tile played catalogue entry `sampleIndex` at `volume`; stored only while recording. `eventTimeMs`
    /// is the time stamp of the input event that played it (notes touched together share one), in
    /// milliseconds of any clock that does not jump; negative when the event carried none, and the note is
    /// timed by the runtime's clock.
    void itemCallback(std::uint32_t sampleIndex, double volume, double eventTimeMs = -1);
    /// The dialog's play button while the dialog has no sound: render the recording to listen to it.
    void renderRequest();
    /// The dialog's save (`share` false) or save-and-share button, with the typed name and the format.
    void saveRequest(const std::string& name, const std::string& format, bool share);
    /// The dialog's close button.
    void closeSaveRecordingView();
    /// The library's share button: checks the connection, then uploads `name` + "." + `format` from the
    /// documents folder (the listed file, under its own extension) and opens its share page. Any listed
    /// file that exists can be shared, whatever its name.
    void shareFile(const std::string& name, const std::string& format);
    /// The cancel button of a progress popup (the upload's).
    void cancelProgress(WorkId popup);

    // ---- State, for the screens and tests --------------------------------------------------------------

    bool isRecording() const { return _isRecording; }
    int recordedNoteCount() const { return static_cast<int>(sequence.size()); }
    bool hasSaveDialog() const { return _dialog != 0; }
    /// The jobs under way, oldest first.
    std::vector<const Job*> jobs() const;
    /// The job of the open save dialog, or null.
    const Job* dialogJob() const;
    /// The job that shares, or null.
    const Job* shareJob() const;
    /// The progress popup of the dialog's job (rendering or converting); 0 when none.
    WorkId dialogPopup() const;
    /// Where the last write or library share went; empty before the first.
    const std::string& file() const { return _file; }
    TackPianoRenderer* renderer() const { return _renderer.get(); }
    const DeviceServices& services() const { return _services; }

    /// The clock reading of the current recording's first note, in milliseconds; -1 while unset.
    double firstTime = -1;
    /// The current or last recording (empty before the first one).
    NoteSequence sequence;
    /// (catalogue index, sound) for each entry of the home screen's list, in list order; the renderer's
    /// synthesizer is made from it at the first render.
    engine::SoundList sounds;
    /// The wave file of the last completed render while the dialog it was made for can still use it; null
    /// when there is none.
    SharedBytes wav;

    // ---- The services' answers -------------------------------------------------------------------------

    void checkAnswered(WorkId work, bool reachable, const std::string& reason) override;
    void conversionProgress(WorkId work, double percent) override;
    void conversionCompleted(WorkId work, SharedBytes mp3) override;
    void conversionFailed(WorkId work, const std::string& text) override;
    void fileWritten(WorkId work, const std::string& problem) override;
    void fileFound(WorkId work, bool exists) override;
    void uploadOpened(WorkId work) override;
    void uploadProgress(WorkId work, double bytesSent, double bytesTotal) override;
    void uploadCompleted(WorkId work) override;
    void uploadAnswered(WorkId work, const std::string& answer) override;
    void uploadFailed(WorkId work, int status, const std::string& text) override;

private:
    void setRecording(bool recording);
    void openSaveDialog();
    void removeSaveDialog();

    Job& startJob(JobKind kind, const std::string& name, const std::string& format, std::uint64_t dialog);
    /// The job waiting for `work` in `stage`, or null (the answer is late or stray).
    Job* awaiting(WorkId work, Stage stage);
    Job* find(const Job* job);
    /// The one place a job changes stage: leaves the current one (its popup goes, its outstanding work is
    /// cancelled) and enters `stage`. The job may be gone when it returns.
    void moveTo(Job& job, Stage stage);
    Stage nextStage(const Job& job) const;
    /// Where a save goes on once it may write: render, convert, or write what is held.
    Stage saveStage(const Job& job) const;
    /// Ends `job` after `message` is shown; the dialog stays.
    void fail(Job& job, const std::string& message);
    WorkId showProgress(Job& job, std::string_view action, bool modal, bool cancellable);
    void cancelWork(Job& job);

    void enterFinding(Job& job);
    void enterChecking(Job& job);
    void enterRendering(Job& job);
    void enterConverting(Job& job);
    void enterWriting(Job& job);
    void enterUploading(Job& job);
    void onRenderProgress(Job& job, double done, double total);
    /// A block of the render could not be made: the job that renders ends with one alert.
    void onRenderFailed(const std::string& why);

    IHomePresenter& _presenter;
    DeviceServices _services;
    bool _isRecording = false;
    /// The number of the open save dialog; 0 when none is open.
    std::uint64_t _dialog = 0;
    std::uint64_t _dialogsOpened = 0;
    WorkId _lastWork = 0;
    std::unique_ptr<TackPianoRenderer> _renderer;
    std::string _file;
    std::vector<std::unique_ptr<Job>> _jobs;
};

} // namespace app
