#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace server {

class ServerMetrics;

/// One request as the connection core read it: the request line and headers, checked, and where it came
/// from. Its body, if its route takes one, arrives through a BodySink.
struct Request {
    std::string method;
    std::string target;                                       ///< as sent, query included
    std::string path;                                         ///< the target up to '?', not decoded
    std::string query;                                        ///< after '?', not decoded
    int versionMinor = 1;                                     ///< 0 for HTTP/1.0, 1 for HTTP/1.1
    std::vector<std::pair<std::string, std::string>> headers; ///< names as sent
    std::optional<std::uint64_t> contentLength;
    bool chunked = false;
    std::string peerAddress;   ///< the socket's other end
    std::string clientAddress; ///< the peer, or the client a trusted proxy named in X-Forwarded-For

    /// The first header of that name (case-insensitive), or an empty text.
    std::string_view header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
    /// The decoded values of the query key `key`, in order.
    std::vector<std::string> queryValues(std::string_view key) const;
};

/// A file descriptor that closes itself.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : _fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    ~UniqueFd();
    int get() const { return _fd; }
    explicit operator bool() const { return _fd >= 0; }

private:
    int _fd = -1;
};

/// An answer: a status, headers, and a body that is either text in memory or a byte span of an open file.
struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    UniqueFd file; ///< when set, the body is `fileLength` bytes of this file from `fileOffset`
    std::uint64_t fileOffset = 0;
    std::uint64_t fileLength = 0;
    bool close = false; ///< close the connection after this answer

    /// Replaces a header of that name (case-insensitive) or adds it.
    void setHeader(std::string name, std::string value);
    std::string_view header(std::string_view name) const;
    void setContent(std::string text, std::string contentType);
    std::uint64_t bodyBytes() const { return file ? fileLength : body.size(); }
};

/// Receives the body of a request whose route takes one, piece by piece as it arrives.
class BodySink {
public:
    virtual ~BodySink() = default;
    /// The next piece of the body, on a connection thread (keep it short: an append to a file). Returns
    /// false to stop reading; finish() then gives the answer and the connection is closed.
    virtual bool data(std::string_view piece) = 0;
    /// The body ended, or data() refused. Runs on a worker thread, so it may sync files and write the
    /// database. Not called when the client left or was too slow: the sink is then destroyed.
    virtual Response finish() = 0;
};

/// The sharing server's connection core: event-driven, so a connection costs memory but no thread while it
/// waits. A few threads each run an event loop over their share of the connections; work that may block
/// (finishing an upload, health checks) goes to a small pool of worker threads. It reads requests through a
/// buffer, keeps connections alive between requests, holds every request to time and size limits over the
/// whole of it, and limits what one client address may open and send.
class HttpServer {
public:
    struct Limits {
        std::chrono::milliseconds silence{15000};  ///< longest wait for the next bytes (also keep-alive idle)
        std::chrono::milliseconds headTime{15000}; ///< longest time to send the request line and headers
        std::size_t headBytes = 64 * 1024;         ///< largest request line and headers together
        std::size_t targetBytes = 8 * 1024;        ///< longest request line (longer: 414)
        std::chrono::milliseconds bodyTime{600000}; ///< longest time from the end of the headers to the end
        std::size_t bodyBytes = 64 * 1024;          ///< largest body a route without a sink may be sent
        std::size_t maxConnections = 20000;         ///< open connections in all (more: 503)
        std::size_t maxConnectionsPerAddress = 64;  ///< open connections of one client address (more: 429)
        double requestsPerSecond = 50;              ///< sustained requests of one client address; 0: no limit
        double requestBurst = 200;                  ///< requests one address may make at once
        double uploadsPerMinute = 30;               ///< sustained uploads of one address; 0: no limit
        double uploadBurst = 10;                    ///< uploads one address may start at once
        std::size_t uploadsPerAddress = 4;          ///< uploads of one address in progress at once
        std::chrono::milliseconds gracePeriod{10000}; ///< how long a stop waits for requests in progress
    };

    using Handler = std::function<Response(const Request&)>;
    /// Opens a sink for a request's body, or answers at once (a refusal) before any body is read.
    using BodyHandler = std::function<std::variant<Response, std::unique_ptr<BodySink>>(const Request&)>;
    /// An answer made by the core itself (400, 404, 408, 413, 429, 503...): `why` says what went wrong.
    using ErrorPage = std::function<Response(int status, std::string_view why)>;
    /// Called once per answered request, on the thread that answered it.
    using Logger = std::function<void(const Request&, const Response&, std::chrono::nanoseconds took,
                                      std::uint64_t bytesSent)>;

    HttpServer(Limits limits, std::size_t threads, std::size_t workers);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    /// Routes by exact path. A HEAD request is served by the GET route and answered without a body.
    void get(std::string path, Handler handler);
    /// Routes GET and HEAD of every path that starts with `prefix`.
    void getPrefix(std::string prefix, Handler handler);
    /// Routes POST of `path` to a sink that takes a body of up to `maxBodyBytes`.
    void post(std::string path, std::size_t maxBodyBytes, BodyHandler handler);
    /// Routes GET of `path` to a handler that runs on a worker thread (it may block).
    void getBlocking(std::string path, Handler handler);
    void setErrorPage(ErrorPage page);
    void setLogger(Logger logger);
    /// Headers added to every answer that does not set them itself.
    void setDefaultHeaders(std::vector<std::pair<std::string, std::string>> headers);
    /// Peers whose X-Forwarded-For is believed: addresses or networks ("10.0.0.0/8", "::1"). Their own
    /// connections are not held to the per-address connection limit. Throws std::invalid_argument.
    void setTrustedProxies(const std::vector<std::string>& proxies);

    /// Binds and listens; returns the port (useful with port 0). Throws std::runtime_error.
    int listen(const std::string& host, int port);
    /// Serves until stop() has finished; returns false if serving could not start.
    bool run();
    /// Stops taking connections and lets the requests in progress finish, for up to the grace period; idle
    /// connections are closed at once, the rest after the grace period. Safe from any thread.
    void stop();

    const ServerMetrics& metrics() const;
    ServerMetrics& metrics();

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

} // namespace server
