#pragma once

#include "server/RecordingStore.h"
#include "server/ServerConfig.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
struct Response;
class ContentReader;
} // namespace httplib

namespace server {

class HttpServer;

/// The HTTP side of the sharing server: the home page, the upload page, the share page and the media files.
class ShareServer {
public:
    static constexpr std::string_view UPLOAD_PATH = "/dorovizeZirud/tackupload.cfm";
    static constexpr std::string_view SHARE_PATH = "/dorovizeZirud/tpShare.cfm";

    ShareServer(ServerConfig config, RecordingStore& store);
    ~ShareServer();

    /// Binds the listening socket; returns the port (useful with port 0). Throws std::runtime_error.
    int bind();
    /// Serves until stop(); returns false if serving could not start.
    bool run();
    /// Makes run() return once the requests in progress are done. Safe from any thread.
    void stop();
    bool isRunning() const;

    /// Why a title is refused, or nothing when it is acceptable: valid UTF-8, no control characters, at most
    /// `maxChars` characters.
    static std::optional<std::string> titleProblem(std::string_view title, std::size_t maxChars);

private:
    void handleUpload(const httplib::Request& req, httplib::Response& res,
                      const httplib::ContentReader& reader);
    void handleShare(const httplib::Request& req, httplib::Response& res);
    void handleMedia(const httplib::Request& req, httplib::Response& res);
    void log(const httplib::Request& req, const httplib::Response& res);

    ServerConfig _config;
    RecordingStore& _store;
    std::unique_ptr<HttpServer> _http;
    std::mutex _logMutex;
};

} // namespace server
