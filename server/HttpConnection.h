#pragma once

#include "server/HeadMemory.h"
#include "server/HttpServer.h"

#include <array>
#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <chrono>
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace server {

class HttpConnection;
using RequestParser = boost::beast::http::request_parser<boost::beast::http::buffer_body>;

/// One event loop, its thread, and the connections it serves.
struct EventLoop {
    // Before the loop: a connection still pending when the loop is destroyed takes itself off this list.
    std::list<HttpConnection*> connections;
    boost::asio::io_context io{1};
    boost::asio::steady_timer sweep{io};
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard;
    bool stopping = false;
    std::chrono::steady_clock::time_point graceEnd = std::chrono::steady_clock::time_point::max();
    /// Connections of this loop that may be closed to make room at the connection cap, as its last sweep
    /// counted them, less those other loops have since asked it to close; read and taken from any thread.
    std::atomic<long> sheddable{0};
    /// When the longest-waiting of them started waiting (steady clock ticks), as of the last sweep.
    std::atomic<std::chrono::steady_clock::rep> oldestWaiting{0};
    std::thread thread;
    /// Where closing connections of this loop drain what their clients still send: it is thrown away, so
    /// one buffer serves them all (their reads complete one at a time on the loop's thread).
    std::array<char, 16 * 1024> drain;
};

/// One client connection: reading a request's head and body under the limits' deadlines, and writing an
/// answer. Every wait has a deadline the loop's sweep enforces by cancelling the socket (expire()); a
/// silent connection costs no buffer: bytes are read only once they are there, into a buffer that grows
/// with them up to the head's limit.
class HttpConnection {
public:
    using Clock = std::chrono::steady_clock;
    enum class Phase { Idle, Head, Body, Busy, Write, Closing };

    HttpConnection(EventLoop& loop, boost::asio::ip::tcp::socket socket, const HttpServer::Limits& limits,
                   ServerMetrics& metrics, HeadMemory& headMemory);
    ~HttpConnection();

    EventLoop& loop;
    boost::asio::ip::tcp::socket socket;
    Phase phase = Phase::Idle;
    Clock::time_point deadline = Clock::time_point::max();
    Clock::time_point requestStart; ///< when the first byte of the request in progress came
    Clock::time_point waitingSince; ///< since when no complete request came (accept, or the last answer)
    bool expired = false;           ///< the sweep cut the wait in progress
    bool shed = false;              ///< closed to make room for a new connection
    std::list<HttpConnection*>::iterator self;

    /// Cuts the wait in progress (its deadline passed, or room is made).
    void expire();
    /// The next wait ends after the silence limit, or at `limit` if that comes first (and at the grace
    /// period's end when the server stops).
    void setDeadline(Clock::time_point limit);
    /// Whether the connection is waiting for a request it has not received whole (idle, or mid-head).
    bool awaitingRequest() const { return phase == Phase::Idle || phase == Phase::Head; }

    /// Reads up to the end of a request's head: then it is the first `headLength` bytes of buffered().
    /// A refusal with status 0 means: close without an answer (the client left, or went quiet while idle).
    boost::asio::awaitable<std::optional<Refusal>> readHead(std::size_t& headLength);
    std::string_view buffered() const;
    void consume(std::size_t bytes);
    /// Checks what the request line and headers say and fills `req`; on a fault, the refusal to give.
    std::optional<Refusal> parseHead(std::string_view head, RequestParser& parser, Request& req) const;
    /// The method and path of a request line already in the buffer, for the log of a request that failed
    /// before its head was complete.
    void describeUnfinished(Request& req) const;
    /// Drops what is buffered and gives its memory back (the connection is closed after its answer).
    void discardInput();
    /// Reads the body through `parser`, giving each piece to `sink` (or dropping it when there is none).
    /// Nothing once the body is in or the sink refused (then `refused` is set), else the refusal.
    boost::asio::awaitable<std::optional<Refusal>> readBody(RequestParser& parser, BodySink* sink,
                                                            std::size_t maxBytes, bool& refused);
    /// Sends "100 Continue"; false if the client is gone.
    boost::asio::awaitable<bool> sendContinue();
    /// Sends an answer (headers of `defaults` that it does not set itself included); false if the client
    /// did not take it.
    boost::asio::awaitable<bool> write(const Request& req, Response& res, bool close,
                                       const std::vector<std::pair<std::string, std::string>>& defaults,
                                       std::uint64_t& sent);
    /// Stops sending, then reads and drops what the client still sends for a moment before closing.
    boost::asio::awaitable<void> closeGently();

private:
    /// Keeps the head memory's count in step with the buffer; false when the server has no room for more.
    bool holdHead(std::size_t bytes);

    const HttpServer::Limits& _limits;
    ServerMetrics& _metrics;
    HeadMemory& _headMemory;
    boost::beast::flat_buffer _buffer;
    std::size_t _headHeld = 0; ///< bytes of this connection counted in the head memory
};

} // namespace server
