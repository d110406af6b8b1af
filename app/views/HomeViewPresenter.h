#pragma once

#include "app/helpers/HomeViewHelper.h"
#include "app/helpers/IHomePresenter.h"
#include "app/shell/Services.h"
#include "app/util/InputEventClock.h"
#include "app/views/QtDeviceServices.h"
#include "app/views/popups/ProgressDisplayPopup.h"
#include "app/views/popups/SaveRecordingPopup.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <map>

namespace app {

class TackPianoHomeView;

/// The recording controller on the Qt screen: owns the plain HomeViewHelper and draws what it asks for
/// (the save dialog, progress popups, alerts, the record button) with the app's popups; hands the dialog's
/// and the library's requests to it. QML reads the recorder's state from here. Decides nothing itself.
class HomeViewPresenter final : public QObject, public IHomePresenter {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home screen")
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(int recordedNoteCount READ recordedNoteCount NOTIFY recordedNoteCountChanged)

public:
    /// `view` is borrowed (it owns this presenter) and may be null in tests; the services are copied, the
    /// adapters they point to borrowed.
    HomeViewPresenter(TackPianoHomeView* view, Services services, QObject* parent = nullptr);
    ~HomeViewPresenter() override;

    HomeViewHelper& controller() { return _controller; }
    const HomeViewHelper& controller() const { return _controller; }
    const Services& services() const { return _services; }

    /// When the input event being delivered happened, on the runtime clock: what a tile it plays is timed by.
    double inputEventTimeMs() const;

    bool isRecording() const { return _controller.isRecording(); }
    int recordedNoteCount() const { return _controller.recordedNoteCount(); }

    /// The save dialog on screen, or null.
    SaveRecordingPopup* saveView() const;
    /// The progress popup of the dialog's job (checking, rendering or converting), or null.
    ProgressDisplayPopup* popup() const;
    /// The progress popup shown under `id`, or null.
    ProgressDisplayPopup* progressPopup(WorkId id) const;
    /// The folder of the saved recordings.
    QString documentsPath() const;

    // IHomePresenter
    void recorderChanged(bool isRecording, int noteCount) override;
    void openSaveDialog() override;
    void closeSaveDialog() override;
    void playPreview(SharedBytes wav) override;
    void previewUnavailable() override;
    void showProgress(WorkId popup, const std::string& action, bool modal, bool cancellable) override;
    void updateProgress(WorkId popup, const std::string& action, int percent) override;
    void removeProgress(WorkId popup) override;
    void showAlert(const std::string& message, const std::string& link) override;
    bool openSharePage(const std::string& url) override;

protected:
    /// Notes each touch, mouse press and key press as it is delivered.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void isRecordingChanged();
    void recordedNoteCountChanged();
    /// A recording with notes has just stopped: the save dialog is open.
    void saveDialogRequested();

private:
    TackPianoHomeView* _view;
    Services _services;
    QtDeviceServices _device;
    HomeViewHelper _controller;
    QPointer<SaveRecordingPopup> _saveView;
    /// The wave file the dialog plays: the dialog reads it in place.
    SharedBytes _previewBytes;
    std::map<WorkId, QPointer<ProgressDisplayPopup>> _progress;
    InputEventClock _inputClock;
    bool _wasRecording = false;
    int _noteCount = 0;
};

} // namespace app
