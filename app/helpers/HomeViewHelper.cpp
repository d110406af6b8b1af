#include "helpers/HomeViewHelper.h"

#include "assets/images/icons/Icons.h"
#include "util/RuntimeClock.h"
#include "views/TackPianoHomeView.h"
#include "vo/SoundVo.h"

namespace app {

HomeViewHelper::HomeViewHelper(TackPianoHomeView* view, IMillisecondClock* clock, QObject* parent)
    : QObject(parent), _view(view), _clock(clock != nullptr ? clock : &RuntimeClock::instance()) {}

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

void HomeViewHelper::openSaveDialog() { emit saveDialogRequested(); }

} // namespace app
