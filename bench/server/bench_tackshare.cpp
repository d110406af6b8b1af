// bench_tackshare: a bounded load and attack test of the sharing server on loopback. It starts the tackshare
// beside this program on a free port with a fresh data folder, then
//   1. sends 100 concurrent uploads (from 100 loopback addresses) and checks every stored file byte for byte;
//   2. loads one share page over keep-alive connections for a few seconds, and the same bytes from nginx
//      (Debian's nginx-light, when installed) with as many workers, and prints the ratio;
//   3. measures a normal client's GET / (a new connection each time) alone, then while 10,000 idle
//      connections, 1,000 slowloris clients (a header byte a second) and 100 slow-body uploads (a body byte a
//      second) are held open from other loopback addresses, and prints the percentiles.
// Every request has a time limit and the counts are fixed, so it stops by itself. Exit status 1 on errors,
// lost files or an unclean stop; the goals are printed beside the figures. --quick makes one throughput round
// and leaves the attack out (the test command's check that the benchmark still runs).
#include "bench/server/StackBench.h"

#include "bench/support/Figures.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; spawnLogged passes the list on, so children
// inherit the environment unchanged.
extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int UPLOADS = 100;
constexpr int FRAMES_PER_UPLOAD = 480; // about 12.5 s of 128 kbps audio, 200 kB
// Together with the next two counts this makes 11,100 sockets in this process, which is why main
// raises the file limit first.
constexpr int IDLE_CONNECTIONS = 10000;
constexpr int SLOWLORIS_CONNECTIONS = 1000;
constexpr int SLOW_UPLOADS = 100;
// Spreads the idle connections over 10,000 / 50 = 200 addresses and the slowloris ones over 20.
constexpr int ATTACKERS_PER_ADDRESS = 50; // under the server's default of 64 connections per address
// With the pause of 10 ms after each request, one pass takes at least 4 s.
constexpr int NORMAL_REQUESTS = 400;
constexpr double THROUGHPUT_SECONDS = 3;
constexpr int THROUGHPUT_ROUNDS = 3;
constexpr int LOAD_THREADS = 8;
// Must be a multiple of LOAD_THREADS, since each thread opens the whole quotient: 48 / 8 = 6
// connections.
constexpr int LOAD_CONNECTIONS = 48;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Takes the nearest rank. With 400 values and p = 0.99 the index is 0.99 * 399 + 0.5 = 395.51, cut
// to 395; with three values and p = 0.5 it is 1, the median. The vector comes by value because it
// is sorted here and callers keep their order.
double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    // The bound keeps the index inside the vector for p up to 1 whatever the rounding does.
    return v[std::min(i, v.size() - 1)];
}

/// Valid MPEG 1 layer III frames (128 kbps, 44.1 kHz) whose payload carries `stamp`, so files differ.
std::string fakeMp3(int stamp) {
    std::string out;
    out.reserve(FRAMES_PER_UPLOAD * 417);
    for (int i = 0; i < FRAMES_PER_UPLOAD; ++i) {
        // At 128 kbps and 44.1 kHz a frame without padding has 144 * 128000 / 44100 = 417 bytes,
        // rounded down, so the next header follows exactly where a parser expects it.
        std::string frame(417, '\0');
        frame[0] = '\xFF';
        frame[1] = '\xFB';
        frame[2] = '\x90';
        // The frame number makes frames of one file differ as well, so the byte comparison also
        // notices frames that were swapped or repeated.
        std::snprintf(frame.data() + 8, 32, "upload %d frame %d", stamp, i);
        out += frame;
    }
    return out;
}

/// The loopback address number `n` of a block (127.BLOCK.x.y); every one of them is this machine.
std::string loopback(int block, int n) {
    // The last byte runs from 1 to 250 and so avoids 0 and 255: n = 249 gives x.y = 0.250 and n =
    // 250 gives 1.1. The third byte limits n to below 64,000.
    return "127." + std::to_string(block) + "." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
}

int openSocket(const std::string& from, int port, bool blocking, int timeoutMs = 10000) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0)
        return -1;
    // The source port stays 0, so the kernel picks one, and each source address has its own range
    // of ports to draw from.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    // Sends small writes at once instead of holding them back until earlier data is acknowledged,
    // which would distort the latencies.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (blocking) {
        // Splits milliseconds into seconds and microseconds: 1,500 becomes 1 s and 500,000 us. The
        // limit holds for each single send or receive, not for a whole exchange.
        timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The bind must precede the connect, or the kernel would choose the source address.
    // EINPROGRESS is the normal answer of a non-blocking connect; the attack learns the outcome
    // from epoll.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Repeats send until everything is out, since one call may take only a part. On false some of the
// data may already have been sent, so the connection is of no further use.
bool sendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

/// Where a complete answer in `buffer` ends, or 0 while it is still coming.
std::size_t answerEnd(const std::string& buffer) {
    // The blank line ends the head; until it has arrived, nothing can be said about the length.
    const auto headEnd = buffer.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return 0;
    std::size_t length = 0;
    // Visits each line break inside the head and looks at the line behind it, so the status line
    // itself is passed over. The name with its colon has 15 characters and the break 2, so the
    // number is read from at + 17, and strtoull skips the space before it.
    for (std::size_t at = buffer.find("\r\n"); at < headEnd; at = buffer.find("\r\n", at + 2)) {
        if (strncasecmp(buffer.c_str() + at + 2, "Content-Length:", 15) == 0)
            length = std::strtoull(buffer.c_str() + at + 17, nullptr, 10);
    }
    // With the blank line at 96 and a length of 50 the answer ends at 96 + 4 + 50 = 150. A head
    // without Content-Length counts as an answer without a body, so this relies on servers that
    // send the length.
    const std::size_t end = headEnd + 4 + length;
    return buffer.size() >= end ? end : 0;
}

struct Answer {
    int status = 0;
    std::string body;
};

/// One request on a connection of its own; nothing when it failed or timed out.
std::optional<Answer> request(int port, const std::string& bytes, const std::string& from = "127.0.0.1") {
    const int fd = openSocket(from, port, true, 30000);
    if (fd < 0)
        return std::nullopt;
    std::string buffer;
    std::size_t end = 0;
    // If sending fails, end stays 0 and the function returns nothing without trying to read.
    if (sendAll(fd, bytes)) {
        char chunk[64 * 1024];
        // Stops as soon as the answer is complete, so a request does not have to wait for the
        // server to close the connection.
        while ((end = answerEnd(buffer)) == 0) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    // The compared text has 9 characters, so the status code starts at offset 9.
    if (end == 0 || buffer.compare(0, 9, "HTTP/1.1 ") != 0)
        return std::nullopt;
    Answer a;
    a.status = std::atoi(buffer.c_str() + 9);
    a.body = buffer.substr(buffer.find("\r\n\r\n") + 4, end);
    return a;
}

// Asks the server to close afterwards, which fits request with its one connection per call. The
// load run writes its own requests without this header.
std::string get(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

/// How many answers keep-alive connections, each from an address of its own (on a few threads, one request
/// in flight each), get in a few seconds, and their latencies.
struct Load {
    // Complete answers with status 200.
    std::uint64_t answers = 0;
    // Answers with another status, and connections that closed or failed during the run.
    std::uint64_t errors = 0;
    // A sample of the latencies in milliseconds, not one for each answer.
    std::vector<double> ms;
    // From before the first thread starts until the last has ended, so connection setup is
    // included.
    double seconds = 0;
};

// Each thread drives its share of the connections through its own epoll set. A connection sends
// its next request only when the previous answer is complete, so the load adapts to the server's
// speed and the rate shows what it can carry.
Load runLoad(int port, const std::string& req) {
    Load total;
    std::mutex mutex;
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(THROUGHPUT_SECONDS);
    for (int t = 0; t < LOAD_THREADS; ++t) {
        threads.emplace_back([&, t] {
            struct Conn {
                std::string from; // each connection is a client of its own
                int fd;
                std::string buffer;
                Clock::time_point sent;
            };
            // Counted privately and merged once at the end, so the threads do not contend for the
            // lock while measuring.
            Load mine;
            const int ep = ::epoll_create1(EPOLL_CLOEXEC);
            std::vector<Conn> conns(LOAD_CONNECTIONS / LOAD_THREADS);
            for (std::size_t i = 0; i < conns.size(); ++i) {
                // The factor keeps the threads' addresses apart: thread 7's last connection has n
                // = 7 * 48 + 5 = 341, which is 127.5.1.92.
                conns[i].from = loopback(5, t * LOAD_CONNECTIONS + static_cast<int>(i));
                conns[i].fd = openSocket(conns[i].from, port, true);
                // The event carries the index into conns, which remains valid when a connection is
                // replaced by a new socket.
                epoll_event ev{EPOLLIN, {.u64 = i}};
                ::epoll_ctl(ep, EPOLL_CTL_ADD, conns[i].fd, &ev);
                conns[i].sent = Clock::now();
                // The first request sets the cycle going; the later ones are sent from the event
                // loop as answers complete.
                sendAll(conns[i].fd, req);
            }
            epoll_event events[64];
            char chunk[64 * 1024];
            while (Clock::now() < end) {
                // The 100 ms limit makes the loop look at the deadline even when no answer
                // arrives.
                const int n = ::epoll_wait(ep, events, 64, 100);
                for (int k = 0; k < n; ++k) {
                    Conn& c = conns[events[k].data.u64];
                    // The sockets are blocking, so without this flag a wake-up with nothing to
                    // read would stall the thread's other connections.
                    const ssize_t got = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
                    if (got <= 0) {
                        if (got < 0 && errno == EAGAIN)
                            continue;
                        // Zero bytes mean the server closed, a negative result a failure. Either
                        // counts as one error, and a new connection from the same address takes
                        // the place, so the number of clients is kept up.
                        ++mine.errors;
                        ::epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
                        ::close(c.fd);
                        c.fd = openSocket(c.from, port, true);
                        epoll_event ev{EPOLLIN, {.u64 = events[k].data.u64}};
                        ::epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &ev);
                        // Half an answer from the old connection must not be joined to the start
                        // of the new one.
                        c.buffer.clear();
                        c.sent = Clock::now();
                        sendAll(c.fd, req);
                        continue;
                    }
                    c.buffer.append(chunk, static_cast<std::size_t>(got));
                    // An answer may arrive in several pieces; while it is incomplete the result is
                    // 0 and the loop waits for more. One check per read is enough, because only
                    // one request is in flight.
                    if (const std::size_t done = answerEnd(c.buffer)) {
                        if (c.buffer.compare(0, 12, "HTTP/1.1 200") == 0)
                            ++mine.answers;
                        else
                            ++mine.errors;
                        // Records a latency when the answer count is a multiple of 64, at 64, 128
                        // and so on, which keeps the vector small at high rates.
                        if ((mine.answers & 63) == 0)
                            mine.ms.push_back(msSince(c.sent));
                        // Cuts off the finished answer, so the next one is again looked for from
                        // the start of the buffer.
                        c.buffer.erase(0, done);
                        c.sent = Clock::now();
                        sendAll(c.fd, req);
                    }
                }
            }
            for (Conn& c : conns)
                ::close(c.fd);
            ::close(ep);
            std::lock_guard lock(mutex);
            total.answers += mine.answers;
            total.errors += mine.errors;
            total.ms.insert(total.ms.end(), mine.ms.begin(), mine.ms.end());
        });
    }
    for (auto& t : threads)
        t.join();
    total.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return total;
}

/// Holds idle, slowloris and slow-upload connections open from their own addresses, reopening any the
/// server closes, until stopped.
class Attack {
public:
    // Idle connections send nothing, slowloris ones never finish their request head, and slow
    // uploads finish the head but trickle the body.
    enum class Kind { Idle, Slowloris, SlowUpload };

    explicit Attack(int port) : _port(port) {}

    // Returns at once; the connections are opened on the thread, and open tells how far it has
    // got.
    void start() {
        _thread = std::thread([this] { run(); });
    }
    // Must be called after start and before the object goes away, because destroying a thread that
    // was not joined ends the program. The join can take a moment: the loop sees the flag after
    // its current wait and then closes its sockets.
    void stop() {
        _stop = true;
        _thread.join();
    }
    // May be called from another thread while the attack runs, since the counters are atomic.
    int open() const { return _open.load(); }
    int reopened() const { return _reopened.load(); }
    int total() const { return IDLE_CONNECTIONS + SLOWLORIS_CONNECTIONS + SLOW_UPLOADS; }

private:
    struct Conn {
        Kind kind;
        std::string from;
        // -1 marks a slot without a socket.
        int fd = -1;
        // True once the connection is established. It changes together with _open, which therefore
        // equals the number of slots where it is set.
        bool connected = false;
    };

    // Begins a connection for slot i without waiting for it. When no socket can be had, the slot
    // keeps -1 and the loop passes over it.
    void connect(std::size_t i) {
        Conn& c = _conns[i];
        c.fd = openSocket(c.from, _port, false);
        c.connected = false;
        if (c.fd < 0)
            return;
        // EPOLLOUT reports the end of a connect in progress, so it is watched until then along
        // with closes by the server.
        epoll_event ev{EPOLLOUT | EPOLLIN | EPOLLRDHUP, {.u64 = i}};
        ::epoll_ctl(_ep, EPOLL_CTL_ADD, c.fd, &ev);
    }

    // Returns slot i to its empty state. It also accepts slots that are still connecting or have
    // no socket, and lowers the count only for those that had been counted.
    void drop(std::size_t i) {
        Conn& c = _conns[i];
        if (c.fd >= 0) {
            ::epoll_ctl(_ep, EPOLL_CTL_DEL, c.fd, nullptr);
            ::close(c.fd);
        }
        if (c.connected)
            --_open;
        c.fd = -1;
        c.connected = false;
    }

    void run() {
        _ep = ::epoll_create1(EPOLL_CLOEXEC);
        for (int i = 0; i < IDLE_CONNECTIONS; ++i)
            _conns.push_back({Kind::Idle, loopback(1, i / ATTACKERS_PER_ADDRESS)});
        for (int i = 0; i < SLOWLORIS_CONNECTIONS; ++i)
            _conns.push_back({Kind::Slowloris, loopback(2, i / ATTACKERS_PER_ADDRESS)});
        // Each slow upload gets an address of its own.
        for (int i = 0; i < SLOW_UPLOADS; ++i)
            _conns.push_back({Kind::SlowUpload, loopback(3, i)});
        // All slots exist before the first connect, and the vector does not grow afterwards, so
        // the indexes stored in epoll and the references into it hold.
        for (std::size_t i = 0; i < _conns.size(); ++i)
            connect(i);
        auto nextDrip = Clock::now() + std::chrono::seconds(1);
        std::vector<epoll_event> events(1024);
        char sink[4096];
        while (!_stop) {
            // The short wait bounds how late the loop notices the stop flag and the next drip.
            const int n = ::epoll_wait(_ep, events.data(), static_cast<int>(events.size()), 50);
            for (int k = 0; k < n; ++k) {
                const std::size_t i = events[k].data.u64;
                Conn& c = _conns[i];
                if (c.fd < 0)
                    continue;
                // A refused connect can report writable as well, so an error or hang-up in the
                // same event rules out success and leaves it to the branch below.
                if (!c.connected && (events[k].events & EPOLLOUT) &&
                    !(events[k].events & (EPOLLERR | EPOLLHUP))) {
                    c.connected = true;
                    ++_open;
                    // An established socket is nearly always writable; watching for that any
                    // longer would wake the loop without pause.
                    epoll_event ev{EPOLLIN | EPOLLRDHUP, {.u64 = i}};
                    ::epoll_ctl(_ep, EPOLL_CTL_MOD, c.fd, &ev);
                    // The 27 bytes stop in the middle of a header name, so the server has a valid
                    // beginning but no end of the head.
                    if (c.kind == Kind::Slowloris)
                        ::send(c.fd, "GET / HTTP/1.1\r\nHost: x\r\nX-", 27, MSG_NOSIGNAL);
                    if (c.kind == Kind::SlowUpload) {
                        // The head is complete and announces 10,000,000 bytes of body. At a byte a
                        // second it would take months, so the server sees an upload that is always
                        // still running.
                        static const std::string HEAD =
                            "POST /dorovizeZirud/tackupload.cfm HTTP/1.1\r\nHost: x\r\nContent-Type: "
                            "multipart/form-data; boundary=XyZ\r\nContent-Length: 10000000\r\n\r\n--XyZ\r\n"
                            "Content-Disposition: form-data; name=\"file\"; filename=\"a.mp3\"\r\n\r\n";
                        ::send(c.fd, HEAD.data(), HEAD.size(), MSG_NOSIGNAL);
                    }
                    // Data or a close reported together with the connect is not lost: epoll
                    // reports the state again on the next wait for as long as it lasts.
                    continue;
                }
                if (events[k].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
                    // Only an empty read leaves the connection alone. Received bytes, a close and
                    // an error are all treated as the end of this attempt.
                    const ssize_t got = ::recv(c.fd, sink, sizeof sink, MSG_DONTWAIT);
                    if (got < 0 && errno == EAGAIN)
                        continue;
                    // An answer (408) or a close: the attacker comes back at once.
                    drop(i);
                    ++_reopened;
                    connect(i);
                }
            }
            if (Clock::now() >= nextDrip) {
                // Counts on from the planned moment and not from now, so a slow turn of the loop
                // does not lower the average rate of one byte a second.
                nextDrip += std::chrono::seconds(1);
                for (Conn& c : _conns) {
                    // The same byte prolongs a header name for slowloris and the body for an
                    // upload. A failed send is ignored here; the broken connection shows up as an
                    // epoll event.
                    if (c.connected && c.kind != Kind::Idle)
                        ::send(c.fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                }
            }
        }
        // The attack thread closes what it opened, so the slots are touched by one thread alone
        // and need no lock.
        for (std::size_t i = 0; i < _conns.size(); ++i)
            drop(i);
        ::close(_ep);
    }

    int _port;
    int _ep = -1;
    // Used on the attack thread only, as is _ep.
    std::vector<Conn> _conns;
    // Set by the controlling thread and read by the loop; it is not cleared, so an object serves
    // one attack.
    std::atomic<bool> _stop{false};
    std::atomic<int> _open{0};
    std::atomic<int> _reopened{0};
    std::thread _thread;
};

/// A normal client: GET / on a new connection, `NORMAL_REQUESTS` times, 10 ms apart.
std::vector<double> normalClient(int port, int& errors) {
    std::vector<double> ms;
    for (int i = 0; i < NORMAL_REQUESTS; ++i) {
        // The time covers connecting, sending and receiving the full answer, which is what a new
        // visitor waits for.
        const auto t0 = Clock::now();
        auto a = request(port, get("/"));
        const double took = msSince(t0);
        if (a && a->status == 200)
            ms.push_back(took);
        else
            ++errors;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ms;
}

void printLatency(const char* what, const std::vector<double>& ms, int errors) {
    std::printf("%-44s %4zu ok %3d errors  p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", what, ms.size(),
                errors, percentile(ms, 0.5), percentile(ms, 0.99),
                ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()));
}

pid_t spawnLogged(const std::vector<std::string>& args, const fs::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool waitForAnswer(int port) {
    for (int i = 0; i < 500; ++i) {
        if (auto a = request(port, get("/")); a && a->status > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

/// CPU time (user and system) used so far by `pid` and its child processes that are still running, in
/// seconds: the server, or nginx's master and its workers.
double cpuSeconds(pid_t pid) {
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    auto of = [&](const std::string& stat, pid_t& parent) {
        std::ifstream in(stat);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        if (close == std::string::npos)
            return 0.0;
        // After the name: state, ppid, then 10 fields up to utime and stime (fields 14 and 15).
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        long long ppid = 0, skip = 0, utime = 0, stime = 0;
        rest >> state >> ppid;
        for (int i = 0; i < 9; ++i)
            rest >> skip;
        rest >> utime >> stime;
        parent = static_cast<pid_t>(ppid);
        return static_cast<double>(utime + stime) / tick;
    };
    pid_t parent = 0;
    double total = of("/proc/" + std::to_string(pid) + "/stat", parent);
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const double used = of(e.path().string() + "/stat", parent);
        if (parent == pid)
            total += used;
    }
    return total;
}

/// The value of one series of the server's /metrics, or -1.
double metric(int port, const std::string& series) {
    auto a = request(port, get("/metrics"));
    if (!a)
        return -1;
    const auto at = a->body.find("\n" + series + " ");
    return at == std::string::npos ? -1 : std::atof(a->body.c_str() + at + series.size() + 2);
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    const int throughputRounds = quick ? 1 : THROUGHPUT_ROUNDS;
    const bool fullAttack =
        !quick && files.rlim_cur >= static_cast<rlim_t>(IDLE_CONNECTIONS + SLOWLORIS_CONNECTIONS + 1000);
    if (!fullAttack && !quick)
        std::fprintf(stderr, "bench_tackshare: the file limit (%llu) is too low for the attack\n",
                     static_cast<unsigned long long>(files.rlim_cur));

    const fs::path server = fs::canonical("/proc/self/exe").parent_path() / "tackshare";
    if (!fs::exists(server)) {
        std::fprintf(stderr, "bench_tackshare: %s is missing; build it first\n", server.c_str());
        return 1;
    }
    // --stack [CORES]: the deployment with 1 and with 3 instances, each on CORES cores (default 2).
    if (argc > 1 && std::string(argv[1]) == "--stack")
        return runStackBench(server, argc > 2 ? std::max(1, std::atoi(argv[2])) : 2);
    char tmpl[] = "/tmp/bench-tackshare-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        std::perror("bench_tackshare: mkdtemp");
        return 1;
    }
    const fs::path work = tmpl;
    ::chmod(work.c_str(), 0755); // nginx's workers read the page from here
    const fs::path log = work / "server.log";
    const int port = freePort();
    // The request rate per address is lifted for the throughput run (all from one address); the other
    // limits stay at their defaults, and the attackers keep under them by coming from many addresses.
    const pid_t pid = spawnLogged({server.string(), "--host", "127.0.0.1", "--port", std::to_string(port),
                                   "--data", (work / "data").string(), "--log",
                                   (work / "access.log").string(), "--requests-per-second", "10000000"},
                                  log);
    if (pid < 0 || !waitForAnswer(port)) {
        std::fprintf(stderr, "bench_tackshare: tackshare did not start (see %s)\n", log.c_str());
        if (pid > 0)
            ::kill(pid, SIGTERM);
        return 1;
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf("bench_tackshare: tackshare on port %d (%u threads); %d concurrent uploads of %d kB\n", port,
                cores, UPLOADS, FRAMES_PER_UPLOAD * 417 / 1000);

    // 1. 100 uploads at once, each from an address of its own.
    std::vector<std::string> bodies(UPLOADS), names(UPLOADS);
    std::vector<double> uploadMs;
    int uploadErrors = 0;
    {
        std::mutex mutex;
        std::vector<std::thread> threads;
        const auto start = Clock::now();
        for (int i = 0; i < UPLOADS; ++i) {
            bodies[static_cast<std::size_t>(i)] = fakeMp3(i);
            threads.emplace_back([&, i] {
                const std::string& file = bodies[static_cast<std::size_t>(i)];
                const std::string form =
                    "--XyZ\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nLoad test " +
                    std::to_string(i) +
                    "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"Filedata\"; "
                    "filename=\"bench.mp3\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                    file + "\r\n--XyZ--\r\n";
                const std::string req =
                    "POST /dorovizeZirud/tackupload.cfm HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                    "Content-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: " +
                    std::to_string(form.size()) + "\r\nConnection: close\r\n\r\n" + form;
                const auto t0 = Clock::now();
                auto a = request(port, req, loopback(4, i));
                const double ms = msSince(t0);
                std::lock_guard lock(mutex);
                if (a && a->status == 200 && a->body.rfind("OK", 0) == 0) {
                    uploadMs.push_back(ms);
                    names[static_cast<std::size_t>(i)] = a->body.substr(2);
                } else {
                    ++uploadErrors;
                }
            });
        }
        for (auto& t : threads)
            t.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("%-44s %4zu ok %3d errors  %6.1f MB/s  p50 %7.2f ms  p99 %7.2f ms\n", "uploads",
                    uploadMs.size(), uploadErrors,
                    static_cast<double>(uploadMs.size()) * FRAMES_PER_UPLOAD * 417 / seconds / 1e6,
                    percentile(uploadMs, 0.5), percentile(uploadMs, 0.99));
    }
    int lost = 0;
    for (int i = 0; i < UPLOADS; ++i) {
        const std::string& name = names[static_cast<std::size_t>(i)];
        if (name.empty())
            continue;
        auto a = request(port, get("/media/" + name + ".mp3"));
        if (!a || a->status != 200 || a->body != bodies[static_cast<std::size_t>(i)])
            ++lost;
    }
    std::size_t filesOnDisk = 0;
    for (const auto& e : fs::recursive_directory_iterator(work / "data" / "media"))
        filesOnDisk += e.path().extension() == ".mp3";
    std::printf("files lost %d (goal 0), files stored %zu of %zu acknowledged\n", lost, filesOnDisk,
                uploadMs.size());

    // 2. One share page over keep-alive connections, and the same bytes from nginx, in alternating rounds
    // (the machine may be busy with other work: the median of each side is compared).
    int errors = uploadErrors;
    double ratio = 0;
    const std::string known = names[0].empty() ? std::string("AAAAAAAAAAAA") : names[0];
    const std::string sharePath = "/dorovizeZirud/tpShare.cfm?audio=" + known;
    const auto page = request(port, get(sharePath));
    if (!page || page->status != 200) {
        std::fprintf(stderr, "bench_tackshare: the share page did not load\n");
        ++errors;
    } else {
        const char* nginx = "/usr/sbin/nginx";
        const fs::path root = work / "nginx";
        int nginxPort = 0;
        pid_t nginxPid = -1;
        if (::access(nginx, X_OK) == 0) {
            fs::create_directories(root / "www");
            fs::create_directories(root / "tmp");
            std::ofstream(root / "www" / "share.html", std::ios::binary) << page->body;
            nginxPort = freePort();
            // As many workers as the server has threads, connections spread over them by the kernel
            // (reuseport), a buffered access log: nginx as it is set up to go fast.
            std::ofstream(root / "nginx.conf")
                << "daemon off;\nworker_processes " << cores << ";\npid " << (root / "nginx.pid").string()
                << ";\nerror_log " << (root / "error.log").string()
                << ";\nevents { worker_connections 4096; }\nhttp {\n  access_log "
                << (root / "access.log").string()
                << " combined buffer=64k flush=1s;\n  default_type text/html;\n  keepalive_requests "
                   "1000000;\n"
                << "  client_body_temp_path " << (root / "tmp").string()
                << ";\n  server {\n    listen 127.0.0.1:" << nginxPort << " reuseport;\n    root "
                << (root / "www").string() << ";\n  }\n}\n";
            for (const auto& e : fs::recursive_directory_iterator(root))
                ::chmod(e.path().c_str(), e.is_directory() ? 0755 : 0644);
            ::chmod(root.c_str(), 0755);
            nginxPid = spawnLogged({nginx, "-c", (root / "nginx.conf").string(), "-p", root.string()},
                                   root / "nginx.out");
            if (nginxPid < 0 || !waitForAnswer(nginxPort)) {
                std::printf("nginx did not start (see %s); no ratio\n", (root / "error.log").c_str());
                nginxPort = 0;
            }
        } else {
            std::printf("nginx is not installed (Debian nginx-light); no ratio\n");
        }
        const std::string ourRequest = "GET " + sharePath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        const std::string theirRequest = "GET /share.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        std::vector<double> ourRates, theirRates, ourCpu, theirCpu;
        auto show = [&](const char* who, const Load& load) {
            const double rate = static_cast<double>(load.answers) / load.seconds;
            std::printf(
                "share page, keep-alive, %-20s %8.0f req/s  %llu errors  p50 %6.3f ms  p99 %6.3f ms\n", who,
                rate, static_cast<unsigned long long>(load.errors), percentile(load.ms, 0.5),
                percentile(load.ms, 0.99));
            return rate;
        };
        // CPU microseconds the server spent per answer: steadier than the rate on a machine shared with
        // other work.
        auto measure = [&](pid_t server, int serverPort, const std::string& req, const char* who,
                           std::vector<double>& rates, std::vector<double>& cpu) {
            const double before = cpuSeconds(server);
            const Load load = runLoad(serverPort, req);
            const double used = cpuSeconds(server) - before;
            rates.push_back(show(who, load));
            cpu.push_back(load.answers > 0 ? used * 1e6 / static_cast<double>(load.answers) : 0);
            return load;
        };
        for (int round = 0; round < throughputRounds; ++round) {
            errors += static_cast<int>(measure(pid, port, ourRequest, "tackshare", ourRates, ourCpu).errors);
            if (nginxPort != 0)
                measure(nginxPid, nginxPort, theirRequest, "nginx, the same bytes", theirRates, theirCpu);
        }
        if (!theirRates.empty()) {
            ratio = percentile(ourRates, 0.5) / percentile(theirRates, 0.5);
            std::printf(
                "share page throughput (medians of %d rounds): %.0f vs %.0f req/s, %.2fx nginx (goal 0.8x or "
                "better: %s)\n",
                throughputRounds, percentile(ourRates, 0.5), percentile(theirRates, 0.5), ratio,
                ratio >= 0.8 ? "met" : "missed");
            bench::recordFigure({"tackshare share page with keep-alive, vs nginx on the same bytes",
                                 bench::format("%.2fx", ratio), "0.8x or better", ratio >= 0.8});
            bench::recordFigure({"tackshare CPU per share page answer, vs nginx",
                                 bench::format("%.1f us", percentile(ourCpu, 0.5)) +
                                     bench::format(" (nginx %.1f us)", percentile(theirCpu, 0.5)),
                                 "no goal", true});
            std::printf("server CPU per answer (medians): tackshare %.1f us, nginx %.1f us (%.2fx nginx's "
                        "answers per "
                        "CPU second)\n",
                        percentile(ourCpu, 0.5), percentile(theirCpu, 0.5),
                        percentile(theirCpu, 0.5) / std::max(1e-9, percentile(ourCpu, 0.5)));
        }
        if (nginxPid > 0) {
            ::kill(nginxPid, SIGQUIT);
            ::waitpid(nginxPid, nullptr, 0);
        }
    }

    // 3. A normal client, alone and then under attack.
    int normalErrors = 0;
    const auto alone = normalClient(port, normalErrors);
    printLatency("normal client GET /, alone", alone, normalErrors);
    errors += normalErrors;
    if (fullAttack) {
        Attack attack(port);
        attack.start();
        const auto t0 = Clock::now();
        while (attack.open() < attack.total() && msSince(t0) < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double held = metric(port, "tackshare_open_connections");
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line, rss = " ?";
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0)
                rss = " " + line.substr(line.find_first_not_of(" \t", 6));
        std::printf(
            "attack: %d of %d connections open after %.1f s (%d idle, %d slowloris, %d slow uploads); "
            "the server holds %.0f, resident memory%s\n",
            attack.open(), attack.total(), msSince(t0) / 1000, IDLE_CONNECTIONS, SLOWLORIS_CONNECTIONS,
            SLOW_UPLOADS, held, rss.c_str());
        int attackedErrors = 0;
        const auto attacked = normalClient(port, attackedErrors);
        const double stillHeld = metric(port, "tackshare_open_connections");
        printLatency("normal client GET /, under attack", attacked, attackedErrors);
        const double p99 = percentile(attacked, 0.99);
        std::printf(
            "under attack: p99 %.2f ms (goal under 50 ms: %s); the server held %.0f connections at the end, "
            "%d attacker connections were reopened\n",
            p99, p99 < 50 && attackedErrors == 0 ? "met" : "missed", stillHeld, attack.reopened());
        attack.stop();
        errors += attackedErrors;
        bench::recordFigure({"tackshare GET / p99 under 10,000 idle, 1,000 slowloris, 100 slow uploads",
                             bench::format("%.2f ms", p99), "under 50 ms", p99 < 50 && attackedErrors == 0});
    }

    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const bool cleanStop = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::printf("errors %d (goal 0); tackshare stopped %s\n", errors,
                cleanStop ? "cleanly" : "with an error");
    bench::recordFigure({"tackshare acknowledged uploads lost", bench::format("%.0f", lost), "0", lost == 0});
    bench::printFigures();
    std::error_code ec;
    fs::remove_all(work, ec);
    return errors == 0 && lost == 0 && filesOnDisk == uploadMs.size() && cleanStop ? 0 : 1;
}
