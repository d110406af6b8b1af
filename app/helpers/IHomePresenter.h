#pragma once

#include "app/util/DeviceServices.h"
#include "app/vo/Bytes.h"

#include <string>

namespace app {

/// What the recording controller asks of the screen. Each front end draws these its own way (Qt Quick
/// popups, the page's elements); none of them decides anything. Calls come in the order the user is to see
/// them.
class IHomePresenter {
public:
    virtual ~IHomePresenter() = default;

    /// The recorder started or stopped, or its count of notes changed: the record button's picture and
    /// what a screen reader says of it.
    virtual void recorderChanged(bool isRecording, int noteCount) = 0;

    /// Opens the modal save dialog for the recording just stopped (one at a time: the controller closes
    /// the last one first).
    virtual void openSaveDialog() = 0;
    /// Closes the save dialog: its recording was saved, or the user closed it.
    virtual void closeSaveDialog() = 0;
    /// The dialog plays `wav` (a whole wave file) from its beginning, and keeps it for later plays.
    virtual void playPreview(SharedBytes wav) = 0;
    /// The dialog's play button goes back to "not playing": the preview asked for cannot play now.
    virtual void previewUnavailable() = 0;

    /// Shows a progress popup over the home screen, `modal` keeping touches from everything below it; a
    /// `cancellable` one has a cancel button that calls the controller's cancelProgress(popup).
    virtual void showProgress(WorkId popup, const std::string& action, bool modal, bool cancellable) = 0;
    /// Changes the popup's action text and its bar (percent, 0 to 100).
    virtual void updateProgress(WorkId popup, const std::string& action, int percent) = 0;
    virtual void removeProgress(WorkId popup) = 0;
    /// Raises a modal alert with `message` on top of everything shown; it goes when the user presses OK.
    /// `link`, when not empty, is an address the alert offers to open.
    virtual void showAlert(const std::string& message, const std::string& link) = 0;

    /// Hands a share page to the browser; false when it could not be handed over.
    virtual bool openSharePage(const std::string& url) = 0;
};

} // namespace app
