/*
 * Carries one client connection through its requests as coroutines on an event loop. readHead()
 * collects a complete head in _buffer, parseHead() checks it and fills a Request, readBody() hands
 * the body to a sink, and write() sends the answer; closeGently() ends a connection after its last
 * one. Before waiting on the socket each step sets deadline, and expire() cancels the wait, so the
 * step resumes with an error and reads expired, shed and loop.stopping to choose its outcome.
 * phase tells how far the request has come, and _headHeld is this connection's share of the
 * server-wide HeadMemory.
 */
#include "server/HttpConnection.h"

#include "server/HeaderText.h"
#include "server/ServerMetrics.h"

#include <algorithm>
#include <array>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>
#include <cerrno>
#include <ctime>
#include <limits>
#include <unistd.h>

namespace server {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

namespace {

// The most read at once into the head buffer, and the size of the chunks in which bodies are
// received and files are sent.
constexpr std::size_t IO_CHUNK = 64 * 1024;
// A connection that is closed after an answer is drained this long, so that a client still sending (an
// upload that was refused) reads the answer instead of a reset.
constexpr std::chrono::milliseconds DRAIN_TIME{500};
// 1 MiB: closeGently() stops draining at this amount even if DRAIN_TIME has not run out.
constexpr std::size_t DRAIN_BYTES = 1u << 20;

// A status without a case here goes out as "Unknown", so a new status needs its phrase added.
const char* reasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 417:
        return "Expectation Failed";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    case 507:
        return "Insufficient Storage";
    default:
        return "Unknown";
    }
}

/// The Date header's value, made once a second per thread.
const std::string& httpDate() {
    // Each thread has its own copy, so no lock is needed. The text changes when a later call on
    // the same thread finds a new second, so a caller that keeps it must copy it.
    thread_local std::time_t made = 0;
    thread_local std::string text;
    const std::time_t now = std::time(nullptr);
    if (now != made) {
        made = now;
        std::tm tm{};
        gmtime_r(&now, &tm);
        char buf[64];
        std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
        text = buf;
    }
    return text;
}

// A Refusal left at its defaults, for the cases where nobody is left to answer or no answer is
// wanted.
Refusal closeQuietly() {
    return Refusal{};
}

} // namespace

// The buffer may grow to the head limit plus four bytes, the length of the CR LF CR LF that ends a
// head.
HttpConnection::HttpConnection(EventLoop& l, tcp::socket s, const HttpServer::Limits& limits,
                               ServerMetrics& metrics, HeadMemory& headMemory)
    : loop(l), socket(std::move(s)), waitingSince(Clock::now()), _limits(limits), _metrics(metrics),
      _headMemory(headMemory), _buffer(limits.headBytes + 4) {
    error_code ec;
    // readHead() calls read_some() directly after a wait; on a blocking socket a wake-up without
    // data would hold up the whole loop.
    socket.non_blocking(true, ec);
}

HttpConnection::~HttpConnection() {
    // Without this, a connection that ends in the middle of a head would leave its bytes in the
    // server-wide count for good.
    holdHead(0);
}

void HttpConnection::expire() {
    // A second call does nothing, so write() and closeGently() must reset expired before their own
    // waits can be cut off.
    if (expired)
        return;
    expired = true;
    error_code ec;
    socket.cancel(ec);
}

void HttpConnection::setDeadline(Clock::time_point limit) {
    // The nearer of the step's own limit and the silence limit, counted from now; calling this
    // before each wait is what restarts the silence limit. While the loop is stopping, a request
    // under way gets until graceEnd at most and an idle connection expires at once.
    deadline = std::min(limit, Clock::now() + _limits.silence);
    if (loop.stopping && phase != Phase::Idle)
        deadline = std::min(deadline, loop.graceEnd);
    if (loop.stopping && phase == Phase::Idle)
        deadline = Clock::now();
}

bool HttpConnection::holdHead(std::size_t bytes) {
    // A refused change alters neither count, so _headHeld stays equal to what HeadMemory has for
    // this connection. Shrinking is never refused, which is why calls with 0 ignore the result.
    if (!_headMemory.change(_headHeld, bytes))
        return false;
    _headHeld = bytes;
    return true;
}

std::string_view HttpConnection::buffered() const {
    // The view points into the buffer and is dead once the buffer is consumed, grown or shrunk;
    // readHead() takes a new one each round for that reason.
    const auto bytes = _buffer.data();
    return std::string_view(static_cast<const char*>(bytes.data()), bytes.size());
}

void HttpConnection::consume(std::size_t bytes) {
    _buffer.consume(bytes);
}

// Returns nothing once a whole head is at the front of _buffer, with its length, blank line
// included, in `headLength`; the head is left there for the caller to parse and then consume.
// Bytes after it may already be the body or the next request. On a Refusal `headLength` is not
// set.
asio::awaitable<std::optional<Refusal>> HttpConnection::readHead(std::size_t& headLength) {
    // Runs from the call, so waiting for the first byte counts too, and bytes that trickle in do
    // not extend it.
    const auto headDeadline = Clock::now() + _limits.headTime;
    std::size_t scanned = 0;
    phase = Phase::Idle;
    if (_buffer.size() == 0)
        _buffer.shrink_to_fit(); // an idle connection holds no buffer
    for (;;) {
        std::string_view data = buffered();
        // Blank lines before a request line are allowed and skipped.
        std::size_t blank = 0;
        while (scanned == 0 && blank + 1 < data.size() && data[blank] == '\r' && data[blank + 1] == '\n')
            blank += 2;
        if (blank > 0) {
            _buffer.consume(blank);
            continue;
        }
        // The first byte of a request starts its clock. From here a timeout is answered with 408,
        // while one on an idle connection closes it without a word.
        if (!data.empty() && phase != Phase::Head) {
            phase = Phase::Head;
            requestStart = Clock::now();
        }
        // Steps back three bytes, because the end mark may be split between reads. With 10 bytes
        // scanned that end in CR LF CR, the search starts at 7, finds the mark there when the LF
        // arrives, and gives a head of 11 bytes.
        const std::size_t from = scanned >= 3 ? scanned - 3 : 0;
        const auto end = data.find("\r\n\r\n", from);
        // Stops at the end of the head: what follows may be a body, where bare line feeds and NUL
        // bytes are allowed.
        const std::string_view checked = end == std::string_view::npos ? data : data.substr(0, end + 4);
        for (std::size_t i = from; i < checked.size(); ++i) {
            if (checked[i] == '\n' && (i == 0 || checked[i - 1] != '\r'))
                co_return Refusal{400, "Lines of a request must end with CR LF.", {}};
            if (checked[i] == '\0')
                co_return Refusal{400, "The request contains a NUL byte.", {}};
        }
        const auto lineEnd = checked.find("\r\n");
        // Measures the whole request line, method and version included. Until its end has arrived
        // everything received counts, so an endless first line is refused early.
        if ((lineEnd == std::string_view::npos ? checked.size() : lineEnd) > _limits.targetBytes)
            co_return Refusal{414, "The address is too long.", {}};
        if (end != std::string_view::npos) {
            // Only unfinished heads count against the bound, so the share is given back as soon as
            // the end is found.
            holdHead(0);
            headLength = end + 4;
            co_return std::nullopt;
        }
        // Tested after the search for the end, so a complete head may use the four extra bytes of
        // the buffer. It also keeps `room` below at least 5, as std::clamp needs an upper bound no
        // less than 1.
        if (data.size() >= _limits.headBytes)
            co_return Refusal{431, "The request's headers are too large.", {}};
        scanned = data.size();

        // Wait for bytes before taking memory for them, then take only what is there.
        setDeadline(headDeadline);
        error_code ec;
        co_await socket.async_wait(tcp::socket::wait_read, asio::redirect_error(asio::use_awaitable, ec));
        std::size_t n = 0;
        if (!ec) {
            const std::size_t ready = socket.available(ec);
            const std::size_t room = std::min(IO_CHUNK, _limits.headBytes + 4 - data.size());
            // At the end of the stream nothing is available, yet one byte is still asked for,
            // since the read is what reports the end.
            std::size_t want = std::clamp<std::size_t>(ready, 1, room);
            // Every head may have its allowance; past it, the buffer's growth is counted before it happens
            // (as the buffer grows: twice its size, at least what is wanted, at most the head limit), so the
            // bound holds at every moment. Without room for growth, what fits in the buffer is read.
            if (_buffer.capacity() < HeadMemory::ALLOWANCE)
                _buffer.reserve(HeadMemory::ALLOWANCE);
            const std::size_t size = _buffer.size();
            if (_buffer.capacity() - size < want) {
                // With 4096 bytes held and 10000 wanted, this is the larger of 8192 and 14096, cut
                // to the buffer's maximum. If the bound refuses that, `want` shrinks to the free
                // space, which is 0 when the buffer is full.
                const std::size_t grown = std::min(_buffer.max_size(), std::max(2 * size, size + want));
                if (!holdHead(std::max(grown, _headHeld)))
                    want = _buffer.capacity() - size;
            }
            // Also counts capacity kept from an earlier request, whose share was given back when
            // its head was complete. A buffer within the allowance is never refused here.
            if (!holdHead(std::max(_buffer.capacity(), _headHeld)) || want == 0) {
                _metrics.refusedHeadMemory.fetch_add(1, std::memory_order_relaxed);
                co_return Refusal{503, "The server is too busy to read this request; try again in a moment.",
                                  std::chrono::seconds(5)};
            }
            n = socket.read_some(_buffer.prepare(want), ec);
            _buffer.commit(n);
            // The socket can wake without data; nothing was committed, so the loop just waits
            // again under the same head deadline.
            if (ec == asio::error::would_block)
                continue;
        }
        if (ec && n == 0) {
            // Comes before the timeout, so a connection that was shed gets no answer even if it
            // has expired as well.
            if (shed)
                co_return closeQuietly();
            if (expired && phase == Phase::Head) {
                _metrics.timedOut.fetch_add(1, std::memory_order_relaxed);
                if (loop.stopping)
                    co_return Refusal{503, "The server is shutting down; try again in a moment.",
                                      std::chrono::seconds(5)};
                co_return Refusal{408, "The request's headers took too long to arrive.", {}};
            }
            co_return closeQuietly();
        }
    }
}

void HttpConnection::discardInput() {
    _buffer.clear();
    // clear() alone keeps the memory; it has to be freed before the share is given back, or the
    // count would fall below what is really held.
    _buffer.shrink_to_fit();
    holdHead(0);
}

// Fills in method, target and path from the raw first line, for a request whose head never reached
// parseHead(). It must run before discardInput() empties the buffer. From "GET /a?x=1 HTTP/1.1"
// the blanks at 3 and 10 give the target "/a?x=1" and the path "/a"; without a complete line of
// that form `req` is left as it was.
void HttpConnection::describeUnfinished(Request& req) const {
    const std::string_view data = buffered();
    const auto lineEnd = data.find("\r\n");
    if (lineEnd == std::string_view::npos)
        return;
    const std::string_view line = data.substr(0, lineEnd);
    const auto first = line.find(' ');
    const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos || first == 0)
        return;
    const std::string_view target = line.substr(first + 1, second - first - 1);
    if (target.empty() || target.front() != '/')
        return;
    req.method = std::string(line.substr(0, first));
    req.target = std::string(target);
    req.path = std::string(target.substr(0, target.find('?')));
}

// Feeds a complete head to the parser and copies what the server needs into `req`, so `req` does
// not depend on the buffer `head` points into. The checks after parsing make sure the body's
// length can be read in one way only. On a refusal `req` may be partly filled. The same parser
// then goes on to readBody().
std::optional<Refusal> HttpConnection::parseHead(std::string_view head, RequestParser& parser,
                                                 Request& req) const {
    const auto refuse = [](int status, std::string reason) { return Refusal{status, std::move(reason), {}}; };
    // Header lines folded onto the next line are obsolete and read differently by different servers.
    for (std::size_t at = head.find("\r\n"); at != std::string_view::npos && at + 2 < head.size();
         at = head.find("\r\n", at + 2)) {
        if (head[at + 2] == ' ' || head[at + 2] == '\t')
            return refuse(400, "Folded header lines are not accepted.");
    }
    // The same size as the buffer's maximum, so the parser does not refuse for length a head that
    // readHead() let through.
    parser.header_limit(static_cast<std::uint32_t>(_limits.headBytes + 4));
    // No limit yet (a route sets its own once it is known); this Beast takes "none" as zero.
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    error_code ec;
    std::size_t used = 0;
    // One put() may take only part of the input, so it is called until the header is done.
    while (!ec && used < head.size() && !parser.is_header_done())
        used += parser.put(asio::buffer(head.data() + used, head.size() - used), ec);
    if (ec || !parser.is_header_done()) {
        if (ec == http::error::bad_content_length)
            return refuse(400, "The Content-Length header is malformed, repeated or too large.");
        if (ec == http::error::bad_transfer_encoding)
            return refuse(400, "The Transfer-Encoding header is not one this server reads.");
        if (ec == http::error::bad_version)
            return refuse(505, "Only HTTP/1.0 and HTTP/1.1 are spoken here.");
        return refuse(400, "The request is malformed.");
    }
    const auto& h = parser.get();
    req.method = std::string(h.method_string());
    req.target = std::string(h.target());
    // "/a?b=1" gives the path "/a" and the query "b=1"; without a question mark the path is the
    // whole target and the query is empty.
    const auto q = req.target.find('?');
    req.path = req.target.substr(0, q);
    req.query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
    if (h.version() != 10 && h.version() != 11)
        return refuse(505, "Only HTTP/1.0 and HTTP/1.1 are spoken here.");
    // The version is ten times the major number plus the minor, so 11 leaves 1. write() uses this
    // to decide on a keep-alive header.
    req.versionMinor = h.version() % 10;
    std::size_t hosts = 0, lengths = 0, encodings = 0;
    req.headers.reserve(16);
    for (const auto& field : h) {
        req.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        const auto& name = req.headers.back().first;
        hosts += equalsIgnoringCase(name, "Host");
        if (equalsIgnoringCase(name, "Content-Length")) {
            ++lengths;
            // One number only: a list ("5, 5") is read differently by different servers.
            const std::string& v = req.headers.back().second;
            if (v.empty() || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return refuse(400, "The Content-Length header is malformed, repeated or too large.");
        }
        encodings += equalsIgnoringCase(name, "Transfer-Encoding");
    }
    if (lengths > 1)
        return refuse(400, "The Content-Length header is repeated.");
    // With both, one server could end the body by the length and another by the chunks, and they
    // would disagree on where the next request starts.
    if (lengths > 0 && encodings > 0)
        return refuse(400, "A request may not carry both Transfer-Encoding and Content-Length.");
    // A coding that does not end in chunked gives no way to tell where the body stops.
    if (encodings > 0 && !parser.chunked())
        return refuse(400, "The Transfer-Encoding header is not one this server reads.");
    // HTTP/1.0 may leave the host out; two are refused in either version.
    if (hosts > 1 || (hosts == 0 && req.versionMinor == 1))
        return refuse(400, "An HTTP/1.1 request must name its host once.");
    if (req.target.empty() || req.target.front() != '/')
        return refuse(400, "The request's address must be a path.");
    if (auto length = parser.content_length())
        req.contentLength = *length;
    req.chunked = parser.chunked();
    if (req.hasHeader("Expect") && !equalsIgnoringCase(trimBlanks(req.header("Expect")), "100-continue"))
        return refuse(417, "The only expectation this server meets is 100-continue.");
    return std::nullopt;
}

// Passes the decoded body to `sink` piece by piece; with a null sink it is read and dropped.
// `refused` is set when the sink turns a piece down, and the rest then stays unread. Bytes already
// in _buffer are parsed first, so the head must have been consumed before this call.
asio::awaitable<std::optional<Refusal>> HttpConnection::readBody(RequestParser& parser, BodySink* sink,
                                                                 std::size_t maxBytes, bool& refused) {
    phase = Phase::Body;
    // Replaces the unlimited setting parseHead() left, now that the caller knows how much is
    // allowed.
    parser.body_limit(maxBytes);
    const auto bodyDeadline = Clock::now() + _limits.bodyTime;
    std::vector<char> chunk(IO_CHUNK);
    while (!parser.is_done()) {
        parser.get().body().data = chunk.data();
        parser.get().body().size = chunk.size();
        setDeadline(bodyDeadline);
        error_code ec;
        co_await http::async_read_some(socket, _buffer, parser,
                                       asio::redirect_error(asio::use_awaitable, ec));
        // The parser lowers size to the space still free, so the difference is what it wrote:
        // 65536 minus 60000 left free is 5536 bytes. They go to the sink before the error is
        // looked at, because the last bytes can come together with one.
        const std::size_t got = chunk.size() - parser.get().body().size;
        if (got > 0 && sink && !sink->data(std::string_view(chunk.data(), got))) {
            refused = true;
            co_return std::nullopt;
        }
        // The chunk is merely full; the next round offers it empty again.
        if (ec == http::error::need_buffer)
            ec = {};
        if (!ec)
            continue;
        if (ec == http::error::body_limit)
            co_return Refusal{413, "The request's body is too large.", {}};
        if (expired) {
            _metrics.timedOut.fetch_add(1, std::memory_order_relaxed);
            if (loop.stopping)
                co_return Refusal{503, "The server is shutting down; try again in a moment.",
                                  std::chrono::seconds(5)};
            // Tells the two limits apart: past bodyDeadline the whole upload took too long, before
            // it the client sent nothing for the silence limit.
            if (Clock::now() >= bodyDeadline)
                co_return Refusal{408, "The upload took too long.", {}};
            co_return Refusal{408, "The upload stalled.", {}};
        }
        // The client has gone in the middle of its body, so there is nobody to answer.
        if (ec == http::error::end_of_stream || ec == asio::error::eof ||
            ec == asio::error::connection_reset || ec == http::error::partial_message)
            co_return closeQuietly();
        co_return Refusal{400, "The request's body is malformed.", {}};
    }
    co_return std::nullopt;
}

asio::awaitable<bool> HttpConnection::sendContinue() {
    static const std::string CONTINUE = "HTTP/1.1 100 Continue\r\n\r\n";
    error_code ec;
    // No limit of its own, which leaves the silence limit from setDeadline().
    setDeadline(Clock::time_point::max());
    co_await asio::async_write(socket, asio::buffer(CONTINUE), asio::redirect_error(asio::use_awaitable, ec));
    co_return !ec;
}

// Sends status line, headers and body, and returns whether all of it went out. `sent` must be 0 on
// entry, as it is also the position within the file part; it counts body bytes only, so that the
// caller knows how far a broken answer got.
asio::awaitable<bool> HttpConnection::write(const Request& req, Response& res, bool close,
                                            const std::vector<std::pair<std::string, std::string>>& defaults,
                                            std::uint64_t& sent) {
    phase = Phase::Write;
    // An answer to a timeout is written after expire() has run; without the reset expire() would
    // return early and this write could wait without end.
    expired = false;
    // These statuses have no body by HTTP's rules and get no Content-Length either. An answer to
    // HEAD does carry the length its body would have had.
    const bool noBody = res.status == 204 || res.status == 304 || (res.status >= 100 && res.status < 200);
    const bool headOnly = req.method == "HEAD" || noBody;
    std::string head;
    head.reserve(512);
    head += "HTTP/1.1 ";
    head += std::to_string(res.status);
    head += ' ';
    head += reasonPhrase(res.status);
    head += "\r\nDate: ";
    head += httpDate();
    head += "\r\n";
    for (const auto& [k, v] : res.headers) {
        head += k;
        head += ": ";
        head += v;
        head += "\r\n";
    }
    for (const auto& [k, v] : defaults) {
        // A header the response sets itself wins over the server's default.
        if (!res.header(k).empty())
            continue;
        head += k;
        head += ": ";
        head += v;
        head += "\r\n";
    }
    if (!noBody) {
        head += "Content-Length: ";
        head += std::to_string(res.bodyBytes());
        head += "\r\n";
    }
    // HTTP/1.1 connections stay open unless told otherwise, so only an HTTP/1.0 client has to be
    // told that this one does.
    if (close)
        head += "Connection: close\r\n";
    else if (req.versionMinor == 0)
        head += "Connection: keep-alive\r\n";
    head += "\r\n";

    error_code ec;
    setDeadline(Clock::time_point::max());
    if (headOnly || (!res.file && res.body.empty())) {
        co_await asio::async_write(socket, asio::buffer(head), asio::redirect_error(asio::use_awaitable, ec));
        co_return !ec;
    }
    if (!res.file) {
        // Head and body go out in one write without the body being copied behind the head.
        std::array<asio::const_buffer, 2> buffers{asio::buffer(head), asio::buffer(res.body)};
        co_await asio::async_write(socket, buffers, asio::redirect_error(asio::use_awaitable, ec));
        if (!ec)
            sent = res.body.size();
        co_return !ec;
    }
    co_await asio::async_write(socket, asio::buffer(head), asio::redirect_error(asio::use_awaitable, ec));
    if (ec)
        co_return false;
    // A part of 150000 bytes goes out as 65536, 65536 and 18928; a shorter one gets a chunk of
    // just its own size.
    std::vector<char> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(IO_CHUNK, res.fileLength)));
    while (sent < res.fileLength) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), res.fileLength - sent));
        ssize_t got;
        do {
            // pread() takes its position as an argument and leaves the descriptor's own offset
            // alone; a call interrupted by a signal is repeated.
            got = ::pread(res.file.get(), chunk.data(), want, static_cast<off_t>(res.fileOffset + sent));
        } while (got < 0 && errno == EINTR);
        if (got <= 0)
            co_return false; // the file shrank or failed: the client sees a short answer
        // Set anew for each chunk, so a long download may take as long as it needs while every
        // chunk gets through within the silence limit.
        setDeadline(Clock::time_point::max());
        co_await asio::async_write(socket, asio::buffer(chunk.data(), static_cast<std::size_t>(got)),
                                   asio::redirect_error(asio::use_awaitable, ec));
        if (ec)
            co_return false;
        sent += static_cast<std::uint64_t>(got);
    }
    co_return true;
}

asio::awaitable<void> HttpConnection::closeGently() {
    phase = Phase::Closing;
    error_code ec;
    // Tells the client that the answer is complete while its own bytes can still be received.
    socket.shutdown(tcp::socket::shutdown_send, ec);
    expired = false;
    // Set directly, since setDeadline() would apply the silence and shutdown limits instead of
    // this short one. When it passes, expire() cancels the read and the error ends the loop.
    deadline = Clock::now() + DRAIN_TIME;
    std::size_t drained = 0;
    while (!ec && drained < DRAIN_BYTES) {
        drained += co_await socket.async_read_some(asio::buffer(loop.drain),
                                                   asio::redirect_error(asio::use_awaitable, ec));
    }
    socket.close(ec);
}

} // namespace server
