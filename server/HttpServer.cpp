/*
 * Serves HTTP/1.0 and 1.1 with one coroutine per connection, spread over several single-threaded
 * event loops, plus a thread pool for blocking work. acceptLoop() hands each socket to a loop,
 * where session() repeats reading a head, checking it, finding the route, running the handler and
 * writing the answer. Reads and writes set a deadline that a periodic sweep on the same loop
 * enforces by cancelling the socket. Routes and settings are shared without a lock, so they must
 * be in place before run(). stop() closes the acceptor, drops idle connections and gives the
 * others a grace period.
 */
#include "server/HttpServer.h"
#include "server/HeaderText.h"

#include "server/ServerMetrics.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <limits>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

namespace {

// Limits a single read of a request head and sets the buffer size for bodies and files, so a
// transfer needs about this much memory however long it is.
constexpr std::size_t IO_CHUNK = 64 * 1024;
// How often each event loop looks for connections past their deadline.
constexpr std::chrono::milliseconds SWEEP_INTERVAL{100};
// A connection that is closed after an answer is drained this long, so that a client still sending (an
// upload that was refused) reads the answer instead of a reset.
constexpr std::chrono::milliseconds DRAIN_TIME{500};
// 1 MiB. Draining ends at this amount or at DRAIN_TIME, whichever comes first, so a client that
// keeps sending cannot hold the connection.
constexpr std::size_t DRAIN_BYTES = 1u << 20;

// The value 0 to 15 of a hex digit in either case, or -1 for another character, which is how
// decodeQueryPart() recognises a malformed escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// Percent-decodes a query key or value ('+' is a blank); a malformed escape is kept as it is.
std::string decodeQueryPart(std::string_view s) {
    // For example "a%2Fb+c" becomes "a/b c", while "100%" and "%4" stay as they are because two
    // hex digits must follow the percent sign. The output is no longer than the input, so one
    // reservation is enough.
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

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
    // Each thread has its own copy, so no lock is needed. The returned reference stays valid for
    // the thread's life, but its text changes on a later call in another second.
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

std::string addressText(const tcp::endpoint& endpoint) {
    asio::ip::address a = endpoint.address();
    // A socket that takes both families shows an IPv4 client as a mapped IPv6 address. Unwrapping
    // it gives one client one text, so its limits and the check for trusted proxies apply however
    // it connected.
    if (a.is_v6() && a.to_v6().is_v4_mapped())
        a = asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
    return a.to_string();
}

/// An address or a network that is trusted as a proxy.
struct Network {
    std::array<unsigned char, 16> bytes{};
    bool v6 = false;
    unsigned prefix = 0;

    // Compares the first `prefix` bits, a byte at a time. An IPv4 network does not match an IPv6
    // address or the reverse, and a prefix of 0 matches its whole family.
    bool contains(const asio::ip::address& a) const {
        if (a.is_v6() != v6)
            return false;
        std::array<unsigned char, 16> b{};
        if (v6) {
            auto x = a.to_v6().to_bytes();
            std::copy(x.begin(), x.end(), b.begin());
        } else {
            auto x = a.to_v4().to_bytes();
            std::copy(x.begin(), x.end(), b.begin());
        }
        unsigned bits = prefix;
        for (std::size_t i = 0; bits > 0; ++i) {
            const unsigned take = std::min(bits, 8u);
            // A /20 prefix takes 8, 8 and 4 bits, so its masks are 0xFF, 0xFF and 0xF0. The loop
            // ends when no bits are left, which for a full IPv6 address is after byte 15.
            const auto mask = static_cast<unsigned char>(0xFF << (8 - take));
            if ((bytes[i] & mask) != (b[i] & mask))
                return false;
            bits -= take;
        }
        return true;
    }
};

std::optional<asio::ip::address> parseAddress(std::string_view text) {
    error_code ec;
    auto a = asio::ip::make_address(std::string(text), ec);
    if (ec)
        return std::nullopt;
    // Unwrapped just as addressText() does it, so configured networks and peer addresses compare
    // in the same form.
    if (a.is_v6() && a.to_v6().is_v4_mapped())
        a = asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
    return a;
}

/// What each client address has open and how fast it asks: token buckets for requests and uploads, counts
/// of connections and uploads in progress. Sharded so that threads seldom wait on each other.
class AddressTable {
public:
    explicit AddressTable(const HttpServer::Limits& limits) : _limits(limits) {}

    // Counts the connection and returns true, or returns false and counts nothing. A caller that
    // got true owes one closeConnection(); one that got false must not call it, or it would take
    // away another connection's count.
    bool openConnection(const std::string& address) {
        Shard& s = shard(address);
        std::lock_guard lock(s.mutex);
        Entry& e = s.entries[address];
        if (e.connections >= _limits.maxConnectionsPerAddress)
            return false;
        ++e.connections;
        return true;
    }

    void closeConnection(const std::string& address) {
        Shard& s = shard(address);
        std::lock_guard lock(s.mutex);
        auto it = s.entries.find(address);
        if (it != s.entries.end() && it->second.connections > 0)
            --it->second.connections;
    }

    bool takeRequest(const std::string& address) {
        // A rate of zero or less turns the limit off, and then the table is not touched at all.
        if (_limits.requestsPerSecond <= 0)
            return true;
        Shard& s = shard(address);
        std::lock_guard lock(s.mutex);
        Entry& e = s.entries[address];
        return take(e.requests, _limits.requestsPerSecond, _limits.requestBurst);
    }

    enum class Upload { Ok, TooMany, TooFast };
    // Ok holds an upload slot until endUpload(). The number in progress is checked first, so an
    // upload refused as TooMany costs no token; one refused as TooFast takes no slot.
    Upload beginUpload(const std::string& address) {
        Shard& s = shard(address);
        std::lock_guard lock(s.mutex);
        Entry& e = s.entries[address];
        if (e.uploads >= _limits.uploadsPerAddress)
            return Upload::TooMany;
        if (_limits.uploadsPerMinute > 0 &&
            !take(e.uploadTokens, _limits.uploadsPerMinute / 60, _limits.uploadBurst))
            return Upload::TooFast;
        ++e.uploads;
        return Upload::Ok;
    }

    void endUpload(const std::string& address) {
        Shard& s = shard(address);
        std::lock_guard lock(s.mutex);
        auto it = s.entries.find(address);
        if (it != s.entries.end() && it->second.uploads > 0)
            --it->second.uploads;
    }

    /// Forgets addresses that hold nothing and whose buckets have filled up again.
    void prune() {
        const auto now = Clock::now();
        for (Shard& s : _shards) {
            std::lock_guard lock(s.mutex);
            for (auto it = s.entries.begin(); it != s.entries.end();) {
                Entry& e = it->second;
                // An entry with something open must stay, because closeConnection() and
                // endUpload() take their count back from it. The two minutes are measured from the
                // last time each bucket was asked.
                const bool idle = e.connections == 0 && e.uploads == 0 &&
                                  now - e.requests.at > std::chrono::minutes(2) &&
                                  now - e.uploadTokens.at > std::chrono::minutes(2);
                it = idle ? s.entries.erase(it) : std::next(it);
            }
        }
    }

private:
    struct Bucket {
        double tokens = -1; ///< below 0: not used yet (full)
        Clock::time_point at{};
    };
    struct Entry {
        std::size_t connections = 0;
        std::size_t uploads = 0;
        Bucket requests;
        Bucket uploadTokens;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Entry> entries;
    };

    // Refills the bucket for the time since the last call, up to `burst`, and takes one token if a
    // whole one is there. With 2 per second and a burst of 10, a bucket at 0.5 holds 2.5 a second
    // later and 1.5 after the request. The first call finds it full.
    static bool take(Bucket& b, double perSecond, double burst) {
        const auto now = Clock::now();
        if (b.tokens < 0) {
            b.tokens = burst;
        } else {
            b.tokens =
                std::min(burst, b.tokens + std::chrono::duration<double>(now - b.at).count() * perSecond);
        }
        // The time moves on even when the request is refused, since the tokens earned up to now
        // have just been added; leaving it would count them twice.
        b.at = now;
        if (b.tokens < 1)
            return false;
        b.tokens -= 1;
        return true;
    }

    Shard& shard(const std::string& address) {
        // The hash sends an address to the same one of 64 shards each time, so that shard's mutex
        // alone guards its entry. No method holds two shard locks at once.
        return _shards[std::hash<std::string>{}(address) % _shards.size()];
    }

    const HttpServer::Limits& _limits;
    std::array<Shard, 64> _shards;
};

struct Route {
    // Get runs its handler on the event loop, so the handler must be quick or it holds up the
    // loop's other connections; GetBlocking runs on the pool. Post uses bodyHandler and
    // maxBodyBytes in place of handler.
    enum class Kind { Get, GetBlocking, Post };
    Kind kind = Kind::Get;
    std::string path;
    bool prefix = false;
    HttpServer::Handler handler;
    HttpServer::BodyHandler bodyHandler;
    std::size_t maxBodyBytes = 0;
    std::size_t metric = 0;
};

struct Connection;

/// One event loop and the connections it serves.
struct Worker {
    // Before the loop: a connection still pending when the loop is destroyed takes itself off this list.
    std::list<Connection*> connections;
    // One thread runs each loop. A worker's connections, their phases and deadlines are touched on
    // that thread alone and therefore need no lock.
    asio::io_context io{1};
    asio::steady_timer sweep{io};
    // Keeps run() from returning while the loop has nothing to do; the sweep releases it at
    // shutdown once the last connection is gone.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard;
    bool stopping = false;
    std::thread thread;
};

struct Connection {
    // Idle is waiting for a request's first byte, Head and Body are reading, Busy is handler work
    // on the pool, Write is sending, Closing is draining. The phase decides how a timeout or a
    // shutdown ends the connection.
    enum class Phase { Idle, Head, Body, Busy, Write, Closing };

    Connection(Worker& w, tcp::socket s) : worker(w), socket(std::move(s)) {}

    Worker& worker;
    tcp::socket socket;
    beast::flat_buffer buffer;
    Phase phase = Phase::Idle;
    // The largest value means no limit, as during Busy. The sweep compares it with the clock, so a
    // deadline takes effect up to about one SWEEP_INTERVAL late.
    Clock::time_point deadline = Clock::time_point::max();
    Clock::time_point requestStart; ///< when the first byte of the request in progress came
    bool expired = false;
    // The connection's own place in worker.connections, which lets session() take it off the list
    // without searching.
    std::list<Connection*>::iterator self;

    // Cancels the pending socket operation, which then fails in the coroutine waiting for it;
    // `expired` tells that coroutine it was the clock. It acts once until the flag is cleared, so
    // a phase that needs a fresh timeout has to reset it.
    void expire() {
        if (expired)
            return;
        expired = true;
        error_code ec;
        socket.cancel(ec);
    }
};

/// Why reading a request stopped before it could be answered.
struct Failure {
    int status = 0; ///< 0: close without an answer (the client left, or an idle connection timed out)
    std::string why;
};

asio::awaitable<Response> runFinish(BodySink* sink) {
    // Runs on the pool while the calling coroutine is suspended. That coroutine owns the sink and
    // waits for this one to end, so the plain pointer stays valid.
    co_return sink->finish();
}

asio::awaitable<Response> runHandler(const HttpServer::Handler* handler, const Request* request) {
    co_return (*handler)(*request);
}

} // namespace

// The value of the first header of that name, or an empty view if there is none; hasHeader() tells
// an empty value from a missing one. The view points into the request and lasts as long as its
// headers do.
std::string_view Request::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (equalsIgnoringCase(k, name))
            return v;
    return {};
}

bool Request::hasHeader(std::string_view name) const {
    for (const auto& h : headers)
        if (equalsIgnoringCase(h.first, name))
            return true;
    return false;
}

// All values of a key, in order: in "a=1&b&a=2" the key "a" gives "1" and "2", and "b" gives one
// empty string. Keys are decoded before they are compared, so an escaped spelling matches too.
std::vector<std::string> Request::queryValues(std::string_view key) const {
    std::vector<std::string> out;
    std::string_view rest = query;
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        const auto eq = pair.find('=');
        if (decodeQueryPart(pair.substr(0, eq)) != key)
            continue;
        out.push_back(eq == std::string_view::npos ? std::string() : decodeQueryPart(pair.substr(eq + 1)));
    }
    return out;
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without this test, assigning an object to itself would close the very descriptor it is meant
    // to keep.
    if (this != &other) {
        if (_fd >= 0)
            ::close(_fd);
        _fd = std::exchange(other._fd, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (_fd >= 0)
        ::close(_fd);
}

void Response::setHeader(std::string name, std::string value) {
    // A header already there, in whatever case, is replaced in place, so setting one twice does
    // not send it twice.
    for (auto& [k, v] : headers) {
        if (equalsIgnoringCase(k, name)) {
            v = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
}

std::string_view Response::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (equalsIgnoringCase(k, name))
            return v;
    return {};
}

void Response::setContent(std::string text, std::string contentType) {
    body = std::move(text);
    // write() prefers a file over the body, so a file set earlier has to go; the assignment also
    // closes it.
    file = UniqueFd();
    setHeader("Content-Type", std::move(contentType));
}

struct HttpServer::Impl {
    // At least one loop and one pool thread exist whatever the caller asks for. That matters for
    // the loops: workers[0] also carries the acceptor and the prune timer.
    Impl(Limits l, std::size_t threadCount, std::size_t workerCount)
        : limits(l), addresses(limits), workers(std::max<std::size_t>(1, threadCount)),
          pool(std::max<std::size_t>(1, workerCount)) {}

    Limits limits;
    ServerMetrics metrics;
    // Keeps a reference to `limits`, so it must stay declared after it.
    AddressTable addresses;
    std::vector<Route> routes;
    std::vector<std::pair<std::string, std::string>> defaultHeaders;
    std::vector<Network> trusted;
    ErrorPage errorPage;
    Logger logger;

    std::vector<Worker> workers;
    asio::thread_pool pool;
    // Runs on workers[0].io, like pruneTimer; both have to be declared after `workers`, so that
    // they are destroyed before their loop.
    std::optional<tcp::acceptor> acceptor;
    std::atomic<std::size_t> nextWorker{0};
    std::atomic<std::size_t> open{0};
    std::atomic<bool> stopping{false};
    // Written in beginStop() before it posts to the loops. A loop reads it only after that posted
    // task has set its `stopping`, which puts the write before the read without a lock.
    Clock::time_point graceEnd = Clock::time_point::max();
    asio::steady_timer pruneTimer{workers[0].io};

    // An exact route wins over any prefix, whatever the order of registration; among prefixes the
    // longest wins. With "/a/" and "/a/b/", the path "/a/b/c" goes to the second. The pointer
    // leads into `routes`, so adding a route while requests are served would leave it dangling.
    const Route* findRoute(std::string_view path) const {
        const Route* best = nullptr;
        for (const Route& r : routes) {
            if (!r.prefix && r.path == path)
                return &r;
            if (r.prefix && path.substr(0, r.path.size()) == r.path &&
                (!best || best->path.size() < r.path.size()))
                best = &r;
        }
        return best;
    }

    bool isTrusted(const std::string& address) const {
        if (trusted.empty())
            return false;
        auto a = parseAddress(address);
        if (!a)
            return false;
        for (const Network& n : trusted)
            if (n.contains(*a))
                return true;
        return false;
    }

    /// The client a trusted proxy says it forwards for: the last address of X-Forwarded-For that is not a
    /// trusted proxy itself.
    std::string clientOf(const Request& req) const {
        // Read from the right, because each proxy appends the address it saw. For "x, y" from a
        // trusted peer, y is taken first, and x follows only if y is a trusted proxy too. An entry
        // that is not an address ends the walk and keeps the last good one. Call it for trusted
        // peers alone: anyone can send this header.
        std::string_view list = req.header("X-Forwarded-For");
        std::string client = req.peerAddress;
        while (!list.empty()) {
            const auto comma = list.rfind(',');
            std::string_view item =
                trimBlanks(comma == std::string_view::npos ? list : list.substr(comma + 1));
            list = comma == std::string_view::npos ? std::string_view() : list.substr(0, comma);
            auto a = parseAddress(item);
            if (!a)
                break;
            client = a->to_string();
            if (!isTrusted(client))
                break;
        }
        return client;
    }

    Response errorResponse(int status, std::string_view why) {
        Response r = errorPage ? errorPage(status, why) : Response{};
        if (!errorPage)
            r.setContent("Error: " + std::string(why) + "\n", "text/plain; charset=utf-8");
        // Set after the error page has run, so the answer carries the status asked for whatever
        // the page put there.
        r.status = status;
        return r;
    }

    // ---- serving -------------------------------------------------------------------------------------

    void setDeadline(Connection& c, Clock::time_point limit) {
        // `limit` is a fixed end for the whole phase, while the silence limit starts anew with
        // each call. With 10 s left to `limit` and 30 s of silence allowed, the deadline is 10 s
        // away. Passing the largest time leaves the silence limit alone.
        c.deadline = std::min(limit, Clock::now() + limits.silence);
        if (c.worker.stopping && c.phase != Connection::Phase::Idle)
            c.deadline = std::min(c.deadline, graceEnd);
        // The next sweep then ends a connection that waits for a request during shutdown.
        if (c.worker.stopping && c.phase == Connection::Phase::Idle)
            c.deadline = Clock::now();
    }

    /// Reads up to the end of a request's headers; the head is then the first `headLength` bytes of the
    /// connection's buffer.
    asio::awaitable<std::optional<Failure>> readHead(Connection& c, std::size_t& headLength) {
        // Fixed before the loop, so a client that sends its headers a byte at a time gets no
        // extension. It also covers the wait for the first byte.
        const auto headDeadline = Clock::now() + limits.headTime;
        std::size_t scanned = 0;
        c.phase = Connection::Phase::Idle;
        for (;;) {
            auto bytes = c.buffer.data();
            std::string_view data(static_cast<const char*>(bytes.data()), bytes.size());
            // Blank lines before a request line are allowed and skipped.
            std::size_t blank = 0;
            while (scanned == 0 && blank + 1 < data.size() && data[blank] == '\r' && data[blank + 1] == '\n')
                blank += 2;
            if (blank > 0) {
                c.buffer.consume(blank);
                continue;
            }
            // The first byte ends the idle state: from here a timeout gets an answer, and the
            // request's duration is counted.
            if (!data.empty() && c.phase != Connection::Phase::Head) {
                c.phase = Connection::Phase::Head;
                c.requestStart = Clock::now();
            }
            // The blank line that ends the headers may be split between two reads, so the search
            // steps back 3 bytes: after 100 scanned bytes it resumes at 97. Bytes before that need
            // no second look.
            const std::size_t from = scanned >= 3 ? scanned - 3 : 0;
            const auto end = data.find("\r\n\r\n", from);
            // What follows the headers may be a body, where bare line feeds and NUL bytes are
            // legitimate, so the check stops at their end.
            const std::string_view checked = end == std::string_view::npos ? data : data.substr(0, end + 4);
            for (std::size_t i = from; i < checked.size(); ++i) {
                if (checked[i] == '\n' && (i == 0 || checked[i - 1] != '\r'))
                    co_return Failure{400, "Lines of a request must end with CR LF"};
                if (checked[i] == '\0')
                    co_return Failure{400, "The request contains a NUL byte"};
            }
            const auto lineEnd = checked.find("\r\n");
            // Measures the whole request line, method and version included. It also works before
            // the line is complete, so an endless address is refused early.
            if ((lineEnd == std::string_view::npos ? checked.size() : lineEnd) > limits.targetBytes)
                co_return Failure{414, "The address is too long"};
            if (end != std::string_view::npos) {
                headLength = end + 4;
                co_return std::nullopt;
            }
            if (data.size() >= limits.headBytes)
                co_return Failure{431, "The request's headers are too large"};
            scanned = data.size();

            setDeadline(c, headDeadline);
            error_code ec;
            // The check above leaves data.size() below headBytes, so the room is at least 5 bytes
            // and the subtraction cannot wrap.
            const std::size_t room = std::min(IO_CHUNK, limits.headBytes + 4 - data.size());
            const std::size_t n = co_await c.socket.async_read_some(
                c.buffer.prepare(room), asio::redirect_error(asio::use_awaitable, ec));
            c.buffer.commit(n);
            if (ec && n == 0) {
                // A timeout in the middle of a request is answered; one on an idle connection, or
                // a client that left, falls through to a silent close.
                if (c.expired && c.phase == Connection::Phase::Head) {
                    metrics.timedOut.fetch_add(1, std::memory_order_relaxed);
                    if (c.worker.stopping)
                        co_return Failure{503, "The server is shutting down"};
                    co_return Failure{408, "The request's headers took too long"};
                }
                co_return Failure{};
            }
        }
    }

    /// Checks what the request line and headers say and fills `req`; on a fault, the answer to give.
    std::optional<Failure> parseHead(std::string_view head, http::request_parser<http::buffer_body>& parser,
                                     Request& req) {
        // Header lines folded onto the next line are obsolete and read differently by different servers.
        for (std::size_t at = head.find("\r\n"); at != std::string_view::npos && at + 2 < head.size();
             at = head.find("\r\n", at + 2)) {
            if (head[at + 2] == ' ' || head[at + 2] == '\t')
                return Failure{400, "Folded header lines are not accepted"};
        }
        parser.header_limit(static_cast<std::uint32_t>(limits.headBytes + 4));
        // No limit yet (a route sets its own once it is known); this Beast takes "none" as zero.
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());
        error_code ec;
        std::size_t used = 0;
        // Only the head is offered to the parser. Body bytes that arrived with it stay in the
        // connection's buffer, where readBody() finds them.
        while (!ec && used < head.size() && !parser.is_header_done())
            used += parser.put(asio::buffer(head.data() + used, head.size() - used), ec);
        if (ec || !parser.is_header_done()) {
            if (ec == http::error::bad_content_length)
                return Failure{400, "The Content-Length header is malformed, repeated or too large"};
            if (ec == http::error::bad_transfer_encoding)
                return Failure{400, "The Transfer-Encoding header is not one this server reads"};
            if (ec == http::error::bad_version)
                return Failure{505, "Only HTTP/1.0 and HTTP/1.1 are spoken here"};
            return Failure{400, "The request is malformed (" + ec.message() + ")"};
        }
        const auto& h = parser.get();
        req.method = std::string(h.method_string());
        req.target = std::string(h.target());
        const auto q = req.target.find('?');
        // For "/a?b=1" the path is "/a" and the query "b=1". The path is not percent-decoded, so
        // routes are compared with the text as it was sent.
        req.path = req.target.substr(0, q);
        req.query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
        if (h.version() != 10 && h.version() != 11)
            return Failure{505, "Only HTTP/1.0 and HTTP/1.1 are spoken here"};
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
                if (v.empty() ||
                    !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
                    return Failure{400, "The Content-Length header is malformed, repeated or too large"};
            }
            encodings += equalsIgnoringCase(name, "Transfer-Encoding");
        }
        if (lengths > 1)
            return Failure{400, "The Content-Length header is repeated"};
        if (lengths > 0 && encodings > 0)
            return Failure{400, "A request may not carry both Transfer-Encoding and Content-Length"};
        if (encodings > 0 && !parser.chunked())
            return Failure{400, "The Transfer-Encoding header is not one this server reads"};
        // HTTP/1.1 requires exactly one Host header; HTTP/1.0 may leave it out but may not repeat
        // it.
        if (hosts > 1 || (hosts == 0 && req.versionMinor == 1))
            return Failure{400, "An HTTP/1.1 request must name its host once"};
        if (req.target.empty() || req.target.front() != '/')
            return Failure{400, "The request's address must be a path"};
        if (auto length = parser.content_length())
            req.contentLength = *length;
        req.chunked = parser.chunked();
        if (req.hasHeader("Expect") && !equalsIgnoringCase(trimBlanks(req.header("Expect")), "100-continue"))
            return Failure{417, "The only expectation this server meets is 100-continue"};
        return std::nullopt;
    }

    /// Reads the body through `parser`, giving each piece to `sink` (or dropping it when there is none).
    /// Returns a failure, or nothing once the body is in or the sink refused (then `refused` is set).
    asio::awaitable<std::optional<Failure>> readBody(Connection& c,
                                                     http::request_parser<http::buffer_body>& parser,
                                                     BodySink* sink, std::size_t maxBytes, bool& refused) {
        c.phase = Connection::Phase::Body;
        // Replaces the open limit from parseHead(). It stops a chunked body as it grows; a
        // declared length over the limit is turned away by the callers before they get here.
        parser.body_limit(maxBytes);
        const auto bodyDeadline = Clock::now() + limits.bodyTime;
        std::vector<char> chunk(IO_CHUNK);
        while (!parser.is_done()) {
            // The parser moves these on as it fills the chunk, so both are set again before each
            // read. Afterwards `size` is the space left: 65536 with 60000 left means 5536 bytes
            // came.
            parser.get().body().data = chunk.data();
            parser.get().body().size = chunk.size();
            setDeadline(c, bodyDeadline);
            error_code ec;
            co_await http::async_read_some(c.socket, c.buffer, parser,
                                           asio::redirect_error(asio::use_awaitable, ec));
            const std::size_t got = chunk.size() - parser.get().body().size;
            // Data is handed on before the error is looked at, since a read can deliver bytes and
            // an error together. The sink runs on the event loop, so a slow one delays the loop's
            // other connections.
            if (got > 0 && sink && !sink->data(std::string_view(chunk.data(), got))) {
                refused = true;
                co_return std::nullopt;
            }
            // The parser says this when the chunk is full, which is normal here: the next round
            // gives it an empty one.
            if (ec == http::error::need_buffer)
                ec = {};
            if (!ec)
                continue;
            if (ec == http::error::body_limit)
                co_return Failure{413, "The request's body is too large"};
            if (c.expired) {
                metrics.timedOut.fetch_add(1, std::memory_order_relaxed);
                if (c.worker.stopping)
                    co_return Failure{503, "The server is shutting down"};
                // Tells the two limits apart: past bodyDeadline the whole upload was too slow,
                // otherwise the client sent nothing for the silence limit.
                if (Clock::now() >= bodyDeadline)
                    co_return Failure{408, "The upload took too long"};
                co_return Failure{408, "The upload stalled"};
            }
            if (ec == http::error::end_of_stream || ec == asio::error::eof ||
                ec == asio::error::connection_reset || ec == http::error::partial_message)
                co_return Failure{};
            co_return Failure{400, "The request's body is malformed (" + ec.message() + ")"};
        }
        co_return std::nullopt;
    }

    /// Sends an answer; false if the client did not take it.
    asio::awaitable<bool> write(Connection& c, const Request& req, Response& res, bool close,
                                std::uint64_t& sent) {
        c.phase = Connection::Phase::Write;
        // A read that timed out left this set, and expire() does nothing while it is. Without the
        // reset, the error answer itself could not time out.
        c.expired = false;
        const bool noBody = res.status == 204 || res.status == 304 || (res.status >= 100 && res.status < 200);
        // A HEAD answer still states the Content-Length a GET would have; 1xx, 204 and 304 answers
        // leave the header out as well as the body.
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
        for (const auto& [k, v] : defaultHeaders) {
            // A handler's own non-empty value wins over the default of the same name.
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
        if (close)
            head += "Connection: close\r\n";
        else if (req.versionMinor == 0)
            head += "Connection: keep-alive\r\n";
        head += "\r\n";

        error_code ec;
        setDeadline(c, Clock::time_point::max());
        if (headOnly || (!res.file && res.body.empty())) {
            co_await asio::async_write(c.socket, asio::buffer(head),
                                       asio::redirect_error(asio::use_awaitable, ec));
            co_return !ec;
        }
        if (!res.file) {
            // Head and body go out in one gathered write without being copied together. Both
            // strings must stay unchanged until it ends, which holds because this coroutine is
            // suspended meanwhile.
            std::array<asio::const_buffer, 2> buffers{asio::buffer(head), asio::buffer(res.body)};
            co_await asio::async_write(c.socket, buffers, asio::redirect_error(asio::use_awaitable, ec));
            if (!ec)
                sent = res.body.size();
            co_return !ec;
        }
        co_await asio::async_write(c.socket, asio::buffer(head),
                                   asio::redirect_error(asio::use_awaitable, ec));
        if (ec)
            co_return false;
        // A file goes out in chunks of at most 64 KiB: 100000 bytes as 65536 and then 34464. A
        // smaller file gets a buffer of its own size.
        std::vector<char> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(IO_CHUNK, res.fileLength)));
        while (sent < res.fileLength) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), res.fileLength - sent));
            ssize_t got;
            do {
                // pread() takes the offset as an argument and does not use the descriptor's
                // position; fileOffset lets a part of the file be sent.
                got = ::pread(res.file.get(), chunk.data(), want, static_cast<off_t>(res.fileOffset + sent));
            } while (got < 0 && errno == EINTR);
            if (got <= 0)
                co_return false; // the file shrank or failed: the client sees a short answer
            // Renewed for each chunk, so a long download may go on as long as the client keeps
            // taking data.
            setDeadline(c, Clock::time_point::max());
            co_await asio::async_write(c.socket, asio::buffer(chunk.data(), static_cast<std::size_t>(got)),
                                       asio::redirect_error(asio::use_awaitable, ec));
            if (ec)
                co_return false;
            sent += static_cast<std::uint64_t>(got);
        }
        co_return true;
    }

    /// Stops sending, then reads and drops what the client still sends for a moment before closing.
    asio::awaitable<void> closeGently(Connection& c) {
        c.phase = Connection::Phase::Closing;
        error_code ec;
        // The client sees the end of the answer, while this side can still read. Closing with
        // unread data would make TCP send a reset, which can destroy an answer the client has not
        // read yet.
        c.socket.shutdown(tcp::socket::shutdown_send, ec);
        c.expired = false;
        c.deadline = Clock::now() + DRAIN_TIME;
        std::size_t drained = 0;
        std::array<char, 16 * 1024> sink;
        while (!ec && drained < DRAIN_BYTES) {
            drained += co_await c.socket.async_read_some(asio::buffer(sink),
                                                         asio::redirect_error(asio::use_awaitable, ec));
        }
        c.socket.close(ec);
    }

    void finishRequest(const Request& req, const Response& res, std::size_t metric, Clock::time_point started,
                       std::uint64_t sent) {
        const auto took = Clock::now() - started;
        metrics.countRequest(metric, res.status, took);
        if (logger)
            logger(req, res, took, sent);
    }

    asio::awaitable<void> refuseConnection(Connection& c, const std::string& peer, int status,
                                           std::string_view why) {
        // No request was read, so the dashes stand in for method and path in the log. The method
        // is not HEAD, so write() sends the body too.
        Request req;
        req.peerAddress = req.clientAddress = peer;
        req.method = "-";
        req.path = "-";
        Response res = errorResponse(status, why);
        if (status == 429 || status == 503)
            res.setHeader("Retry-After", "5");
        const auto started = Clock::now();
        std::uint64_t sent = 0;
        co_await write(c, req, res, true, sent);
        finishRequest(req, res, 0, started, sent);
        co_await closeGently(c);
    }

    asio::awaitable<void> session(std::shared_ptr<Connection> conn) {
        Connection& c = *conn;
        Worker& w = c.worker;
        // The list holds a plain pointer, so the entry must go before the connection does.
        // Unregister sees to that on each way out of the coroutine and also takes back the count
        // that acceptLoop() added.
        c.self = w.connections.insert(w.connections.end(), &c);
        struct Unregister {
            Impl& impl;
            Connection& c;
            ~Unregister() {
                c.worker.connections.erase(c.self);
                impl.open.fetch_sub(1);
                impl.metrics.openConnections.fetch_sub(1, std::memory_order_relaxed);
            }
        } unregister{*this, c};

        error_code ec;
        // Small answers go out at once instead of waiting for earlier data to be acknowledged.
        c.socket.set_option(tcp::no_delay(true), ec);
        const auto endpoint = c.socket.remote_endpoint(ec);
        if (ec)
            co_return;
        const std::string peer = addressText(endpoint);
        // acceptLoop() has already counted this connection, hence "greater than": with a limit of
        // 100 the 101st is refused.
        if (open.load() > limits.maxConnections) {
            metrics.refusedFull.fetch_add(1, std::memory_order_relaxed);
            co_await refuseConnection(c, peer, 503, "The server is busy; try again in a moment");
            co_return;
        }
        // A proxy brings many clients from one address, so the limit on connections per address
        // does not apply to it. Its requests are still limited, by the client address it forwards.
        const bool trustedPeer = isTrusted(peer);
        if (!trustedPeer && !addresses.openConnection(peer)) {
            metrics.refusedAddressLimit.fetch_add(1, std::memory_order_relaxed);
            co_await refuseConnection(c, peer, 429, "Too many connections from your address");
            co_return;
        }
        // Declared after `peer`, so it is destroyed first and its reference is still good. A
        // trusted peer was not counted, hence the null table.
        struct Release {
            AddressTable* table;
            const std::string& peer;
            ~Release() {
                if (table)
                    table->closeConnection(peer);
            }
        } release{trustedPeer ? nullptr : &addresses, peer};

        for (;;) {
            std::size_t headLength = 0;
            auto failure = co_await readHead(c, headLength);
            // Timed from the request's first byte, so the idle wait on a kept connection does not
            // count as part of the request.
            const auto started = c.phase == Connection::Phase::Head ? c.requestStart : Clock::now();
            Request req;
            req.peerAddress = req.clientAddress = peer;
            http::request_parser<http::buffer_body> parser;
            std::size_t metric = 0;
            bool close = false;
            Response res;
            if (!failure) {
                auto bytes = c.buffer.data();
                failure = parseHead(std::string_view(static_cast<const char*>(bytes.data()), headLength),
                                    parser, req);
                // Done after parsing because the head is a view into this buffer; `req` and the
                // parser hold copies by now. What remains is the body or the next request.
                c.buffer.consume(headLength);
            }
            if (failure && failure->status == 0)
                break;
            if (!failure) {
                if (trustedPeer)
                    req.clientAddress = clientOf(req);
                close = !parser.keep_alive() || w.stopping;
                // An answer given without reading this body must close the connection, or the
                // body's bytes would be taken for the next request.
                const bool hasBody = req.chunked || req.contentLength.value_or(0) > 0;
                const Route* route = findRoute(req.path);
                const bool isGet = req.method == "GET" || req.method == "HEAD";
                if (route)
                    metric = route->metric;
                // Asked before the route is looked at, so requests for unknown addresses use up
                // the client's tokens too.
                if (!addresses.takeRequest(req.clientAddress)) {
                    metrics.limitedRequests.fetch_add(1, std::memory_order_relaxed);
                    res = errorResponse(429, "Too many requests from your address; slow down");
                    res.setHeader("Retry-After", "1");
                    close = close || hasBody;
                } else if (!route) {
                    res = errorResponse(404, "Not found");
                    close = close || hasBody;
                } else if ((route->kind == Route::Kind::Post) != (req.method == "POST") ||
                           (route->kind != Route::Kind::Post && !isGet)) {
                    // HEAD is accepted wherever GET is; the handler sees the method, and write()
                    // leaves the body out.
                    res = errorResponse(405, "This address does not take " + req.method + " requests");
                    res.setHeader("Allow", route->kind == Route::Kind::Post ? "POST" : "GET, HEAD");
                    close = close || hasBody;
                } else if (route->kind == Route::Kind::Post) {
                    auto outcome = co_await serveBody(c, *route, parser, req, res, close);
                    if (outcome)
                        failure = std::move(outcome);
                    if (failure && failure->status == 0)
                        break;
                } else {
                    if (hasBody) {
                        bool refused = false;
                        if (req.contentLength.value_or(0) > limits.bodyBytes)
                            failure = Failure{413, "This address takes no request body"};
                        else
                            failure = co_await readBody(c, parser, nullptr, limits.bodyBytes, refused);
                        if (failure && failure->status == 0)
                            break;
                    }
                    if (!failure) {
                        try {
                            if (route->kind == Route::Kind::GetBlocking) {
                                // The client is waiting for the server here, so no read or write
                                // limit applies. Awaiting the pool brings the coroutine back to
                                // its own loop, where the connection may be touched again.
                                c.phase = Connection::Phase::Busy;
                                c.deadline = Clock::time_point::max();
                                res = co_await asio::co_spawn(pool, runHandler(&route->handler, &req),
                                                              asio::use_awaitable);
                            } else {
                                res = route->handler(req);
                            }
                        } catch (const std::exception& e) {
                            res = errorResponse(500, "The server failed to answer this request");
                        }
                    }
                }
            }
            if (failure) {
                res = errorResponse(failure->status, failure->why);
                if (failure->status == 503)
                    res.setHeader("Retry-After", "5");
                // After a failure it is unknown where the next request would begin, so the
                // connection cannot be used again.
                close = true;
            }
            // Asked again because a shutdown may have begun while the handler ran.
            close = close || res.close || w.stopping;
            std::uint64_t sent = 0;
            const bool written = co_await write(c, req, res, close, sent);
            finishRequest(req, res, metric, started, sent);
            // The client may have got part of an answer, so nothing more can be sent on this
            // connection; it closes at once, without draining.
            if (!written)
                break;
            if (close) {
                co_await closeGently(c);
                co_return;
            }
        }
        c.socket.close(ec);
    }

    /// A request to a route that takes a body: the address's upload limits, the sink, the body, the answer.
    asio::awaitable<std::optional<Failure>> serveBody(Connection& c, const Route& route,
                                                      http::request_parser<http::buffer_body>& parser,
                                                      const Request& req, Response& res, bool& close) {
        // Such a body is not going to be read, so the connection closes even if bodyHandler
        // supplies the answer.
        if (req.contentLength && *req.contentLength > route.maxBodyBytes)
            close = true;
        switch (addresses.beginUpload(req.clientAddress)) {
        case AddressTable::Upload::TooMany:
            metrics.limitedUploads.fetch_add(1, std::memory_order_relaxed);
            res = errorResponse(429, "Too many uploads from your address at once");
            res.setHeader("Retry-After", "5");
            close = true;
            co_return std::nullopt;
        case AddressTable::Upload::TooFast:
            metrics.limitedUploads.fetch_add(1, std::memory_order_relaxed);
            res = errorResponse(429, "Too many uploads from your address; try again later");
            res.setHeader("Retry-After", "60");
            close = true;
            co_return std::nullopt;
        case AddressTable::Upload::Ok:
            break;
        }
        // Gives the upload slot back on each way out from here, a failed read or a client that
        // left included. The refusals above return before it exists, since they hold no slot.
        struct End {
            AddressTable& table;
            const std::string& address;
            ~End() { table.endUpload(address); }
        } end{addresses, req.clientAddress};

        std::unique_ptr<BodySink> sink;
        try {
            // The handler sees the headers before a byte of the body is read. It returns either an
            // answer, which ends the request here, or a sink for the body.
            auto opened = route.bodyHandler(req);
            if (auto* answer = std::get_if<Response>(&opened)) {
                res = std::move(*answer);
                close = close || req.chunked || req.contentLength.value_or(0) > 0;
                co_return std::nullopt;
            }
            sink = std::move(std::get<std::unique_ptr<BodySink>>(opened));
        } catch (const std::exception&) {
            res = errorResponse(500, "The server failed to answer this request");
            close = true;
            co_return std::nullopt;
        }
        if (req.contentLength && *req.contentLength > route.maxBodyBytes)
            co_return Failure{413, "The request's body is too large"};
        // The client is waiting for this before it sends the body, so it comes after the checks
        // that could still refuse the upload. HTTP/1.0 has no such interim answer.
        if (req.versionMinor == 1 && equalsIgnoringCase(trimBlanks(req.header("Expect")), "100-continue")) {
            static const std::string CONTINUE = "HTTP/1.1 100 Continue\r\n\r\n";
            error_code ec;
            setDeadline(c, Clock::time_point::max());
            co_await asio::async_write(c.socket, asio::buffer(CONTINUE),
                                       asio::redirect_error(asio::use_awaitable, ec));
            if (ec)
                co_return Failure{};
        }
        bool refused = false;
        // On a failure the sink is destroyed without finish(), so a sink has to count as abandoned
        // until finish() is called.
        if (auto failure = co_await readBody(c, parser, sink.get(), route.maxBodyBytes, refused))
            co_return failure;
        c.phase = Connection::Phase::Busy;
        c.deadline = Clock::time_point::max();
        try {
            // Also called when the sink refused data, since finish() supplies the answer that is
            // sent. It runs on the pool, so it may block without holding up the loop.
            res = co_await asio::co_spawn(pool, runFinish(sink.get()), asio::use_awaitable);
        } catch (const std::exception&) {
            res = errorResponse(500, "The server failed to answer this request");
        }
        sink.reset();
        // Part of the body is still unread, and those bytes must not be parsed as a request.
        if (refused)
            close = true;
        co_return std::nullopt;
    }

    asio::awaitable<void> acceptLoop() {
        for (;;) {
            // Workers take turns. The socket is created on the chosen worker's loop before
            // accepting, which ties the connection to that thread from the start.
            Worker& w = workers[nextWorker.fetch_add(1) % workers.size()];
            tcp::socket socket(w.io);
            error_code ec;
            co_await acceptor->async_accept(socket, asio::redirect_error(asio::use_awaitable, ec));
            if (stopping.load())
                co_return;
            if (ec) {
                if (ec == asio::error::operation_aborted)
                    co_return;
                // Out of file descriptors or a connection that failed on the way in: wait a moment.
                asio::steady_timer pause(workers[0].io, std::chrono::milliseconds(20));
                co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
                continue;
            }
            // Counted before the session starts, so connections still waiting for their loop are
            // part of the total; the session's Unregister takes it back.
            open.fetch_add(1);
            metrics.openConnections.fetch_add(1, std::memory_order_relaxed);
            metrics.connectionsAccepted.fetch_add(1, std::memory_order_relaxed);
            auto conn = std::make_shared<Connection>(w, std::move(socket));
            asio::co_spawn(w.io, session(std::move(conn)), asio::detached);
        }
    }

    void armSweep(Worker& w) {
        w.sweep.expires_after(SWEEP_INTERVAL);
        w.sweep.async_wait([this, &w](error_code ec) {
            if (ec)
                return;
            const auto now = Clock::now();
            // expire() only cancels; the coroutines resume later from the loop. The list therefore
            // does not change during this iteration.
            for (Connection* c : w.connections)
                if (c->deadline <= now)
                    c->expire();
            if (w.stopping && w.connections.empty()) {
                // The last connection is gone: without the guard, and with the sweep not armed
                // again, the loop has no work left and its run() returns.
                w.guard.reset();
                return;
            }
            armSweep(w);
        });
    }

    void armPrune() {
        pruneTimer.expires_after(std::chrono::seconds(30));
        pruneTimer.async_wait([this](error_code ec) {
            if (ec || stopping.load())
                return;
            // Without this the table would keep an entry for each address ever seen.
            addresses.prune();
            armPrune();
        });
    }

    void beginStop() {
        // Makes a second call do nothing, so it cannot push graceEnd further away.
        if (stopping.exchange(true))
            return;
        graceEnd = Clock::now() + limits.gracePeriod;
        error_code ec;
        if (acceptor)
            acceptor->close(ec);
        pruneTimer.cancel();
        for (Worker& w : workers) {
            // Each loop sets its own flag and walks its own connections, since other threads must
            // not touch them. A connection opened later sees `stopping` through setDeadline().
            asio::post(w.io, [this, &w] {
                w.stopping = true;
                for (Connection* c : w.connections) {
                    // An idle connection has no request to lose and ends now; one in the middle of
                    // a request may go on until the grace period is over.
                    if (c->phase == Connection::Phase::Idle)
                        c->expire();
                    else
                        c->deadline = std::min(c->deadline, graceEnd);
                }
            });
        }
    }
};

HttpServer::HttpServer(Limits limits, std::size_t threads, std::size_t workers)
    : _impl(std::make_unique<Impl>(limits, threads, workers)) {}

HttpServer::~HttpServer() {
    // Handlers on the pool use routes and requests that live in _impl, so they have to end before
    // it is destroyed.
    _impl->pool.join();
}

void HttpServer::get(std::string path, Handler handler) {
    Route r;
    // Before the move on the next line, which leaves `path` without its text.
    r.metric = _impl->metrics.addRoute(path);
    r.path = std::move(path);
    r.handler = std::move(handler);
    _impl->routes.push_back(std::move(r));
}

void HttpServer::getPrefix(std::string prefix, Handler handler) {
    Route r;
    r.metric = _impl->metrics.addRoute(prefix);
    r.path = std::move(prefix);
    r.prefix = true;
    r.handler = std::move(handler);
    _impl->routes.push_back(std::move(r));
}

void HttpServer::getBlocking(std::string path, Handler handler) {
    get(std::move(path), std::move(handler));
    // get() has just appended the route, so back() is that one.
    _impl->routes.back().kind = Route::Kind::GetBlocking;
}

void HttpServer::post(std::string path, std::size_t maxBodyBytes, BodyHandler handler) {
    Route r;
    r.kind = Route::Kind::Post;
    r.metric = _impl->metrics.addRoute(path);
    r.path = std::move(path);
    r.bodyHandler = std::move(handler);
    r.maxBodyBytes = maxBodyBytes;
    _impl->routes.push_back(std::move(r));
}

void HttpServer::setErrorPage(ErrorPage page) {
    _impl->errorPage = std::move(page);
}
void HttpServer::setLogger(Logger logger) {
    _impl->logger = std::move(logger);
}
void HttpServer::setDefaultHeaders(std::vector<std::pair<std::string, std::string>> headers) {
    _impl->defaultHeaders = std::move(headers);
}

void HttpServer::setTrustedProxies(const std::vector<std::string>& proxies) {
    // Collected apart and stored at the end, so a bad entry throws without touching the list in
    // force.
    std::vector<Network> out;
    for (const std::string& text : proxies) {
        const auto slash = text.find('/');
        auto a = parseAddress(std::string_view(text).substr(0, slash));
        if (!a)
            throw std::invalid_argument("\"" + text + "\" is not an address or a network");
        Network n;
        n.v6 = a->is_v6();
        if (n.v6) {
            auto b = a->to_v6().to_bytes();
            std::copy(b.begin(), b.end(), n.bytes.begin());
        } else {
            auto b = a->to_v4().to_bytes();
            std::copy(b.begin(), b.end(), n.bytes.begin());
        }
        const unsigned maxBits = n.v6 ? 128 : 32;
        // Without a slash the entry means a single address, so all 32 or 128 bits count. "/8" sets
        // 8; a length that is empty, not a number or above maxBits is refused.
        n.prefix = maxBits;
        if (slash != std::string::npos) {
            unsigned bits = 0;
            const char *first = text.data() + slash + 1, *last = text.data() + text.size();
            auto [end, ec] = std::from_chars(first, last, bits);
            if (ec != std::errc() || end != last || first == last || bits > maxBits)
                throw std::invalid_argument("\"" + text + "\" has a bad network length");
            n.prefix = bits;
        }
        out.push_back(n);
    }
    _impl->trusted = std::move(out);
}

int HttpServer::listen(const std::string& host, int port) {
    auto address = parseAddress(host);
    if (!address)
        throw std::runtime_error("\"" + host + "\" is not an address to listen on");
    tcp::endpoint endpoint(*address, static_cast<unsigned short>(port));
    // A local acceptor until all steps have succeeded: if one fails, it closes itself and the
    // server keeps what it had.
    tcp::acceptor acceptor(_impl->workers[0].io);
    error_code ec;
    acceptor.open(endpoint.protocol(), ec);
    // Lets a restarted server bind while connections of the previous one are still waiting out
    // their close in the kernel.
    if (!ec)
        acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (!ec)
        acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error(
            "cannot listen on " + host + " port " + std::to_string(port) +
            (ec == asio::error::address_in_use || ec == boost::system::errc::address_not_available
                 ? ": the port is taken (another tackshare?) or the address is not this machine's"
                 : ": " + ec.message()));
    // Read back from the socket because port 0 lets the system choose a free one.
    const int bound = acceptor.local_endpoint().port();
    _impl->acceptor.emplace(std::move(acceptor));
    return bound;
}

bool HttpServer::run() {
    Impl& impl = *_impl;
    if (!impl.acceptor)
        return false;
    for (Worker& w : impl.workers) {
        // Set before any loop runs, since a loop without work would return from run() at once.
        w.guard.emplace(w.io.get_executor());
        impl.armSweep(w);
    }
    impl.armPrune();
    asio::co_spawn(impl.workers[0].io, impl.acceptLoop(), asio::detached);
    for (std::size_t i = 1; i < impl.workers.size(); ++i)
        impl.workers[i].thread = std::thread([&w = impl.workers[i]] { w.io.run(); });
    // The calling thread serves the first loop itself, so this blocks until stop() has taken
    // effect and that loop's connections are gone. The other loops are joined before the pool, as
    // their sessions may still be waiting for it.
    impl.workers[0].io.run();
    for (std::size_t i = 1; i < impl.workers.size(); ++i)
        impl.workers[i].thread.join();
    impl.pool.join();
    return true;
}

void HttpServer::stop() {
    // Posted instead of called because the acceptor and the prune timer belong to the first loop;
    // stop() thus returns before the shutdown is done, and run() returning marks its end.
    asio::post(_impl->workers[0].io, [impl = _impl.get()] { impl->beginStop(); });
}

const ServerMetrics& HttpServer::metrics() const {
    return _impl->metrics;
}
ServerMetrics& HttpServer::metrics() {
    return _impl->metrics;
}

} // namespace server
