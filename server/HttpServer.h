#pragma once

#include "server/HttpMessage.h"
#include "server/Router.h"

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
        std::size_t maxConnections = 20000; ///< open connections in all (more: the longest waiting is closed)
        std::size_t headMemoryBytes = 64u << 20;   ///< held by all unfinished request heads (more: 503)
        std::size_t maxConnectionsPerAddress = 64; ///< open connections of one client address (more: 429)
        double requestsPerSecond = 50;             ///< sustained requests of one client address; 0: no limit
        double requestBurst = 200;                 ///< requests one address may make at once
        double uploadsPerMinute = 30;              ///< sustained uploads of one address; 0: no limit
        double uploadBurst = 10;                   ///< uploads one address may start at once
        std::size_t uploadsPerAddress = 4;         ///< uploads of one address in progress at once
        std::chrono::milliseconds gracePeriod{10000}; ///< how long a stop waits for requests in progress
    };

    using Handler = Router::Handler;
    using BodyHandler = Router::BodyHandler;
    /// The answer to a refusal of the core itself (400, 404, 408, 413, 429, 503...); without one, the
    /// refusal's own text answer.
    using ErrorPage = std::function<Response(const Refusal&)>;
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
