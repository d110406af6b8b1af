#pragma once

#include "server/RecordingStore.h"
#include "server/ServerConfig.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace server {

class AccessLog;
class HttpServer;
struct Request;
struct Response;

/// The HTTP side of the sharing server: the home page, the upload page, the share page, the media files,
/// the web instrument at /play/, and the health and metrics pages for operators.
class ShareServer {
public:
    static constexpr std::string_view UPLOAD_PATH = "/dorovizeZirud/tackupload.cfm";
    static constexpr std::string_view SHARE_PATH = "/dorovizeZirud/tpShare.cfm";
    static constexpr std::string_view PLAY_PATH = "/play/";

    /// Opens the request log. Throws std::runtime_error.
    explicit ShareServer(ServerConfig config);
    ~ShareServer();

    /// Binds the listening socket; returns the port (useful with port 0). Throws std::runtime_error.
    int bind();
    /// Serves the recordings of `store` until stop() has finished; returns false if serving could not
    /// start. Binding first means a start on a taken port fails before the store's folders are made.
    bool run(RecordingStore& store);
    /// Where the settings could not be met as given (more connections than the file limit allows), one
    /// line saying so; empty otherwise.
    const std::string& connectionLimitNote() const { return _connectionLimitNote; }
    /// Stops taking connections; run() returns once the requests in progress are done or the grace period
    /// is over. Safe from any thread.
    void stop();
    /// Reopens the request log file (after it was rotated). Safe from any thread.
    void reopenLog();

    /// Why a title is refused, or nothing when it is acceptable: valid UTF-8, no control characters, at most
    /// `maxChars` characters.
    static std::optional<std::string> titleProblem(std::string_view title, std::size_t maxChars);
    /// Whether a file name under /play/ carries a content hash (then its content never changes): a part of
    /// at least 8 hexadecimal digits (with a digit among them, or 16 long), or of 8 letters and digits with
    /// at least one of each, after the name's first part and before the extension, between dots or dashes:
    /// "engine.3f2a9c1b.wasm", "app-Bx81Kq0z.js".
    static bool hasContentHash(std::string_view fileName);
    /// The content type of a file of the web instrument, by its extension; nothing for a kind not served.
    static std::optional<std::string> playContentType(std::string_view fileName);

private:
    class Upload;
    class RecentRecordings;
    /// A recording, and its share page once it has been made.
    struct Found {
        Recording recording;
        std::shared_ptr<const std::string> page;
    };

    std::optional<Found> findRecording(std::string_view name);
    Response handleShare(const Request& req);
    Response handleMedia(const Request& req);
    Response handlePlay(const Request& req);
    Response handleHealth(const Request& req);
    void log(const Request& req, const Response& res, std::chrono::nanoseconds took, std::uint64_t bytes);

    ServerConfig _config;
    RecordingStore* _store = nullptr;
    std::string _connectionLimitNote;
    std::unique_ptr<RecentRecordings> _recent;
    std::unique_ptr<AccessLog> _log;
    std::unique_ptr<HttpServer> _http;
};

} // namespace server
