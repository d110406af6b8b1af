#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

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

/// Why the server will not do what a request asks: the status and one plain sentence for the person
/// behind the client ("The recording is larger than 20 MB."). Every refusal, the connection core's and the
/// routes' alike, is answered through one formatting, toResponse().
struct Refusal {
    int status = 0;                                 ///< an HTTP status of 400 or more
    std::string reason;                             ///< one sentence, shown to the user as it is
    std::optional<std::chrono::seconds> retryAfter; ///< sent as Retry-After when set

    /// The text answer: "Error: " and the reason, with Retry-After when there is a wait.
    Response toResponse() const;
};

} // namespace server
