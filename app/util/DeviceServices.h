#pragma once

#include "app/vo/Bytes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class IMillisecondClock;
}

namespace app {

class IRenderTimer;

/// Names one piece of work a controller asked of a service; the service's answers carry it back. Never 0.
using WorkId = std::uint64_t;

/// The answers of the device's services to the controller, handed to a service with each request.
/// Every answer names the work it belongs to; an answer for work that has ended or was cancelled is
/// ignored, so a late answer can never move another request on. Answers may come from inside the request
/// that started the work (a folder written at once) or later, from the event loop.
class IServiceAnswers {
public:
    virtual ~IServiceAnswers() = default;

    /// The connection check: whether the server's home page answered with its one good status, and when it
    /// did not, what is known of why, as a sentence for the user (empty when nothing more is known).
    virtual void checkAnswered(WorkId work, bool reachable, const std::string& reason) = 0;

    /// The MP3 conversion: percent done (0 to 100), then the MP3 file, or a failure text.
    virtual void conversionProgress(WorkId work, double percent) = 0;
    virtual void conversionCompleted(WorkId work, SharedBytes mp3) = 0;
    virtual void conversionFailed(WorkId work, const std::string& text) = 0;

    /// The documents folder: a write ended, with an empty text or the failure as a sentence for the user.
    virtual void fileWritten(WorkId work, const std::string& problem) = 0;
    /// Whether a file asked after exists.
    virtual void fileFound(WorkId work, bool exists) = 0;

    /// The upload, in order on success: opened, progress one or more times, completed, then the server's
    /// answer (always, empty when the server sent none). A failure sends uploadFailed and nothing more:
    /// `status` is the HTTP status of a refusal (0 when no answer came), `text` the server's sentence or a
    /// known cause as a sentence for the user (an untrusted certificate), empty when nothing more is known.
    virtual void uploadOpened(WorkId work) = 0;
    virtual void uploadProgress(WorkId work, double bytesSent, double bytesTotal) = 0;
    virtual void uploadCompleted(WorkId work) = 0;
    virtual void uploadAnswered(WorkId work, const std::string& answer) = 0;
    virtual void uploadFailed(WorkId work, int status, const std::string& text) = 0;
};

/// Converts one whole wave file into an MP3 file, in slices, answering conversionProgress, then
/// conversionCompleted or conversionFailed.
class IMp3Converter {
public:
    virtual ~IMp3Converter() = default;
    virtual void convert(WorkId work, SharedBytes wav, IServiceAnswers& answers) = 0;
    /// Stops the conversion; nothing more is answered for it.
    virtual void cancel(WorkId work) = 0;
};

/// Asks whether a web address answers with status 200, answering checkAnswered once. It keeps a short time
/// limit of its own: a site that never answers is answered as unreachable.
class IConnectionCheck {
public:
    virtual ~IConnectionCheck() = default;
    virtual void check(WorkId work, const std::string& url, IServiceAnswers& answers) = 0;
    virtual void cancel(WorkId work) = 0;
};

/// The folder of the user's recordings.
class IRecordingFolder {
public:
    virtual ~IRecordingFolder() = default;
    /// Where `fileName` lies: an absolute path on a device with files, the name itself where the folder is a
    /// database of the browser. What the upload is handed.
    virtual std::string locationOf(const std::string& fileName) const = 0;
    /// Asks whether `fileName` exists, answering fileFound.
    virtual void find(WorkId work, const std::string& fileName, IServiceAnswers& answers) = 0;
    /// Writes `bytes` as `fileName`, replacing a file of that name only once the new one is complete,
    /// answering fileWritten.
    virtual void write(WorkId work, const std::string& fileName, SharedBytes bytes,
                       IServiceAnswers& answers) = 0;
};

/// Sends one file to a web address as a multipart form: the text fields first, then the file under the
/// file field, with its name.
class IFileTransfer {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;
    virtual ~IFileTransfer() = default;
    virtual void send(WorkId work, const std::string& url, const Fields& fields, const std::string& fileField,
                      const std::string& location, const std::string& uploadFileName,
                      IServiceAnswers& answers) = 0;
    /// Stops the transfer; nothing more is answered for it.
    virtual void cancel(WorkId work) = 0;
};

/// Everything the recording controller reaches outside itself but the screen: borrowed services, which the
/// maker keeps alive for the controller's life.
struct DeviceServices {
    /// The runtime's millisecond clock: what a note is timed by when its touch carries no time of its own.
    platform::IMillisecondClock* clock = nullptr;
    IRecordingFolder* documents = nullptr;
    IMp3Converter* encoder = nullptr;
    IConnectionCheck* reachability = nullptr;
    IFileTransfer* upload = nullptr;
    /// The timer that paces the offline render, one block per tick.
    std::function<std::unique_ptr<IRenderTimer>()> makeRenderTimer;
    /// The sharing server's address: uploads, share pages and the connection check go there.
    std::string serverUrl;
};

} // namespace app
