#pragma once

#include <QByteArray>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>

namespace platform {
class IBrowser;
class IMillisecondClock;
class IDocumentsFolder;
class IMp3Encoder;
class IReachabilityCheck;
class ISoundOutput;
class IUpload;
} // namespace platform

namespace app {

class IRenderTimer;
class LiveSound;

/// Everything the home screen, its controller and the library reach outside themselves: the platform's
/// adapters, each behind a small interface. One object is made at start-up (PlatformServices) and handed
/// down; tests hand in scripted adapters instead. The pointers are borrowed: the maker of the object keeps
/// them alive for the run.
struct Services {
    /// The tiles' decoded notes and the live output they play through.
    LiveSound* live = nullptr;
    /// Where the save dialog's previews and the library's rows play.
    platform::ISoundOutput* soundOutput = nullptr;
    /// The runtime's millisecond clock, which times the notes of a recording.
    platform::IMillisecondClock* clock = nullptr;
    /// The folder of the saved recordings.
    platform::IDocumentsFolder* documents = nullptr;
    /// The hand-off of share pages and links to the browser.
    platform::IBrowser* browser = nullptr;
    /// A converter of one whole wave file into an MP3 file.
    std::function<std::unique_ptr<platform::IMp3Encoder>(const QByteArray& wav)> makeMp3Encoder;
    /// A check of whether `url` answers with one of the `acceptable` statuses.
    std::function<std::unique_ptr<platform::IReachabilityCheck>(const QUrl& url, const QSet<int>& acceptable)>
        makeReachabilityCheck;
    /// A multipart upload of one file.
    std::function<std::unique_ptr<platform::IUpload>()> makeUpload;
    /// The timer that paces the offline render, one block per tick.
    std::function<std::unique_ptr<IRenderTimer>()> makeRenderTimer;
    /// The sharing server: uploads, share pages and the reachability check go here.
    QUrl serverUrl;
};

} // namespace app
