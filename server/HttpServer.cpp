/*
 * Accepts connections, deals them out in turn to the event loops, and runs one coroutine per
 * connection that reads requests, routes them and writes answers until one side closes. Once
 * started, a connection stays on its loop's thread; other threads reach it by posting to that
 * loop, while blocking handlers and the sinks' finish() run on a worker pool. A timer in each loop
 * cuts waits past their deadline and counts the connections that may give way at the cap. Routes,
 * settings and listen() come before run(), which blocks until stop() has let the loops drain.
 */
#include "server/HttpServer.h"

#include "server/AddressTable.h"
#include "server/HeaderText.h"
#include "server/HttpConnection.h"
#include "server/ServerMetrics.h"
#include "server/TrustedProxies.h"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>

namespace server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;
using Route = Router::Route;

namespace {

// How often each event loop looks for connections past their deadline.
constexpr std::chrono::milliseconds SWEEP_INTERVAL{100};
// At the connection cap, a connection that has waited at least this long for a complete request may be
// closed to make room: one that has just come is about to send its request.
constexpr std::chrono::seconds SHED_MIN_WAIT{1};
// How often the server looks whether memory can go back to the system, and how many connections must have
// gone since the last peak for it to be worth it.
constexpr std::chrono::seconds TRIM_INTERVAL{5};
constexpr std::size_t TRIM_AFTER_CLOSED = 256;

// An IPv4 client on an IPv6 socket shows up in mapped form. It is turned back into plain IPv4, so
// that one client has one text in the address limits and the proxy list.
std::string addressText(const tcp::endpoint& endpoint) {
    asio::ip::address a = endpoint.address();
    if (a.is_v6() && a.to_v6().is_v4_mapped())
        a = asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
    return a.to_string();
}

// A coroutine so that co_spawn can run it on the pool; what finish() throws comes out of the
// caller's co_await. The sink is borrowed from the caller's suspended frame.
asio::awaitable<Response> runFinish(BodySink* sink) {
    co_return sink->finish();
}

asio::awaitable<Response> runHandler(const HttpServer::Handler* handler, const Request* request) {
    co_return (*handler)(*request);
}

AddressLimits addressLimits(const HttpServer::Limits& l) {
    AddressLimits a;
    a.connections = l.maxConnectionsPerAddress;
    a.requestsPerSecond = l.requestsPerSecond;
    a.requestBurst = l.requestBurst;
    a.uploadsPerMinute = l.uploadsPerMinute;
    a.uploadBurst = l.uploadBurst;
    a.uploads = l.uploadsPerAddress;
    return a;
}

} // namespace

// Members are destroyed from the last up: the timers and the acceptor before the loops they are
// bound to, and the loops before the limits, metrics and head memory that connections still
// pending in them refer to. Keep this order when adding fields.
struct HttpServer::Impl {
    // Counts of 0 still give one loop and one worker, so loops[0] can be used without a check.
    Impl(Limits l, std::size_t threadCount, std::size_t workerCount)
        : limits(l), addresses(addressLimits(l)), headMemory(l.headMemoryBytes),
          loops(std::max<std::size_t>(1, threadCount)), pool(std::max<std::size_t>(1, workerCount)) {
        metrics.headMemory = &headMemory;
    }

    Limits limits;
    ServerMetrics metrics;
    AddressTable addresses;
    HeadMemory headMemory;
    Router router;
    std::vector<std::pair<std::string, std::string>> defaultHeaders;
    TrustedProxies trusted;
    ErrorPage errorPage;
    Logger logger;

    // Sized once, in the constructor: sessions, timers and threads hold references to the
    // elements, so the vector must not change its size.
    std::vector<EventLoop> loops;
    asio::thread_pool pool;
    std::optional<tcp::acceptor> acceptor;
    std::atomic<std::size_t> nextLoop{0};
    std::atomic<std::size_t> open{0};
    std::size_t peakSinceTrim = 0; ///< on the first loop's thread
    std::atomic<bool> stopping{false};
    asio::steady_timer pruneTimer{loops[0].io};
    asio::steady_timer trimTimer{loops[0].io};

    // A custom page chooses the text, but the status is the refusal's. A Retry-After set by the
    // page stands; otherwise the refusal's wait is added, as at least 1 second.
    Response answer(const Refusal& refusal) {
        Response r = errorPage ? errorPage(refusal) : refusal.toResponse();
        r.status = refusal.status;
        if (refusal.retryAfter && r.header("Retry-After").empty())
            r.setHeader("Retry-After", std::to_string(std::max<long long>(1, refusal.retryAfter->count())));
        return r;
    }

    // Called after the write, so the time includes sending the answer. Each loop calls it on its
    // own thread, so with several loops the logger can run on several threads at once.
    void finishRequest(const Request& req, const Response& res, std::size_t metric, Clock::time_point started,
                       std::uint64_t sent) {
        const auto took = Clock::now() - started;
        metrics.countRequest(metric, res.status, took);
        if (logger)
            logger(req, res, took, sent);
    }

    /// Answers a connection that is not taken (over a limit) and closes it.
    asio::awaitable<void> refuseConnection(HttpConnection& c, const std::string& peer, const Refusal& why) {
        // No request was read: the log gets dashes, and the answer counts under metric 0, like a
        // request that matches no route.
        Request req;
        req.peerAddress = req.clientAddress = peer;
        req.method = "-";
        req.path = "-";
        Response res = answer(why);
        const auto started = Clock::now();
        std::uint64_t sent = 0;
        co_await c.write(req, res, true, defaultHeaders, sent);
        finishRequest(req, res, 0, started, sent);
        co_await c.closeGently();
    }

    /// The connection of `loop` that has waited longest for a complete request (idle, or trickling its
    /// head), if one has waited long enough to be taken for an attack; not `except`.
    static HttpConnection* oldestWaiting(EventLoop& loop, const HttpConnection* except = nullptr) {
        // With the clock at 10.0 s this is 9.0 s: a connection waiting since 8.2 s qualifies, one
        // waiting since 9.5 s does not.
        const auto latest = Clock::now() - SHED_MIN_WAIT;
        HttpConnection* oldest = nullptr;
        for (HttpConnection* c : loop.connections) {
            if (c == except || c->shed || !c->awaitingRequest() || c->waitingSince > latest)
                continue;
            if (!oldest || c->waitingSince < oldest->waitingSince)
                oldest = c;
        }
        return oldest;
    }

    void shed(HttpConnection& c) {
        // Keeps the connection from being picked or counted again while its session is still
        // ending.
        c.shed = true;
        c.expire();
        metrics.shedConnections.fetch_add(1, std::memory_order_relaxed);
    }

    /// At the connection cap: closes the connection that has waited longest for a complete request, in
    /// this loop or, through the counts each loop's sweep leaves, in the loop holding the oldest. False
    /// when none has waited long enough: the newcomer is then refused.
    bool makeRoom(EventLoop& loop, const HttpConnection& newcomer) {
        if (HttpConnection* c = oldestWaiting(loop, &newcomer)) {
            shed(*c);
            return true;
        }
        // The other loops' lists belong to their threads, so only their published counts are read
        // here. Each try chooses afresh, because another loop may have used up the count in
        // between.
        for (std::size_t tries = 0; tries < loops.size(); ++tries) {
            EventLoop* best = nullptr;
            for (EventLoop& other : loops)
                if (&other != &loop && other.sheddable.load() > 0 &&
                    (!best || other.oldestWaiting.load() < best->oldestWaiting.load()))
                    best = &other;
            if (!best)
                return false;
            // Takes one from the count, so that two newcomers do not rely on the same connection.
            // If both read 1, one stores 0; the other's failed exchange reloads 0 into `left`, and
            // it looks for another loop.
            long left = best->sheddable.load();
            while (left > 0 && !best->sheddable.compare_exchange_weak(left, left - 1)) {
            }
            if (left <= 0)
                continue;
            // The connection is chosen on the thread that owns the list. By then none may qualify
            // any more; the newcomer is kept either way.
            asio::post(best->io, [this, best] {
                if (HttpConnection* c = oldestWaiting(*best))
                    shed(*c);
            });
            return true;
        }
        return false;
    }

    asio::awaitable<void> session(std::shared_ptr<HttpConnection> conn) {
        HttpConnection& c = *conn;
        EventLoop& loop = c.loop;
        c.self = loop.connections.insert(loop.connections.end(), &c);
        // Runs on every way out, early returns included, and takes back both the list entry and
        // the counts that acceptLoop() added before it started the session.
        struct Unregister {
            Impl& impl;
            HttpConnection& c;
            ~Unregister() {
                c.loop.connections.erase(c.self);
                impl.open.fetch_sub(1);
                impl.metrics.openConnections.fetch_sub(1, std::memory_order_relaxed);
            }
        } unregister{*this, c};

        error_code ec;
        // A failure here is ignored, as the next call overwrites `ec`. Without a peer address no
        // limit could be applied, so then the session ends.
        c.socket.set_option(tcp::no_delay(true), ec);
        const auto endpoint = c.socket.remote_endpoint(ec);
        if (ec)
            co_return;
        const std::string peer = addressText(endpoint);
        // Named, not temporaries: GCC 12 destroys a temporary of a co_await's full expression twice.
        static const Refusal BUSY{503, "The server is busy; try again in a moment.", std::chrono::seconds(5)};
        static const Refusal CROWDED{429, "There are too many connections from your address.",
                                     std::chrono::seconds(5)};
        // The count already includes this connection: with a cap of 100, the next one sees 101 and
        // needs room. The older connection is only told to end, so the cap can be exceeded for a
        // moment.
        if (open.load() > limits.maxConnections && !makeRoom(loop, c)) {
            metrics.refusedFull.fetch_add(1, std::memory_order_relaxed);
            co_await refuseConnection(c, peer, BUSY);
            co_return;
        }
        // A proxy brings many clients from one address, so it is spared the limit on connections;
        // serve() still limits its requests by client address.
        const bool trustedPeer = trusted.contains(peer);
        if (!trustedPeer && !addresses.openConnection(peer)) {
            metrics.refusedAddressLimit.fetch_add(1, std::memory_order_relaxed);
            co_await refuseConnection(c, peer, CROWDED);
            co_return;
        }
        // Gives the address's place back on every way out; a null table marks a peer that was not
        // counted. Declared after `peer`, so the text it refers to still exists when it runs.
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
            std::optional<Refusal> refusal = co_await c.readHead(headLength);
            // Time runs from the request's first byte if the head phase was reached, otherwise
            // from now.
            const auto started = c.phase == HttpConnection::Phase::Head ? c.requestStart : Clock::now();
            Request req;
            req.peerAddress = req.clientAddress = peer;
            RequestParser parser;
            std::size_t metric = 0;
            bool close = false;
            Response res;
            if (!refusal) {
                refusal = c.parseHead(c.buffered().substr(0, headLength), parser, req);
                // Dropped only after parsing, since the head is a view into the buffer. What
                // remains belongs to the body or the next request.
                c.consume(headLength);
            } else {
                // Reads the request line from the buffer, so it must come before the buffer is
                // emptied.
                c.describeUnfinished(req);
                c.discardInput();
            }
            if (refusal && refusal->status == 0)
                break;
            if (!refusal) {
                // The forwarded address counts only when a listed proxy sent it; another peer
                // could name whatever address it liked.
                if (trustedPeer)
                    req.clientAddress = trusted.clientOf(req);
                close = !parser.keep_alive() || loop.stopping;
                refusal = co_await serve(c, req, parser, res, metric, close);
                if (refusal && refusal->status == 0)
                    break;
            }
            if (refusal) {
                // Part of the body may be unread after a refusal and would be taken for the next
                // request, so the connection closes.
                res = answer(*refusal);
                close = true;
            }
            // The loop's flag is read again, because a stop can begin while serve() is suspended.
            close = close || res.close || loop.stopping;
            std::uint64_t sent = 0;
            const bool written = co_await c.write(req, res, close, defaultHeaders, sent);
            finishRequest(req, res, metric, started, sent);
            if (!written)
                break;
            if (close) {
                co_await c.closeGently();
                co_return;
            }
            // The wait starts anew, so a connection just answered is not closed to make room
            // within the next second.
            c.waitingSince = Clock::now();
        }
        c.socket.close(ec);
    }

    /// A request whose head is in: its address's rate, its route, its body, its answer in `res`. A refusal
    /// returned closes the connection after it is answered (status 0: without an answer).
    asio::awaitable<std::optional<Refusal>> serve(HttpConnection& c, const Request& req,
                                                  RequestParser& parser, Response& res, std::size_t& metric,
                                                  bool& close) {
        const bool hasBody = req.chunked || req.contentLength.value_or(0) > 0;
        const Router::Match match = router.match(req);
        if (match.route)
            metric = match.route->metric;
        // The rate is checked before the router's refusal is answered, so requests for unknown
        // paths use up the allowance too.
        std::chrono::seconds wait{1};
        if (!addresses.takeRequest(req.clientAddress, wait)) {
            metrics.limitedRequests.fetch_add(1, std::memory_order_relaxed);
            res = answer(Refusal{429, "There are too many requests from your address; slow down.", wait});
            // The body has not been read. With one, the connection must close, or its bytes would
            // pass for the next request; without one, it can stay open.
            close = close || hasBody;
            co_return std::nullopt;
        }
        if (match.refusal) {
            res = answer(*match.refusal);
            if (!match.allow.empty())
                res.setHeader("Allow", match.allow);
            close = close || hasBody;
            co_return std::nullopt;
        }
        const Route& route = *match.route;
        if (route.kind == Route::Kind::Post)
            co_return co_await serveBody(c, route, parser, req, res, close);
        if (hasBody) {
            // A declared length is refused before anything is read; a chunked body has none, so
            // readBody() gets the limit as well. The body is dropped, which brings the next
            // request to the front.
            if (req.contentLength.value_or(0) > limits.bodyBytes)
                co_return Refusal{413, "This address takes no request body.", {}};
            bool refused = false;
            if (auto failed = co_await c.readBody(parser, nullptr, limits.bodyBytes, refused))
                co_return failed;
        }
        try {
            if (route.kind == Route::Kind::GetBlocking) {
                // The worker's time is not a wait for the client, so there is no deadline for the
                // sweep to enforce.
                c.phase = HttpConnection::Phase::Busy;
                c.deadline = Clock::time_point::max();
                res = co_await asio::co_spawn(pool, runHandler(&route.handler, &req), asio::use_awaitable);
            } else {
                // Runs on the loop's thread: until it returns, the loop's other connections stand
                // still.
                res = route.handler(req);
            }
        } catch (const std::exception&) {
            res = answer(Refusal{500, "The server failed to answer this request.", {}});
        }
        co_return std::nullopt;
    }

    /// A request to a route that takes a body: the address's upload limits, the sink, the body, the answer.
    asio::awaitable<std::optional<Refusal>> serveBody(HttpConnection& c, const Route& route,
                                                      RequestParser& parser, const Request& req,
                                                      Response& res, bool& close) {
        if (req.contentLength && *req.contentLength > route.maxBodyBytes)
            close = true;
        std::chrono::seconds wait{1};
        switch (addresses.beginUpload(req.clientAddress, wait)) {
        case AddressTable::Upload::TooMany:
            metrics.limitedUploads.fetch_add(1, std::memory_order_relaxed);
            res = answer(Refusal{429, "There are too many uploads from your address at once.",
                                 std::chrono::seconds(5)});
            close = true;
            co_return std::nullopt;
        case AddressTable::Upload::TooFast:
            metrics.limitedUploads.fetch_add(1, std::memory_order_relaxed);
            res = answer(
                Refusal{429, "There have been too many uploads from your address; try again later.", wait});
            close = true;
            co_return std::nullopt;
        case AddressTable::Upload::Ok:
            break;
        }
        // Exists only after Upload::Ok, since both refusals have returned by now; from here on,
        // each way out ends the upload.
        struct End {
            AddressTable& table;
            const std::string& address;
            ~End() { table.endUpload(address); }
        } end{addresses, req.clientAddress};

        std::unique_ptr<BodySink> sink;
        try {
            // A handler can answer at once instead of giving a sink. The body then stays unread,
            // so the connection closes if there is one.
            auto opened = route.bodyHandler(req);
            if (auto* given = std::get_if<Response>(&opened)) {
                res = std::move(*given);
                close = close || req.chunked || req.contentLength.value_or(0) > 0;
                co_return std::nullopt;
            }
            sink = std::move(std::get<std::unique_ptr<BodySink>>(opened));
        } catch (const std::exception&) {
            res = answer(Refusal{500, "The server failed to answer this request.", {}});
            close = true;
            co_return std::nullopt;
        }
        // Comes after the handler, so an answer of its own takes precedence. The sink is destroyed
        // without finish().
        if (req.contentLength && *req.contentLength > route.maxBodyBytes)
            co_return Refusal{413, "The request's body is too large.", {}};
        // Such a client holds its body back until told to go on, so limits, handler and length are
        // settled first. If it has gone, the empty refusal, with status 0, closes without an
        // answer.
        if (req.versionMinor == 1 && equalsIgnoringCase(trimBlanks(req.header("Expect")), "100-continue") &&
            !co_await c.sendContinue())
            co_return Refusal{};
        bool refused = false;
        // A failure destroys the sink without finish(). A sink that refused is not a failure: it
        // goes on to finish() for its answer.
        if (auto failed = co_await c.readBody(parser, sink.get(), route.maxBodyBytes, refused))
            co_return failed;
        c.phase = HttpConnection::Phase::Busy;
        c.deadline = Clock::time_point::max();
        try {
            res = co_await asio::co_spawn(pool, runFinish(sink.get()), asio::use_awaitable);
        } catch (const std::exception&) {
            res = answer(Refusal{500, "The server failed to answer this request.", {}});
        }
        // Destroyed before the answer is written, so a client slow to read does not keep the sink
        // alive.
        sink.reset();
        if (refused)
            close = true;
        co_return std::nullopt;
    }

    asio::awaitable<void> acceptLoop() {
        for (;;) {
            // With 4 loops, count 5 goes to loop 1. The socket is made in that loop's context,
            // because its session will run there, though the accepting is done on the first loop.
            EventLoop& loop = loops[nextLoop.fetch_add(1) % loops.size()];
            tcp::socket socket(loop.io);
            error_code ec;
            co_await acceptor->async_accept(socket, asio::redirect_error(asio::use_awaitable, ec));
            // beginStop() sets the flag before it closes the acceptor, so the accept it interrupts
            // ends here.
            if (stopping.load())
                co_return;
            if (ec) {
                if (ec == asio::error::operation_aborted)
                    co_return;
                // Out of file descriptors or a connection that failed on the way in: wait a moment.
                asio::steady_timer pause(loops[0].io, std::chrono::milliseconds(20));
                co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
                continue;
            }
            // Counted here and not in the session, so the cap also sees connections whose session
            // has not started yet.
            peakSinceTrim = std::max(peakSinceTrim, open.fetch_add(1) + 1);
            metrics.openConnections.fetch_add(1, std::memory_order_relaxed);
            metrics.connectionsAccepted.fetch_add(1, std::memory_order_relaxed);
            auto conn =
                std::make_shared<HttpConnection>(loop, std::move(socket), limits, metrics, headMemory);
            asio::co_spawn(loop.io, session(std::move(conn)), asio::detached);
        }
    }

    // Each pass arms the next when it is done, so passes do not overlap. A deadline is noticed
    // about one interval late at worst, unless the loop is held up.
    void armSweep(EventLoop& loop) {
        loop.sweep.expires_after(SWEEP_INTERVAL);
        loop.sweep.async_wait([this, &loop](error_code ec) {
            if (ec)
                return;
            const auto now = Clock::now();
            long sheddable = 0;
            auto oldest = Clock::time_point::max();
            for (HttpConnection* c : loop.connections) {
                if (c->deadline <= now)
                    c->expire();
                else if (c->awaitingRequest() && !c->shed && c->waitingSince <= now - SHED_MIN_WAIT) {
                    ++sheddable;
                    oldest = std::min(oldest, c->waitingSince);
                }
            }
            // Left for makeRoom() in the other loops. When nothing was counted, `oldest` is still
            // the maximum, but a count of 0 keeps that loop from being chosen.
            loop.sheddable.store(sheddable);
            loop.oldestWaiting.store(oldest.time_since_epoch().count());
            // The guard keeps io.run() from returning while the loop has nothing to do. Once the
            // last connection is gone it is released and the sweep is not armed again, so the loop
            // runs out of work and ends.
            if (loop.stopping && loop.connections.empty()) {
                loop.guard.reset();
                return;
            }
            armSweep(loop);
        });
    }

    void armPrune() {
        pruneTimer.expires_after(std::chrono::seconds(30));
        pruneTimer.async_wait([this](error_code ec) {
            // A cancelled wait reports an error; a tick already queued when the stop came does
            // not, hence the second test.
            if (ec || stopping.load())
                return;
            addresses.prune();
            armPrune();
        });
    }

    /// After a peak of connections has gone (an attack, a rush), gives the freed memory back to the system:
    /// the allocator keeps it otherwise.
    void armTrim() {
        trimTimer.expires_after(TRIM_INTERVAL);
        trimTimer.async_wait([this](error_code ec) {
            if (ec || stopping.load())
                return;
            const std::size_t now = open.load();
            // After a peak of 1000, this holds at 744 open connections but not at 745. The peak
            // then restarts at the present count, so one drop does not trim twice.
            if (peakSinceTrim >= now + TRIM_AFTER_CLOSED) {
                ::malloc_trim(0);
                metrics.memoryTrims.fetch_add(1, std::memory_order_relaxed);
                peakSinceTrim = now;
            }
            armTrim();
        });
    }

    void beginStop() {
        // A second stop changes nothing, so it cannot extend the grace period.
        if (stopping.exchange(true))
            return;
        const auto graceEnd = Clock::now() + limits.gracePeriod;
        error_code ec;
        if (acceptor)
            acceptor->close(ec);
        pruneTimer.cancel();
        trimTimer.cancel();
        for (EventLoop& loop : loops) {
            // The loop's flag and grace end are plain fields that its sessions read, so they are
            // set on its own thread.
            asio::post(loop.io, [&loop, graceEnd] {
                loop.stopping = true;
                loop.graceEnd = graceEnd;
                for (HttpConnection* c : loop.connections) {
                    // An idle connection has no request to finish and is cut now. The others keep
                    // a deadline that comes sooner, but get no longer than the grace period.
                    if (c->phase == HttpConnection::Phase::Idle)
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
    // Waits for jobs still on the pool before the members they may use are destroyed.
    _impl->pool.join();
}

void HttpServer::get(std::string path, Handler handler) {
    Route r;
    // Must come before the path is moved into the route.
    r.metric = _impl->metrics.addRoute(path);
    r.path = std::move(path);
    r.handler = std::move(handler);
    _impl->router.add(std::move(r));
}

void HttpServer::getPrefix(std::string prefix, Handler handler) {
    Route r;
    r.metric = _impl->metrics.addRoute(prefix);
    r.path = std::move(prefix);
    r.prefix = true;
    r.handler = std::move(handler);
    _impl->router.add(std::move(r));
}

void HttpServer::getBlocking(std::string path, Handler handler) {
    get(std::move(path), std::move(handler));
    // get() has just added this route, so it is the last one.
    _impl->router.last().kind = Route::Kind::GetBlocking;
}

void HttpServer::post(std::string path, std::size_t maxBodyBytes, BodyHandler handler) {
    Route r;
    r.kind = Route::Kind::Post;
    r.metric = _impl->metrics.addRoute(path);
    r.path = std::move(path);
    r.bodyHandler = std::move(handler);
    r.maxBodyBytes = maxBodyBytes;
    _impl->router.add(std::move(r));
}

// To be called before run(): the loops read this and the settings below without a lock.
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
    _impl->trusted = TrustedProxies(proxies);
}

int HttpServer::listen(const std::string& host, int port) {
    const std::string address = normalAddress(host);
    if (address.empty())
        throw std::runtime_error("\"" + host + "\" is not an address to listen on");
    tcp::endpoint endpoint(asio::ip::make_address(address), static_cast<unsigned short>(port));
    // A local until listening works, so a failed call leaves the stored acceptor as it was. Each
    // step below runs only if the ones before it succeeded, which keeps the first error in `ec`.
    tcp::acceptor acceptor(_impl->loops[0].io);
    error_code ec;
    acceptor.open(endpoint.protocol(), ec);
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
    // Asked of the socket because for port 0 the system picks the port.
    const int bound = acceptor.local_endpoint().port();
    _impl->acceptor.emplace(std::move(acceptor));
    return bound;
}

bool HttpServer::run() {
    Impl& impl = *_impl;
    if (!impl.acceptor)
        return false;
    for (EventLoop& loop : impl.loops) {
        // Guards and sweeps are set up before the threads start, so no loop returns at once for
        // lack of work.
        loop.guard.emplace(loop.io.get_executor());
        impl.armSweep(loop);
    }
    impl.armPrune();
    impl.armTrim();
    asio::co_spawn(impl.loops[0].io, impl.acceptLoop(), asio::detached);
    for (std::size_t i = 1; i < impl.loops.size(); ++i)
        impl.loops[i].thread = std::thread([&loop = impl.loops[i]] { loop.io.run(); });
    // The calling thread serves the first loop, so run() blocks here until that loop has drained.
    impl.loops[0].io.run();
    for (std::size_t i = 1; i < impl.loops.size(); ++i)
        impl.loops[i].thread.join();
    impl.pool.join();
    return true;
}

void HttpServer::stop() {
    // Posted so that the acceptor and the timers are touched on the first loop's thread, whichever
    // thread calls. A call before run() stays queued and takes effect once the loop runs.
    asio::post(_impl->loops[0].io, [impl = _impl.get()] { impl->beginStop(); });
}

const ServerMetrics& HttpServer::metrics() const {
    return _impl->metrics;
}
ServerMetrics& HttpServer::metrics() {
    return _impl->metrics;
}

} // namespace server
