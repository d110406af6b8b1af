/*
 * Puts the recording controller's requests on screen as popups and carries the user's answers back
 * to it. The controller calls the IHomePresenter methods; the popups' listeners call the
 * controller, with progress popups told apart by WorkId. Popups are held through QPointer, so one
 * destroyed elsewhere reads as null and has to be tested for. closeSaveDialog and removeProgress
 * take a popup off the PopupLayer first and delete it later. As an event filter on the
 * application, the presenter also notes when input arrives, for inputEventTimeMs.
 */
#include "app/views/HomeViewPresenter.h"

#include "app/assets/images/icons/Icons.h"
#include "app/events/SaveEvent.h"
#include "app/shell/Environment.h"
#include "app/views/TackPianoHomeView.h"
#include "app/views/popups/Alert.h"
#include "app/views/popups/PopupLayer.h"
#include "app/views/popups/ProgressDisplayPopup.h"
#include "app/views/popups/SaveRecordingPopup.h"
#include "platform/browser/IBrowser.h"
#include "platform/clock/IMillisecondClock.h"
#include "platform/files/IDocumentsFolder.h"

#include <QCoreApplication>
#include <QInputEvent>
#include <QUrl>

namespace app {

namespace {
QString qt(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

// Member order matters: _services is copied before services is moved into _device, and _device
// must stand before _controller, which is given the services it hands out.
HomeViewPresenter::HomeViewPresenter(TackPianoHomeView* view, Services services, QObject* parent)
    : QObject(parent), _view(view), _services(services), _device(std::move(services)),
      _controller(*this, _device.deviceServices()) {
    if (_services.browser == nullptr || _services.soundOutput == nullptr)
        throw std::invalid_argument("the home screen needs a browser and a sound output");
    // On the application object the filter sees the events of the main thread's objects before
    // they do.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

double HomeViewPresenter::inputEventTimeMs() const {
    return _inputClock.eventTimeMs(_services.clock->nowMs());
}

bool HomeViewPresenter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
        // The cast holds because the four cases above are all QInputEvent types; a case added here
        // must be one too.
        _inputClock.eventArrived(static_cast<QInputEvent*>(event)->timestamp(), _services.clock->nowMs());
        break;
    default:
        break;
    }
    // The base class answers false, so the event goes on to its receiver.
    return QObject::eventFilter(watched, event);
}

HomeViewPresenter::~HomeViewPresenter() {
    for (const auto& [id, popup] : _progress)
        if (popup)
            PopupLayer::instance().removePopup(popup);
    if (_saveView)
        PopupLayer::instance().removePopup(_saveView);
}

SaveRecordingPopup* HomeViewPresenter::saveView() const {
    return _saveView.data();
}

ProgressDisplayPopup* HomeViewPresenter::popup() const {
    return progressPopup(_controller.dialogPopup());
}

ProgressDisplayPopup* HomeViewPresenter::progressPopup(WorkId id) const {
    const auto found = _progress.find(id);
    return found != _progress.end() ? found->second.data() : nullptr;
}

QString HomeViewPresenter::documentsPath() const {
    return _services.documents->path();
}

void HomeViewPresenter::recorderChanged(bool isRecording, int noteCount) {
    if (_view != nullptr)
        _view->setRecordButtonImage(isRecording ? Icons::stopIcon() : Icons::recordIcon());
    // exchange stores the new state before the signal goes out, so a slot that leads back here
    // does not emit it twice.
    if (std::exchange(_wasRecording, isRecording) != isRecording)
        emit isRecordingChanged();
    if (std::exchange(_noteCount, noteCount) != noteCount)
        emit recordedNoteCountChanged();
}

void HomeViewPresenter::openSaveDialog() {
    closeSaveDialog();
    auto* dialog =
        new SaveRecordingPopup(*_services.soundOutput, {Environment::isTablet(), Environment::getOS()}, this);
    _saveView = dialog;
    dialog->addEventListener(SaveRecordingPopup::RENDER_REQUEST,
                             [this](const Event&) { _controller.renderRequest(); });
    dialog->addEventListener(SaveRecordingPopup::CLOSE_SAVE_RECORDING_VIEW,
                             [this](const Event&) { _controller.closeSaveRecordingView(); });
    for (const QString& type : {SaveEvent::SAVE_FILE, SaveEvent::SAVE_AND_SHARE})
        dialog->addEventListener(type, [this](const Event& e) {
            // Holds as long as the dialog sends these two types as SaveEvent objects.
            const auto& save = static_cast<const SaveEvent&>(e);
            _controller.saveRequest(save.fileName.toStdString(), save.fileFormat.toStdString(),
                                    save.type() == SaveEvent::SAVE_AND_SHARE);
        });
    PopupLayer::instance().addPopup(dialog, _view, true);
    emit saveDialogRequested();
}

void HomeViewPresenter::closeSaveDialog() {
    if (!_saveView)
        return;
    SaveRecordingPopup* dialog = _saveView;
    // Cleared before the removal, so a call that comes back here meanwhile finds no dialog and
    // returns.
    _saveView = nullptr;
    PopupLayer::instance().removePopup(dialog);
    // Later: the dialog may be dispatching the event that closes it. It keeps the bytes it plays.
    dialog->disconnect(this);
    dialog->deleteLater();
    // playPreview compares pointers: were these bytes kept, a new dialog given the same ones would
    // not receive them.
    _previewBytes.reset();
}

void HomeViewPresenter::playPreview(SharedBytes wav) {
    if (!_saveView)
        return;
    // The same bytes are copied into a dialog once; playing them again goes straight to
    // previewSound.
    if (wav != _previewBytes) {
        _previewBytes = std::move(wav);
        // A deep copy for the dialog, which may outlive these bytes while a preview plays on.
        _saveView->setByteArray(QByteArray(reinterpret_cast<const char*>(_previewBytes->data()),
                                           static_cast<qsizetype>(_previewBytes->size())));
    }
    _saveView->previewSound();
}

void HomeViewPresenter::previewUnavailable() {
    if (_saveView)
        _saveView->playButton()->setCurrentState(ToggleImageButton::UNSELECTED);
}

void HomeViewPresenter::showProgress(WorkId id, const std::string& action, bool modal, bool cancellable) {
    auto* popup = new ProgressDisplayPopup(this);
    popup->setAction(qt(action));
    if (cancellable) {
        popup->setCancellable(true);
        popup->addEventListener(ProgressDisplayPopup::CANCEL,
                                [this, id](const Event&) { _controller.cancelProgress(id); });
    }
    _progress[id] = popup;
    PopupLayer::instance().addPopup(popup, _view, modal);
}

void HomeViewPresenter::updateProgress(WorkId id, const std::string& action, int percent) {
    // A report for a popup that is gone or was not shown is dropped.
    if (ProgressDisplayPopup* popup = progressPopup(id)) {
        popup->setAction(qt(action));
        popup->setPct(percent);
    }
}

void HomeViewPresenter::removeProgress(WorkId id) {
    const auto found = _progress.find(id);
    if (found == _progress.end())
        return;
    if (ProgressDisplayPopup* popup = found->second) {
        PopupLayer::instance().removePopup(popup);
        // Deleted later, since the popup's own CANCEL listener may still be running when the
        // removal is asked for.
        popup->deleteLater();
    }
    _progress.erase(found);
}

void HomeViewPresenter::showAlert(const std::string& message, const std::string&) {
    Alert::show(_view, qt(message));
}

bool HomeViewPresenter::openSharePage(const std::string& url) {
    return _services.browser->openInNewWindow(QUrl(qt(url)));
}

} // namespace app
