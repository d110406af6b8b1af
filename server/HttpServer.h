#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace server {

/// The HTTP library's server with the connection handling the sharing server needs in the open: one request
/// a connection, read through a stream that enforces time and size limits over the whole request (the
/// library's own limits are per read, so a client sending a byte now and then could hold a request thread
/// for ever, and it takes any number of header lines), and a close that lets a refused client read its
/// answer before the rest of its upload is discarded.
class HttpServer : public httplib::Server {
public:
    struct Limits {
        std::chrono::milliseconds silence{15000};   ///< longest wait for the next bytes
        std::chrono::milliseconds headTime{15000};  ///< longest time to send the request line and headers
        std::size_t headBytes = 64 * 1024;          ///< largest request line and headers together
        std::chrono::milliseconds bodyTime{600000}; ///< longest time from the end of the headers to the end
        std::size_t bodyBytes = 64 * 1024;          ///< largest body, unless the route allows more
    };

    explicit HttpServer(Limits limits) : _limits(limits) {}

    /// The library listens with a queue of 5 waiting connections; with one request a connection, a burst of
    /// clients would have connection attempts dropped and retried a second later.
    bool widenBacklog(int backlog);

    /// Called from a handler or the pre-routing hook, on the request thread: the headers are in, and the
    /// body of this request may have up to `bodyBytes` bytes.
    static void headersRead(std::size_t bodyBytes);

private:
    bool process_and_close_socket(socket_t sock) override;

    Limits _limits;
};

} // namespace server
