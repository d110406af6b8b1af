#include "server/HttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

/// One connection's socket, read and written under the server's limits.
class GuardedStream : public httplib::Stream {
public:
    GuardedStream(int fd, const HttpServer::Limits& limits)
        : _fd(fd), _limits(limits), _deadline(Clock::now() + limits.headTime), _budget(limits.headBytes) {}

    void headersRead(std::size_t bodyBytes) {
        _deadline = Clock::now() + _limits.bodyTime;
        _budget = bodyBytes;
    }

    bool is_readable() const override { return wait(POLLIN, _limits.silence); }
    bool is_writable() const override { return wait(POLLOUT, _limits.silence); }

    ssize_t read(char* ptr, std::size_t size) override {
        if (_budget == 0 || !wait(POLLIN, _limits.silence))
            return -1;
        size = std::min(size, _budget);
        ssize_t n;
        do {
            n = ::recv(_fd, ptr, size, 0);
        } while (n < 0 && errno == EINTR);
        if (n > 0)
            _budget -= static_cast<std::size_t>(n);
        return n;
    }

    ssize_t write(const char* ptr, std::size_t size) override {
        if (!wait(POLLOUT, _limits.silence, false))
            return -1;
        ssize_t n;
        do {
            n = ::send(_fd, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(false, ip, port); }
    socket_t socket() const override { return _fd; }

private:
    /// Waits until the socket is ready, at most `silence` and never past the request's deadline (reads only:
    /// a slow reader of a long recording is bounded by the silence alone).
    bool wait(short events, std::chrono::milliseconds silence, bool bounded = true) const {
        auto limit = silence;
        if (bounded) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(_deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            limit = std::min(limit, left);
        }
        pollfd p{_fd, events, 0};
        int rc;
        do {
            rc = ::poll(&p, 1, static_cast<int>(limit.count()));
        } while (rc < 0 && errno == EINTR);
        return rc > 0 && (p.revents & (events | POLLHUP | POLLERR));
    }

    void address(bool peer, std::string& ip, int& port) const {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        int rc = peer ? ::getpeername(_fd, reinterpret_cast<sockaddr*>(&addr), &len)
                      : ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        if (rc != 0)
            return;
        char text[INET6_ADDRSTRLEN] = {};
        if (addr.ss_family == AF_INET) {
            auto* a = reinterpret_cast<sockaddr_in*>(&addr);
            ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
            port = ntohs(a->sin_port);
        } else if (addr.ss_family == AF_INET6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
            ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
            port = ntohs(a->sin6_port);
        }
        ip = text;
    }

    int _fd;
    const HttpServer::Limits& _limits;
    Clock::time_point _deadline;
    std::size_t _budget;
};

thread_local GuardedStream* currentStream = nullptr;

} // namespace

bool HttpServer::widenBacklog(int backlog) {
    return ::listen(svr_sock_, backlog) == 0;
}

void HttpServer::headersRead(std::size_t bodyBytes) {
    if (currentStream)
        currentStream->headersRead(bodyBytes);
}

bool HttpServer::process_and_close_socket(socket_t sock) {
    bool ok = false;
    {
        GuardedStream stream(sock, _limits);
        currentStream = &stream;
        bool closed = false;
        ok = process_request(stream, true, closed, nullptr);
        currentStream = nullptr;
    }
    // Close gently: stop sending, then read and drop what the client still sends for a moment, so a client
    // whose upload was refused part way reads the answer instead of a reset.
    ::shutdown(sock, SHUT_WR);
    char sink[16 * 1024];
    std::size_t drained = 0;
    const auto until = Clock::now() + std::chrono::milliseconds(500);
    while (drained < (1u << 20) && Clock::now() < until) {
        pollfd p{sock, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            break;
        ssize_t n = ::recv(sock, sink, sizeof sink, 0);
        if (n <= 0)
            break;
        drained += static_cast<std::size_t>(n);
    }
    ::close(sock);
    return ok;
}

} // namespace server
