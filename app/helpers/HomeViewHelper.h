#pragma once

#include "app/events/SaveEvent.h"
#include "app/util/ByteArrayWaveSink.h"
#include "app/util/Services.h"
#include "app/vo/NoteRecord.h"
#include "engine/musicprocessor/SoundList.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class IMp3Encoder;
class IReachabilityCheck;
} // namespace platform

namespace app {

class Event;
class FileUpload;
class ProgressDisplayPopup;
class SaveRecordingPopup;
class TackPianoRenderer;
class SoundVo;
class TackPianoHomeView;

/// The home screen's controller. Its recorder half turns the record button into a start/stop toggle and,
/// while recording, keeps every note a tile reports as (milliseconds since the recording's first note,
/// catalogue index, volume). Its controller half renders, saves and shares what was recorded.
///
/// Every request of the save dialog or the library is a Job that moves through stages, and moveTo() is the
/// one place that moves it; the popup of a stage belongs to its job:
///
///   kind            stages (a stage in brackets only when needed)
///   Listen          Rendering -> Done (the dialog plays the bytes)
///   Save            [Rendering] -> [Converting] -> Writing -> Done (the dialog closes)
///   SaveAndShare    Checking -> [Rendering] -> [Converting] -> Writing -> Uploading -> Done
///   LibraryShare    Checking -> Uploading -> Done
///
/// Rendering is skipped when the controller holds the dialog's wave bytes, Converting for a "wav" save. Any
/// failure ends its job in Done after one alert; a negative check, a failed write or a failed conversion
/// leave the dialog open with the recording. At most one dialog job runs (a second request waits with "Please
/// wait", except Play, which plays the bytes a conversion is reading), and at most one share.
class HomeViewHelper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home screen")
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(int recordedNoteCount READ recordedNoteCount NOTIFY recordedNoteCountChanged)

public:
    enum class JobKind { Listen, Save, SaveAndShare, LibraryShare };
    enum class Stage { Checking, Rendering, Converting, Writing, Uploading, Done };
    Q_ENUM(JobKind)
    Q_ENUM(Stage)

    /// One request of the save dialog or the library.
    struct Job {
        JobKind kind;
        /// The recording's name without extension, and the extension ("mp3" or "wav").
        QString name;
        QString format;
        /// Whether an upload and the share page follow the write.
        bool share = false;
        /// The save dialog the request came from; null for the library's, or once that dialog has gone.
        QPointer<SaveRecordingPopup> dialog;
        Stage stage = Stage::Done;
        /// The progress popup of the current stage, if it has one.
        QPointer<ProgressDisplayPopup> popup;
        /// The bytes this job converts (a wave file) or writes (the MP3 or wave file).
        QByteArray bytes;
        /// The file this job writes or uploads (an absolute path).
        QString file;
        std::unique_ptr<platform::IReachabilityCheck> check;
        std::unique_ptr<platform::IMp3Encoder> encoder;
        std::unique_ptr<FileUpload> upload;
        int renderListener = 0;
    };

    static inline const QString RENDERING = QStringLiteral("Rendering");
    static inline const QString CONVERTING = QStringLiteral("Converting to mp3");
    static inline const QString NO_CONNECTION =
        QStringLiteral("An internet connection is required in order to share.");
    static inline const QString STILL_SAVING =
        QStringLiteral("Please wait: the recording is still being saved.");
    static inline const QString STILL_SHARING = QStringLiteral(
        "Please wait: a recording is still being shared. Try again when its upload has ended.");
    /// Followed by the share page's address, when no browser could be handed it.
    static inline const QString SHARED_AT = QStringLiteral("Your recording is shared. Open its page: ");
    static inline const QString SHARE_PATH = QStringLiteral("/dorovizeZirud/tpShare.cfm");

    /// `view` is borrowed (it owns this controller) and may be null in tests; the services are copied, the
    /// adapters they point to borrowed.
    HomeViewHelper(TackPianoHomeView* view, Services services, QObject* parent = nullptr);
    ~HomeViewHelper() override;

    /// Called for every click on the record button: starts a recording, or stops the current one and, when
    /// it holds notes, opens the save dialog for it.
    Q_INVOKABLE void recordButtonClickHandler();
    /// The tiles' report of every note played; stored only while recording.
    void itemCallback(const SoundVo& entry, double volume);

    bool isRecording() const { return _isRecording; }
    int recordedNoteCount() const { return static_cast<int>(sequence.size()); }

    /// The clock reading of the current recording's first note, in milliseconds; -1 while unset.
    double firstTime = -1;
    /// The current or last recording (empty before the first one).
    NoteSequence sequence;
    /// (catalogue index, sound) for each entry of the home screen's list, in list order; the renderer's
    /// synthesizer is made from it.
    engine::SoundList sounds;
    /// The wave file of the last completed render while the dialog it was made for can still use it; empty
    /// when there is none.
    QByteArray wav;

    /// Shares a saved recording (the library's share button): checks the connection, then uploads
    /// `name` + "." + `format` from the documents folder and opens its share page. Any listed file that
    /// exists can be shared, whatever its name.
    Q_INVOKABLE void shareFile(const QString& name, const QString& format);

    /// The share page of a recording the server stored as `storedName`, the name percent-encoded.
    QUrl sharePageUrl(const QString& storedName) const;
    /// The home page of the sharing server, which the connection check asks for.
    QUrl homePageUrl() const;
    /// The folder of the saved recordings.
    QString documentsPath() const;
    const Services& services() const { return _services; }

    // The controller's state, for the screen and for tests.
    SaveRecordingPopup* saveView() const;
    /// The progress popup of the dialog's job (rendering or converting), or null.
    ProgressDisplayPopup* popup() const;
    TackPianoRenderer* renderer() const { return _renderer.get(); }
    /// The jobs under way, oldest first.
    std::vector<const Job*> jobs() const;
    /// The job of the save dialog, or null.
    const Job* dialogJob() const;
    /// The job that shares (checking or uploading), or null.
    const Job* shareJob() const;
    /// The target of the last write or library share (an absolute path); empty before the first.
    const QString& file() const { return _file; }

signals:
    void isRecordingChanged();
    void recordedNoteCountChanged();
    /// A recording with notes has just stopped: the save dialog is to be opened for `sequence`.
    void saveDialogRequested();
    /// A job has moved to `stage` (Done included).
    void jobMoved(app::HomeViewHelper::JobKind kind, app::HomeViewHelper::Stage stage);

private:
    void setIsRecording(bool recording);
    void setRecordButtonImage(bool recording);
    void openSaveDialog();
    void removeSaveDialog();

    // Requests.
    void onRenderRequest();
    void onSaveRequest(const SaveEvent& event, bool share);
    void onCloseSaveRecordingView();

    /// The one place a job changes stage: leaves the current one (its popup goes) and enters `stage`.
    void moveTo(Job& job, Stage stage);
    /// The stage after `job`'s current one succeeded.
    Stage nextStage(const Job& job) const;
    /// Where a save goes on once it may write: render, convert, or write what is held.
    Stage saveStage(const Job& job) const;
    /// Ends `job` after `message` is shown (an alert over the home screen); the dialog stays.
    void fail(Job& job, const QString& message);

    void enterChecking(Job& job);
    void enterRendering(Job& job);
    void enterConverting(Job& job);
    void enterWriting(Job& job);
    void enterUploading(Job& job);

    void onRenderProgress(Job& job, double done, double total);
    Job* find(const Job* job);
    Job& startJob(JobKind kind, const QString& name, const QString& format, SaveRecordingPopup* dialog);
    ProgressDisplayPopup* showProgress(Job& job, const QString& action, bool modal);

    TackPianoHomeView* _view;
    Services _services;
    bool _isRecording = false;

    // Declared before the renderer, which writes into it.
    ByteArrayWaveSink _renderSink;
    std::unique_ptr<TackPianoRenderer> _renderer;
    QPointer<SaveRecordingPopup> _saveView;
    std::vector<std::uint64_t> _saveViewListeners;
    QString _file;
    std::vector<std::unique_ptr<Job>> _jobs;
};

} // namespace app
