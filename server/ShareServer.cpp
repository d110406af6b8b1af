#include "server/ShareServer.h"

#include "server/ByteRange.h"
#include "server/HttpServer.h"
#include "server/Mp3Sniffer.h"
#include "server/MultipartParser.h"
#include "server/Pages.h"
#include "server/StoredName.h"

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

// The upload's Content-Type is kept under this name while the body is read, so that the HTTP library hands
// over the raw body and the server's own streaming parser (with its limits) reads the form.
constexpr const char* FORM_TYPE_HEADER = "X-Tackshare-Form-Type";
// Room for the title, the part headers and the boundaries around the file.
constexpr std::size_t FORM_OVERHEAD_BYTES = 64 * 1024;
constexpr std::size_t OTHER_FIELDS_MAX_BYTES = 16 * 1024;
// The body any other request may carry (none of them reads one).
constexpr std::size_t OTHER_BODY_MAX_BYTES = 64 * 1024;

void refuse(httplib::Response& res, int status, const std::string& why) {
    res.status = status;
    res.set_content("Error: " + why + "\n", "text/plain; charset=utf-8");
}

constexpr int LISTEN_BACKLOG = 1024;

/// The request's Content-Length, if it sent one that is a number.
std::optional<std::uint64_t> contentLength(const httplib::Request& req) {
    if (!req.has_header("Content-Length"))
        return std::nullopt;
    const std::string text = req.get_header_value("Content-Length");
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return UINT64_MAX;
    return value;
}

const char* statusText(int status) {
    switch (status) {
    case 400:
        return "Bad request";
    case 404:
        return "Not found";
    case 405:
        return "Method not allowed";
    case 408:
        return "Request timed out";
    case 413:
        return "Request too large";
    case 414:
        return "Address too long";
    case 416:
        return "Range not satisfiable";
    case 500:
        return "Internal server error";
    default:
        return "Request refused";
    }
}

std::string clean(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
        if (out.size() > 300) {
            out += "...";
            break;
        }
    }
    return out;
}

constexpr const char* STORE_AWAY = "The server cannot reach its recordings right now; try again shortly";

struct StoreRefusal {
    int status;
    const char* why;
};

/// The answer to a store that refused: no room is 507 (Insufficient Storage), records out of reach a 503 the
/// client may retry, anything else a 500.
StoreRefusal storeRefusal(const StoreError& e) {
    if (dynamic_cast<const StoreFullError*>(&e))
        return {507, "The server has no room for this recording"};
    if (dynamic_cast<const StoreUnavailableError*>(&e))
        return {503, "The server cannot store recordings right now; try again shortly"};
    return {500, "The server could not store the recording"};
}

/// What one upload has gathered while its body streams in, and the first reason it was refused.
struct Upload {
    int status = 0;
    std::string why;
    std::optional<RecordingStore::PendingFile> file;
    bool haveTitle = false;
    std::string title;
    enum class Part { None, File, Title, Other } part = Part::None;
    std::size_t otherBytes = 0;

    bool refuse(int s, std::string w) {
        if (status == 0) {
            status = s;
            why = std::move(w);
        }
        return false;
    }
};

} // namespace

std::optional<std::string> ShareServer::titleProblem(std::string_view title, std::size_t maxChars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < title.size();) {
        const auto c = static_cast<unsigned char>(title[i]);
        std::size_t len = c < 0x80             ? 1
                          : (c & 0xE0) == 0xC0 ? 2
                          : (c & 0xF0) == 0xE0 ? 3
                          : (c & 0xF8) == 0xF0 ? 4
                                               : 0;
        if (len == 0 || i + len > title.size())
            return "The title is not valid UTF-8 text";
        std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(title[i + k]);
            if ((cc & 0xC0) != 0x80)
                return "The title is not valid UTF-8 text";
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr std::uint32_t MIN_FOR_LENGTH[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < MIN_FOR_LENGTH[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return "The title is not valid UTF-8 text";
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0))
            return "The title contains control characters";
        i += len;
        if (++chars > maxChars)
            return "The title is longer than " + std::to_string(maxChars) + " characters";
    }
    return std::nullopt;
}

ShareServer::ShareServer(ServerConfig config, RecordingStore& store)
    : _config(std::move(config)), _store(store) {
    HttpServer::Limits limits;
    limits.silence = _config.readTimeout;
    limits.headTime = _config.readTimeout;
    // A little past the upload's own limit, so that a client still sending hears why it was stopped.
    limits.bodyTime = _config.uploadTimeout + std::chrono::seconds(2);
    limits.bodyBytes = OTHER_BODY_MAX_BYTES;
    _http = std::make_unique<HttpServer>(limits);
    if (_config.threads == 0)
        _config.threads = std::max<std::size_t>(64, 4 * std::max(1u, std::thread::hardware_concurrency()));
    const std::size_t threads = _config.threads;
    _http->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };

    // SO_REUSEADDR only: the library's default also sets SO_REUSEPORT, with which a second server on the
    // same port starts and takes half the connections instead of being refused.
    _http->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    _http->set_payload_max_length(_config.maxUploadBytes + FORM_OVERHEAD_BYTES);
    _http->set_default_headers({
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Frame-Options", "DENY"},
        {"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; media-src 'self'; "
                                    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
    });

    const std::size_t bodyLimit = _config.maxUploadBytes + FORM_OVERHEAD_BYTES;
    _http->set_expect_100_continue_handler([bodyLimit](const httplib::Request& req, httplib::Response& res) {
        if (auto length = contentLength(req); length && *length > bodyLimit) {
            res.status = 413;
            return 413;
        }
        return 100;
    });

    _http->set_pre_routing_handler([bodyLimit](const httplib::Request& req, httplib::Response&) {
        // The request object is the library's own non-const one; it is handed to handlers as const only.
        auto& own = const_cast<httplib::Request&>(req);
        // Ranges are served by handleMedia alone; left here, the library would cut every answer again.
        own.ranges.clear();
        const bool upload = req.method == "POST" && req.path == UPLOAD_PATH;
        HttpServer::headersRead(upload ? bodyLimit : OTHER_BODY_MAX_BYTES);
        if (upload) {
            std::string type = req.get_header_value("Content-Type");
            own.headers.erase("Content-Type");
            own.headers.erase(FORM_TYPE_HEADER);
            own.headers.emplace(FORM_TYPE_HEADER, type);
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    _http->Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(Pages::landing(), "text/html; charset=utf-8");
    });
    _http->Post(std::string(UPLOAD_PATH),
                [this](const httplib::Request& req, httplib::Response& res,
                       const httplib::ContentReader& reader) { handleUpload(req, res, reader); });
    _http->Get(std::string(SHARE_PATH),
               [this](const httplib::Request& req, httplib::Response& res) { handleShare(req, res); });
    _http->Get(R"(/media/([0-9A-Za-z]{12})\.mp3)",
               [this](const httplib::Request& req, httplib::Response& res) { handleMedia(req, res); });

    _http->set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty() || res.content_length_ > 0)
                return httplib::Server::HandlerResponse::Unhandled;
            if (res.status == 404) {
                res.set_content(Pages::notFound(), "text/html; charset=utf-8");
            } else {
                res.set_content(std::string("Error: ") + statusText(res.status) + "\n",
                                "text/plain; charset=utf-8");
            }
            return httplib::Server::HandlerResponse::Handled;
        }));
    _http->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        std::fprintf(stderr, "tackshare: request failed: %s\n", clean(what).c_str());
        refuse(res, 500, "The server failed to answer this request");
    });
    _http->set_logger([this](const httplib::Request& req, const httplib::Response& res) { log(req, res); });
}

ShareServer::~ShareServer() = default;

int ShareServer::bind() {
    int port = _config.port;
    if (port == 0) {
        port = _http->bind_to_any_port(_config.host);
        if (port <= 0)
            throw std::runtime_error("cannot listen on " + _config.host + " (any port)");
    } else if (!_http->bind_to_port(_config.host, port)) {
        throw std::runtime_error(
            "cannot listen on " + _config.host + " port " + std::to_string(port) +
            ": the port is taken (another tackshare?) or the address is not this machine's");
    }
    if (!_http->widenBacklog(LISTEN_BACKLOG))
        throw std::runtime_error("cannot listen on " + _config.host + " port " + std::to_string(port));
    return port;
}

bool ShareServer::run() {
    return _http->listen_after_bind();
}

void ShareServer::stop() {
    _http->stop();
}

bool ShareServer::isRunning() const {
    return _http->is_running();
}

void ShareServer::handleUpload(const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& reader) {
    const auto started = Clock::now();
    if (req.has_header("Content-Encoding") && req.get_header_value("Content-Encoding") != "identity")
        return refuse(res, 415, "Compressed uploads are not accepted");
    auto boundary = MultipartParser::boundaryFromContentType(req.get_header_value(FORM_TYPE_HEADER));
    if (!boundary)
        return refuse(res, 400, "Send the recording as a multipart/form-data form");
    const std::size_t bodyLimit = _config.maxUploadBytes + FORM_OVERHEAD_BYTES;
    const std::string tooLarge =
        "The recording is larger than " + std::to_string(_config.maxUploadBytes >> 20) + " MB";
    if (auto length = contentLength(req); length && *length > bodyLimit)
        return refuse(res, 413, tooLarge);

    Upload up;
    const std::size_t titleMaxBytes = _config.maxTitleChars * 4;
    MultipartParser parser(
        *boundary,
        [&](const MultipartPartHeader& part) {
            if (part.filename) {
                if (up.file)
                    return up.refuse(400, "Send one file per upload");
                try {
                    up.file.emplace(_store.createPending(contentLength(req).value_or(0)));
                } catch (const StoreError& e) {
                    std::fprintf(stderr, "tackshare: %s\n", e.what());
                    const StoreRefusal refusal = storeRefusal(e);
                    return up.refuse(refusal.status, refusal.why);
                }
                up.part = Upload::Part::File;
            } else if (part.name == "title") {
                if (up.haveTitle)
                    return up.refuse(400, "Send one title per upload");
                up.haveTitle = true;
                up.part = Upload::Part::Title;
            } else {
                up.part = Upload::Part::Other;
            }
            return true;
        },
        [&](std::string_view data) {
            switch (up.part) {
            case Upload::Part::File:
                if (up.file->size() + data.size() > _config.maxUploadBytes)
                    return up.refuse(413, tooLarge);
                if (!up.file->write(data))
                    return up.refuse(507, "The server has no room for this recording");
                return true;
            case Upload::Part::Title:
                up.title.append(data);
                if (up.title.size() > titleMaxBytes)
                    return up.refuse(400, "The title is longer than " +
                                              std::to_string(_config.maxTitleChars) + " characters");
                return true;
            case Upload::Part::Other:
                up.otherBytes += data.size();
                if (up.otherBytes > OTHER_FIELDS_MAX_BYTES)
                    return up.refuse(400, "The form has too much text");
                return true;
            case Upload::Part::None:
                break;
            }
            return true;
        },
        [&] {
            up.part = Upload::Part::None;
            return true;
        });

    std::size_t received = 0;
    auto lastData = Clock::now();
    const bool whole = reader([&](const char* data, std::size_t length) {
        received += length;
        lastData = Clock::now();
        if (received > bodyLimit)
            return up.refuse(413, tooLarge);
        if (Clock::now() - started > _config.uploadTimeout)
            return up.refuse(408, "The upload took too long");
        if (!parser.feed(std::string_view(data, length))) {
            if (!parser.error().empty())
                up.refuse(400, "The upload is not a well-formed form: " + parser.error());
            return false;
        }
        return true;
    });
    if (up.status != 0)
        return refuse(res, up.status, up.why);
    if (!whole) {
        // The library stopped reading: the client went quiet for too long, left, or sent a broken body.
        if (res.status == 413)
            return refuse(res, 413, tooLarge);
        if (Clock::now() - lastData >= _config.readTimeout - std::chrono::milliseconds(100))
            return refuse(res, 408, "The upload stalled");
        return refuse(res, 400, "The upload did not arrive whole");
    }
    if (!parser.finish())
        return refuse(res, 400, "The upload is not a well-formed form: " + parser.error());
    if (!up.file)
        return refuse(res, 400, "The upload has no file");
    if (!up.haveTitle)
        return refuse(res, 400, "The upload has no title");
    if (auto problem = titleProblem(up.title, _config.maxTitleChars))
        return refuse(res, 400, *problem);
    RecordingStore::PendingFile& file = *up.file;
    if (!Mp3Sniffer::looksLikeMp3(file.size(), [&](std::uint64_t offset, std::size_t length) {
            return file.readAt(offset, length);
        }))
        return refuse(res, 415, "The file is not an MP3 recording");

    try {
        Recording rec = _store.commit(file, up.title);
        res.status = 200;
        // The app reads "OK" and takes the rest, trimmed, as the stored name.
        res.set_content("OK" + rec.name, "text/plain; charset=utf-8");
        res.set_header("Cache-Control", "no-store");
    } catch (const StoreError& e) {
        std::fprintf(stderr, "tackshare: %s\n", e.what());
        const StoreRefusal refusal = storeRefusal(e);
        refuse(res, refusal.status, refusal.why);
    }
}

void ShareServer::handleShare(const httplib::Request& req, httplib::Response& res) {
    std::optional<Recording> rec;
    try {
        if (req.get_param_value_count("audio") == 1)
            rec = _store.find(req.get_param_value("audio"));
    } catch (const StoreUnavailableError& e) {
        std::fprintf(stderr, "tackshare: %s\n", e.what());
        return refuse(res, 503, STORE_AWAY);
    }
    if (!rec) {
        res.status = 404;
        res.set_content(Pages::notFound(), "text/html; charset=utf-8");
        return;
    }
    res.set_content(Pages::share(*rec), "text/html; charset=utf-8");
    res.set_header("Cache-Control", "no-cache");
}

void ShareServer::handleMedia(const httplib::Request& req, httplib::Response& res) {
    auto notFound = [&] {
        res.status = 404;
        res.set_content(Pages::notFound(), "text/html; charset=utf-8");
    };
    std::optional<Recording> rec;
    try {
        rec = _store.find(req.matches[1].str());
    } catch (const StoreUnavailableError& e) {
        std::fprintf(stderr, "tackshare: %s\n", e.what());
        return refuse(res, 503, STORE_AWAY);
    }
    if (!rec)
        return notFound();
    const std::string path = _store.mediaPath(*rec).string();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        std::fprintf(stderr, "tackshare: the file of recording %s is missing\n", rec->name.c_str());
        return notFound();
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    res.set_header("Accept-Ranges", "bytes");
    res.set_header("Cache-Control", "public, max-age=31536000, immutable");
    // Inline, so the player still plays it; the name is the one a browser gives the file when it is saved.
    res.set_header("Content-Disposition", Pages::contentDisposition(rec->title));

    const ByteRange range = ByteRange::parse(req.get_header_value("Range"), size);
    if (range.kind == ByteRange::Kind::Unsatisfiable) {
        ::close(fd);
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        res.set_content("Error: The range lies beyond the end of the file\n", "text/plain; charset=utf-8");
        return;
    }
    std::uint64_t first = 0, length = size;
    if (range.kind == ByteRange::Kind::Part) {
        first = range.first;
        length = range.last - range.first + 1;
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                            std::to_string(range.last) + "/" + std::to_string(size));
    } else {
        res.status = 200;
    }
    res.set_content_provider(
        static_cast<std::size_t>(length), "audio/mpeg",
        [fd, first](std::size_t offset, std::size_t want, httplib::DataSink& sink) {
            char buf[64 * 1024];
            const std::size_t n = std::min(want, sizeof buf);
            ssize_t got;
            do {
                got = ::pread(fd, buf, n, static_cast<off_t>(first + offset));
            } while (got < 0 && errno == EINTR);
            if (got <= 0)
                return false;
            return sink.write(buf, static_cast<std::size_t>(got));
        },
        [fd](bool) { ::close(fd); });
}

void ShareServer::log(const httplib::Request& req, const httplib::Response& res) {
    char when[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
    // The query is left out: a share page's query holds the name that gives access to a recording.
    const std::size_t bytes = res.content_length_ > 0 ? res.content_length_ : res.body.size();
    std::lock_guard lock(_logMutex);
    std::fprintf(stdout, "%s %s \"%s %s\" %d %zu\n", when, clean(req.remote_addr).c_str(),
                 clean(req.method).c_str(), clean(req.path).c_str(), res.status, bytes);
    std::fflush(stdout);
}

} // namespace server
