/*
 * Answers the routes of a server for shared MP3 recordings: uploads, share pages, media files, a
 * folder of web files, health and metrics. The constructor turns the settings into limits and
 * registers the handlers, but the store arrives only with run(), so nothing before that may use
 * it. An upload streams through an Upload object into a pending file, which is checked and
 * committed when the form ends. Share and media requests both look names up through
 * findRecording(), whose short-lived cache spares the store. Handlers run on several threads, so
 * what they share must be locked or unchanging.
 */
#include "server/ShareServer.h"

#include "server/AccessLog.h"
#include "server/ByteRange.h"
#include "server/HttpServer.h"
#include "server/Mp3Sniffer.h"
#include "server/MultipartParser.h"
#include "server/Pages.h"
#include "server/ServerMetrics.h"
#include "server/StoredName.h"
#include "server/Utf8.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

// Room for the title, the part headers and the boundaries around the file.
constexpr std::size_t FORM_OVERHEAD_BYTES = 64 * 1024;
// Counted over all parts other than the file and the title together, not for each part.
constexpr std::size_t OTHER_FIELDS_MAX_BYTES = 16 * 1024;
// The body any other request may carry (none of them reads one).
constexpr std::size_t OTHER_BODY_MAX_BYTES = 64 * 1024;
// Workers for what may block: finishing uploads (sync, rename, database) and health checks.
constexpr std::size_t BLOCKING_WORKERS = 8;
// Files the process keeps for itself beside its connections: the database, the log, files being served.
constexpr std::size_t RESERVED_FILES = 256;

// The pages: inline style only (they carry their style sheet), the recording from this server.
constexpr const char* PAGE_POLICY = "default-src 'none'; style-src 'unsafe-inline'; media-src 'self'; "
                                    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
// The web instrument: its scripts, style sheets, pictures and notes from this server, the engine's
// WebAssembly compiled from there ('wasm-unsafe-eval' allows exactly that and no eval of text), recordings
// played from blobs it made itself, uploads and note loading back to this server; nothing inline.
constexpr const char* PLAY_POLICY =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self'; "
    "font-src 'self'; media-src 'self' blob:; connect-src 'self'; worker-src 'self'; manifest-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

Response textAnswer(int status, const std::string& text) {
    Response r;
    r.status = status;
    r.setContent(text, "text/plain; charset=utf-8");
    return r;
}

// Goes through Refusal so that these answers look the same as those made from a refusal kept
// during an upload.
Response refusal(int status, std::string reason) {
    return Refusal{status, std::move(reason), {}}.toResponse();
}

const Refusal STORE_AWAY{503, "The server cannot reach its recordings right now; try again shortly.",
                         std::chrono::seconds(5)};
// Used both for a StoreFullError and for a failed write while the file streams in.
const Refusal NO_ROOM{507, "The server has no room for this recording.", {}};

/// The refusal of a store that refused: no room is 507 (Insufficient Storage), records out of reach a 503 the
/// client may retry, anything else a 500.
Refusal storeRefusal(const StoreError& e) {
    // The kind is found by dynamic type, so callers need to catch only StoreError. The special
    // kinds are tested first and a plain StoreError falls through to the 500.
    if (dynamic_cast<const StoreFullError*>(&e))
        return NO_ROOM;
    if (dynamic_cast<const StoreUnavailableError*>(&e))
        return Refusal{503, "The server cannot store recordings right now; try again shortly.",
                       std::chrono::seconds(5)};
    return Refusal{500, "The server could not store the recording.", {}};
}

/// The refusal's sentence for a form the multipart parser could not read, with its reason when it gave one.
std::string malformed(const std::string& why) {
    return "The upload is not a well-formed form" + (why.empty() ? std::string() : ": " + why) + ".";
}

Response notFoundPage() {
    Response r;
    r.status = 404;
    r.setContent(Pages::notFound(), "text/html; charset=utf-8");
    return r;
}

// Makes client text fit for one quoted field of the log: a newline becomes \x0a and a quote \x22,
// so a value can neither start a new line nor end its field early.
std::string clean(std::string_view text) {
    std::string out;
    // The bytes are read as unsigned. As signed chars, those from 0x80 up would count as below
    // 0x20 and non-ASCII letters would all be escaped.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
        // Checked after each whole character or escape, so an escape is never cut in two. The
        // result holds at most 307 bytes: 300, one escape of 4 and the dots.
        if (out.size() > 300) {
            out += "...";
            break;
        }
    }
    return out;
}

/// The connections the process can hold: the setting, kept under the file limit (raised to its hard
/// limit first) less what the process needs for itself.
std::size_t connectionLimit(std::size_t wanted) {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return wanted;
    if (files.rlim_cur < files.rlim_max) {
        rlimit raised = files;
        raised.rlim_cur = files.rlim_max;
        // If raising fails, `files` keeps the old soft limit and the room is reckoned from that.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            files = raised;
    }
    if (files.rlim_cur == RLIM_INFINITY)
        return wanted;
    // A limit of 1024 leaves 768 connections. At 512 or below half is kept instead, so 400 gives
    // 200; subtracting the reserve from a limit under 256 would wrap around.
    const auto room =
        files.rlim_cur > RESERVED_FILES * 2 ? files.rlim_cur - RESERVED_FILES : files.rlim_cur / 2;
    return std::min<std::size_t>(wanted, static_cast<std::size_t>(room));
}

} // namespace

/// Recordings recently looked up, with their share pages once made, so that a share page loaded over and over
/// goes neither to the database nor through the page maker each time. A recording never changes once stored;
/// an entry still lives only a few seconds, so a record removed by maintenance is not served for long. Names
/// not found are not kept: one may be stored a moment later.
class ShareServer::RecentRecordings {
public:
    // Returns a copy made under the lock, so the caller's result stays valid when another thread
    // evicts the entry. An expired entry counts as absent but stays in the map until it is
    // replaced or evicted.
    std::optional<Found> find(std::string_view name) {
        Shard& s = shard(name);
        std::lock_guard lock(s.mutex);
        auto it = s.entries.find(name);
        if (it == s.entries.end() || Clock::now() >= it->second.expires)
            return std::nullopt;
        return it->second.found;
    }

    // Also called by handleShare() to add the finished page to a known recording, which starts the
    // entry's lifetime anew.
    void keep(const Found& found) {
        Shard& s = shard(found.recording.name);
        std::lock_guard lock(s.mutex);
        // A full shard drops whichever entry comes first in the table, not the oldest. This bounds
        // the cache at 16 times 256, or 4096 entries, without keeping any order of use.
        if (s.entries.size() >= ENTRIES_PER_SHARD)
            s.entries.erase(s.entries.begin());
        s.entries[found.recording.name] = Entry{found, Clock::now() + LIFETIME};
    }

private:
    static constexpr std::size_t ENTRIES_PER_SHARD = 256;
    static constexpr std::chrono::seconds LIFETIME{10};
    struct Entry {
        Found found;
        Clock::time_point expires;
    };
    // With is_transparent here and std::equal_to<> in the map, find() takes a string_view without
    // building a string. That works because equal strings and views have equal hashes.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    // Each shard has its own lock, so lookups of names in different shards do not wait for each
    // other.
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Entry, NameHash, std::equal_to<>> entries;
    };
    // Needs no lock, since the array of shards itself never changes.
    Shard& shard(std::string_view name) { return _shards[NameHash{}(name) % _shards.size()]; }
    std::array<Shard, 16> _shards;
};

// Asks the cache, then the store. A fresh result has no page yet, as media requests need none.
// What the store throws passes through to the handlers, which turn StoreUnavailableError into a
// 503. Two threads that miss at once both ask the store, and the later keep() simply overwrites
// the earlier.
std::optional<ShareServer::Found> ShareServer::findRecording(std::string_view name) {
    if (auto known = _recent->find(name))
        return known;
    auto recording = _store->find(name);
    if (!recording)
        return std::nullopt;
    Found found{std::move(*recording), nullptr};
    _recent->keep(found);
    return found;
}

// Returns the sentence for the client, or nothing when the title will do. It counts code points
// rather than bytes, so "é" is one character though it takes two bytes. An empty title passes.
std::optional<std::string> ShareServer::titleProblem(std::string_view title, std::size_t maxChars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < title.size();) {
        const Utf8Character ch = utf8CharacterAt(title, i);
        if (!ch.valid)
            return "The title is not valid UTF-8 text.";
        // Refuses both control ranges and DEL: U+0085 is refused, while U+00A0, the first
        // character after the second range, passes.
        if (ch.codePoint < 0x20 || (ch.codePoint >= 0x7F && ch.codePoint < 0xA0))
            return "The title contains control characters.";
        i += ch.length;
        // A title of exactly maxChars passes; the count stops at the first character too many.
        if (++chars > maxChars)
            return "The title is longer than " + std::to_string(maxChars) + " characters.";
    }
    return std::nullopt;
}

/// One upload while its form streams in: the file part goes to a pending file, the title is kept, and the
/// first reason to refuse it is remembered; finish() checks and stores the recording.
class ShareServer::Upload : public BodySink {
public:
    // The parser's callbacks hold `this`, so an Upload must stay where it was built; the upload
    // route makes it on the heap. The callbacks touch members declared after the parser, which is
    // fine as they run only once data is fed.
    Upload(ShareServer& server, std::string boundary, std::uint64_t expectedBytes)
        : _server(server), _expectedBytes(expectedBytes),
          _parser(
              std::move(boundary), [this](const MultipartPartHeader& part) { return beginPart(part); },
              [this](std::string_view data) { return partData(data); },
              [this] {
                  // Runs at the end of a part, so that no part is current until beginPart() picks
                  // the next.
                  _part = Part::None;
                  return true;
              }) {}

    bool data(std::string_view piece) override {
        _received += piece.size();
        // Counts the whole body, boundaries and headers included. This is the check that catches a
        // form sent without a Content-Length, which the route cannot judge beforehand.
        if (_received > _server._config.maxUploadBytes + FORM_OVERHEAD_BYTES)
            return refuse(413, tooLarge());
        if (!_parser.feed(piece)) {
            // feed() also fails when a callback returned false. The callback has then left its own
            // reason in _refusal, so only a parser error adds one here.
            if (!_parser.error().empty())
                refuse(400, malformed(_parser.error()));
            return false;
        }
        return true;
    }

    // Every way through store() ends here, so an upload is counted once as stored or refused.
    // Requests the route turns down before an Upload exists are not counted here.
    Response finish() override {
        Response res = store();
        ServerMetrics& metrics = _server._http->metrics();
        if (res.status == 200) {
            metrics.uploadsStored.fetch_add(1, std::memory_order_relaxed);
        } else {
            metrics.uploadsRefused.fetch_add(1, std::memory_order_relaxed);
        }
        return res;
    }

private:
    enum class Part { None, File, Title, Other };

    // Whole megabytes, rounded down: a limit of 20971520 bytes reads as 20 MB.
    std::string tooLarge() const {
        return "The recording is larger than " + std::to_string(_server._config.maxUploadBytes >> 20) +
               " MB.";
    }

    // The first reason wins, since later failures are often only its consequences. It always
    // returns false, so that callers can refuse and stop the parser in one statement.
    bool refuse(Refusal refusal) {
        if (!_refusal)
            _refusal = std::move(refusal);
        return false;
    }
    bool refuse(int status, std::string reason) { return refuse(Refusal{status, std::move(reason), {}}); }

    // The exception's text goes to the server's error output; the client gets only the general
    // sentence.
    bool refuse(const StoreError& e) {
        std::fprintf(stderr, "tackshare: %s\n", e.what());
        return refuse(storeRefusal(e));
    }

    bool beginPart(const MultipartPartHeader& part) {
        // A file name is what makes a part the file, whatever the part is called; even one named
        // "title" counts as the file if it has one.
        if (part.filename) {
            if (_file)
                return refuse(400, "Send one file per upload.");
            try {
                _file.emplace(_server._store->createPending(_expectedBytes));
            } catch (const StoreError& e) {
                return refuse(e);
            }
            _part = Part::File;
        } else if (part.name == "title") {
            if (_haveTitle)
                return refuse(400, "Send one title per upload.");
            // Kept apart from the text, because a title part may be empty and still counts as
            // sent.
            _haveTitle = true;
            _part = Part::Title;
        } else {
            _part = Part::Other;
        }
        return true;
    }

    // Called for each piece of the current part, so every limit is held against the running total
    // and not against one piece.
    bool partData(std::string_view data) {
        switch (_part) {
        case Part::File:
            // Checked before writing, so the pending file never grows past the limit. A file of
            // exactly maxUploadBytes is accepted.
            if (_file->size() + data.size() > _server._config.maxUploadBytes)
                return refuse(413, tooLarge());
            if (!_file->write(data))
                return refuse(NO_ROOM);
            return true;
        case Part::Title:
            _title.append(data);
            // A rough bound that keeps memory small: a UTF-8 character takes at most 4 bytes, so
            // 255 characters need no more than 1020. The exact count waits for store(), since a
            // character may be split between two pieces. A title of 300 plain letters passes here
            // and is refused there.
            if (_title.size() > _server._config.maxTitleChars * 4)
                return refuse(400, "The title is longer than " +
                                       std::to_string(_server._config.maxTitleChars) + " characters.");
            return true;
        case Part::Other:
            _otherBytes += data.size();
            if (_otherBytes > OTHER_FIELDS_MAX_BYTES)
                return refuse(400, "The form has too much text.");
            return true;
        case Part::None:
            break;
        }
        return true;
    }

    // The order matters. A refusal kept from streaming comes first, as the form may then have been
    // left half read; next come the checks on the form and title, then the look into the file, and
    // the commit last.
    Response store() {
        if (_refusal)
            return _refusal->toResponse();
        if (!_parser.finish())
            return refusal(400, malformed(_parser.error()));
        if (!_file)
            return refusal(400, "The upload has no file.");
        if (!_haveTitle)
            return refusal(400, "The upload has no title.");
        if (auto problem = titleProblem(_title, _server._config.maxTitleChars))
            return refusal(400, *problem);
        RecordingStore::PendingFile& file = *_file;
        // The sniffer gets the size and a way to read, so the recording need not be held in memory
        // to be checked.
        if (auto problem = Mp3Sniffer::problem(file.size(), [&](std::uint64_t offset, std::size_t length) {
                return file.readAt(offset, length);
            }))
            return refusal(415, *problem);
        try {
            Recording rec = _server._store->commit(file, _title);
            // Reached only when commit() has returned; if it throws, no bytes are counted.
            _server._http->metrics().bytesStored.fetch_add(static_cast<std::uint64_t>(rec.sizeBytes),
                                                           std::memory_order_relaxed);
            // The app reads "OK" and takes the rest, trimmed, as the stored name.
            Response res = textAnswer(200, "OK" + rec.name);
            res.setHeader("Cache-Control", "no-store");
            return res;
        } catch (const StoreError& e) {
            std::fprintf(stderr, "tackshare: %s\n", e.what());
            return storeRefusal(e).toResponse();
        }
    }

    ShareServer& _server;
    // The declared length of the whole form, or 0 when the client gave none. It is passed on when
    // the pending file is created, so it runs slightly above the file's own size.
    std::uint64_t _expectedBytes;
    MultipartParser _parser;
    // Bytes of the whole body, whereas the size of _file covers only the recording.
    std::size_t _received = 0;
    std::optional<Refusal> _refusal;
    // Empty until a part with a file name begins, which is also how a second file is noticed.
    std::optional<RecordingStore::PendingFile> _file;
    bool _haveTitle = false;
    std::string _title;
    Part _part = Part::None;
    std::size_t _otherBytes = 0;
};

// The log is opened with the path in _config, because the parameter has been moved from by then.
// _config must therefore be declared before _log.
ShareServer::ShareServer(ServerConfig config)
    : _config(std::move(config)), _recent(std::make_unique<RecentRecordings>()),
      _log(std::make_unique<AccessLog>(_config.logFile)) {
    HttpServer::Limits limits;
    limits.silence = _config.readTimeout;
    // The same setting bounds the silence and the whole head, so a client sending its head a byte
    // at a time cannot stretch it without end.
    limits.headTime = _config.readTimeout;
    limits.bodyTime = _config.uploadTimeout;
    limits.bodyBytes = OTHER_BODY_MAX_BYTES;
    limits.maxConnections = connectionLimit(_config.maxConnections);
    // Kept as text instead of printed here, so that whoever starts the server can show it.
    if (limits.maxConnections < _config.maxConnections)
        _connectionLimitNote = "--max-connections " + std::to_string(_config.maxConnections) +
                               " is more than the file limit allows: serving at most " +
                               std::to_string(limits.maxConnections) +
                               " connections (raise the limit with ulimit -n or LimitNOFILE to allow more)";
    limits.headMemoryBytes = _config.headMemoryBytes;
    limits.maxConnectionsPerAddress = _config.maxConnectionsPerAddress;
    limits.requestsPerSecond = _config.requestsPerSecond;
    // A burst of four seconds' worth, but at least 10: a rate of 50 allows 200 at once, a rate of
    // 1 allows 10.
    limits.requestBurst = std::max(10.0, 4 * _config.requestsPerSecond);
    limits.uploadsPerMinute = _config.uploadsPerMinute;
    // At 30 uploads a minute the burst is 10. A rate of 0.5 still gets 1, as a burst below one
    // would never let a whole upload through.
    limits.uploadBurst = std::clamp(_config.uploadsPerMinute, 1.0, 10.0);
    limits.uploadsPerAddress = _config.uploadsPerAddress;
    limits.gracePeriod = _config.gracePeriod;
    // hardware_concurrency() may return 0 when the number of cores is unknown; the maximum then
    // gives one thread.
    const std::size_t threads =
        _config.threads != 0 ? _config.threads : std::max(1u, std::thread::hardware_concurrency());
    _http = std::make_unique<HttpServer>(limits, threads, BLOCKING_WORKERS);
    _http->setTrustedProxies(_config.trustedProxies);
    _http->setDefaultHeaders({
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Frame-Options", "DENY"},
        {"Content-Security-Policy", PAGE_POLICY},
    });
    // Gives a 404 the HTML page a person may land on; other refusals keep their plain answer.
    _http->setErrorPage([](const Refusal& refusal) {
        if (refusal.status == 404)
            return notFoundPage();
        return refusal.toResponse();
    });
    _http->setLogger([this](const Request& req, const Response& res, std::chrono::nanoseconds took,
                            std::uint64_t bytes) { log(req, res, took, bytes); });

    _http->get("/", [](const Request&) {
        Response r;
        r.setContent(Pages::landing(), "text/html; charset=utf-8");
        return r;
    });
    // The file limit plus room for the rest of the form. With the default this is 20971520 + 65536
    // = 21037056 bytes, so a recording of exactly the permitted size still fits with its title.
    const std::size_t bodyLimit = _config.maxUploadBytes + FORM_OVERHEAD_BYTES;
    // Decides from the head alone. Returning a Response refuses the upload before its body is
    // taken in; returning a sink lets the body stream into it.
    _http->post(std::string(UPLOAD_PATH), bodyLimit,
                [this, bodyLimit](const Request& req) -> std::variant<Response, std::unique_ptr<BodySink>> {
                    // "identity" means no encoding at all, so it is let through like a missing
                    // header.
                    const auto encoding = req.header("Content-Encoding");
                    if (!encoding.empty() && encoding != "identity")
                        return refusal(415, "Compressed uploads are not accepted.");
                    auto boundary = MultipartParser::boundaryFromContentType(req.header("Content-Type"));
                    if (!boundary)
                        return refusal(400, "Send the recording as a multipart/form-data form.");
                    // Spares the client from sending a body whose declared length is already too
                    // large.
                    if (req.contentLength && *req.contentLength > bodyLimit)
                        return refusal(413, "The recording is larger than " +
                                                std::to_string(_config.maxUploadBytes >> 20) + " MB.");
                    return std::make_unique<Upload>(*this, std::move(*boundary),
                                                    req.contentLength.value_or(0));
                });
    _http->get(std::string(SHARE_PATH), [this](const Request& req) { return handleShare(req); });
    _http->getPrefix("/media/", [this](const Request& req) { return handleMedia(req); });
    // The slash at the end matters: without it a browser would resolve the page's relative links
    // against / instead of /play/.
    _http->get("/play", [](const Request&) {
        Response r = textAnswer(301, "/play/\n");
        r.setHeader("Location", std::string(PLAY_PATH));
        return r;
    });
    _http->getPrefix(std::string(PLAY_PATH), [this](const Request& req) { return handlePlay(req); });
    // The check asks the store and may wait on the database, so it must not hold up an event-loop
    // thread.
    _http->getBlocking("/healthz", [this](const Request& req) { return handleHealth(req); });
    _http->get("/metrics", [this](const Request&) {
        Response r;
        r.setContent(_http->metrics().render(), "text/plain; version=0.0.4; charset=utf-8");
        r.setHeader("Cache-Control", "no-store");
        return r;
    });
}

// Defined here because destroying the unique_ptr to RecentRecordings needs the complete type,
// which only this file has.
ShareServer::~ShareServer() = default;

int ShareServer::bind() {
    return _http->listen(_config.host, _config.port);
}

bool ShareServer::run(RecordingStore& store) {
    // Must be set before serving starts, since the handlers use the pointer without a check. The
    // store has to outlive this call.
    _store = &store;
    const bool ok = _http->run();
    // Comes after the serving loop has ended, so the lines of the last requests are written out
    // too.
    _log->flush();
    return ok;
}

void ShareServer::stop() {
    _http->stop();
}

void ShareServer::reopenLog() {
    _log->reopen();
}

Response ShareServer::handleShare(const Request& req) {
    std::optional<Found> found;
    const auto names = req.queryValues("audio");
    try {
        // Exactly one `audio` value is needed. None or several leave `found` empty and end in the
        // same page as an unknown name.
        if (names.size() == 1)
            found = findRecording(names.front());
    } catch (const StoreUnavailableError& e) {
        std::fprintf(stderr, "tackshare: %s\n", e.what());
        return STORE_AWAY.toResponse();
    }
    if (!found)
        return notFoundPage();
    if (!found->page) {
        // Two requests may both make the page at once, which costs time but does no harm. The
        // string is constant and shared, so cached copies of the entry point to the same text.
        found->page = std::make_shared<const std::string>(Pages::share(found->recording));
        _recent->keep(*found);
    }
    Response r;
    r.setContent(*found->page, "text/html; charset=utf-8");
    // A browser may keep the page but must ask again before using it.
    r.setHeader("Cache-Control", "no-cache");
    return r;
}

Response ShareServer::handleMedia(const Request& req) {
    // Only names the server gave out: /media/NAME.mp3, nothing decoded, no other path.
    constexpr std::string_view PREFIX = "/media/", SUFFIX = ".mp3";
    std::string_view path = req.path;
    // The exact length makes the substr() calls below fall within the path. The prefix itself
    // needs no test, because the route is registered for it.
    if (path.size() != PREFIX.size() + StoredName::LENGTH + SUFFIX.size() ||
        path.substr(path.size() - SUFFIX.size()) != SUFFIX)
        return notFoundPage();
    const std::string_view name = path.substr(PREFIX.size(), StoredName::LENGTH);
    // Checked before the lookup, so text that cannot be a name reaches neither the store nor a
    // file path.
    if (!StoredName::isWellFormed(name))
        return notFoundPage();
    std::optional<Recording> rec;
    try {
        if (auto found = findRecording(name))
            rec = std::move(found->recording);
    } catch (const StoreUnavailableError& e) {
        std::fprintf(stderr, "tackshare: %s\n", e.what());
        return STORE_AWAY.toResponse();
    }
    if (!rec)
        return notFoundPage();
    const std::string file = _store->mediaPath(*rec).string();
    // O_NOFOLLOW refuses a symbolic link in the file's place. Once open, the descriptor keeps the
    // content readable even if the file is removed while it is being sent.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    // fstat() looks at the open file and not at the path again, so the size belongs to the very
    // file that is sent.
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "tackshare: the file of recording %s is missing\n", rec->name.c_str());
        return notFoundPage();
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    Response res;
    res.setHeader("Accept-Ranges", "bytes");
    // A year in seconds; caches may keep the file that long because a stored recording does not
    // change.
    res.setHeader("Cache-Control", "public, max-age=31536000, immutable");
    // Inline, so the player still plays it; the name is the one a browser gives the file when it is saved.
    res.setHeader("Content-Disposition", Pages::contentDisposition(rec->title));

    const ByteRange range = ByteRange::parse(req.header("Range"), size);
    if (range.kind == ByteRange::Kind::Unsatisfiable) {
        // Built afresh instead of from `res`, so the refusal does not carry the year-long cache
        // header.
        Response refused = refusal(416, "The range lies beyond the end of the file.");
        refused.setHeader("Accept-Ranges", "bytes");
        refused.setHeader("Content-Range", "bytes */" + std::to_string(size));
        return refused;
    }
    res.setHeader("Content-Type", "audio/mpeg");
    // The whole file, unless a usable range narrows it below.
    res.fileOffset = 0;
    res.fileLength = size;
    if (range.kind == ByteRange::Kind::Part) {
        res.fileOffset = range.first;
        // Both ends are inclusive: bytes 100 to 199 of a 1000-byte file are 100 bytes, announced
        // as "bytes 100-199/1000".
        res.fileLength = range.last - range.first + 1;
        res.status = 206;
        res.setHeader("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                           std::to_string(range.last) + "/" + std::to_string(size));
    }
    res.file = std::move(fd);
    return res;
}

// Tells whether a file name seems to carry a hash of its content, so that handlePlay() may have it
// cached for a year. The name without its extension is cut at dots and hyphens and each piece
// after the first is judged: "index-BkX3a9_Q.js" counts through its second piece, "app.min.js"
// does not. A wrong yes would leave browsers with an old file after an update.
bool ShareServer::hasContentHash(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    std::string_view stem = fileName.substr(0, dot);
    bool first = true;
    while (!stem.empty()) {
        const auto cut = stem.find_first_of(".-");
        const std::string_view part = stem.substr(0, cut);
        stem = cut == std::string_view::npos ? std::string_view() : stem.substr(cut + 1);
        // exchange() is true only the first time round, so the leading word never counts, even in
        // "a1b2c3d4.js".
        if (std::exchange(first, false) || part.size() < 8 || part.size() > 64)
            continue;
        bool hex = true, letter = false, digit = false, alnum = true;
        for (char c : part) {
            const bool isDigit = c >= '0' && c <= '9';
            const bool isLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            hex = hex && (isDigit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
            alnum = alnum && (isDigit || isLetter || c == '_');
            digit = digit || isDigit;
            letter = letter || isLetter;
        }
        // Plain words must not pass: "keyboard" has no digit, and "deadbeef", hex letters only,
        // would need 16 characters. Eight digits alone do count, as in "notes-12345678.json".
        if ((hex && (digit || part.size() >= 16)) || (alnum && digit && letter))
            return true;
    }
    return false;
}

// Doubles as the list of what may be served, since handlePlay() answers 404 for an extension not
// found here. The comparison is case-sensitive, so ".JS" is unknown, and only the last extension
// of "app.min.js" is looked at.
std::optional<std::string> ShareServer::playContentType(std::string_view fileName) {
    static constexpr std::pair<std::string_view, std::string_view> TYPES[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".mp3", "audio/mpeg"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".txt", "text/plain; charset=utf-8"},
    };
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const std::string_view ext = fileName.substr(dot);
    for (const auto& [e, type] : TYPES)
        if (e == ext)
            return std::string(type);
    return std::nullopt;
}

Response ShareServer::handlePlay(const Request& req) {
    // Every return goes through this, refusals included, so that all answers under /play/ carry
    // the policy of the web instrument.
    auto answer = [](Response r) {
        r.setHeader("Content-Security-Policy", PLAY_POLICY);
        return r;
    };
    if (_config.playDir.empty())
        return answer(refusal(404, "The web instrument is not installed on this server."));
    // A folder stands for its index page: "/play/" becomes "index.html" and "/play/a/" becomes
    // "a/index.html". This also keeps `rel` from being empty, so `parts` has at least one entry
    // below.
    std::string rel = req.path.substr(PLAY_PATH.size());
    if (rel.empty() || rel.back() == '/')
        rel += "index.html";
    // Only plain names: no escapes, no dot files or "..", at most 8 folders deep.
    std::vector<std::string_view> parts;
    for (std::string_view rest = rel; !rest.empty();) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        const bool plain =
            !part.empty() && part.front() != '.' && std::all_of(part.begin(), part.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
            });
        // The file name is one of the eight parts. An empty part, as in "a//b", is not plain and
        // is refused too.
        if (!plain || parts.size() == 8)
            return answer(refusal(404, "There is nothing at this address."));
        parts.push_back(part);
    }
    const auto type = playContentType(parts.back());
    if (!type)
        return answer(refusal(404, "There is nothing at this address."));
    // Walk down without following links, so nothing outside the folder can be reached.
    UniqueFd dir(::open(_config.playDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return answer(refusal(404, "The web instrument is not installed on this server."));
    // O_NOFOLLOW guards only the last step of a path, hence one openat() per folder: for
    // "a/b/c.js" this opens a, then b, and the file follows separately. A failed step empties
    // `dir` and ends the loop.
    for (std::size_t i = 0; dir && i + 1 < parts.size(); ++i)
        dir = UniqueFd(::openat(dir.get(), std::string(parts[i]).c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    UniqueFd fd;
    if (dir)
        fd = UniqueFd(
            ::openat(dir.get(), std::string(parts.back()).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    // A folder can carry a name like "x.js" and still open for reading, so the type is checked as
    // well.
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return answer(refusal(404, "There is nothing at this address."));

    char tag[64];
    // Size and modification time in nanoseconds, in hex, so an edit that keeps the size still
    // changes the tag. Two numbers of up to 16 digits with their punctuation take 35 characters at
    // most.
    std::snprintf(tag, sizeof tag, "\"%llx-%llx\"", static_cast<unsigned long long>(st.st_size),
                  static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull +
                      static_cast<unsigned long long>(st.st_mtim.tv_nsec));
    Response res;
    res.setHeader("ETag", tag);
    res.setHeader("Cache-Control",
                  hasContentHash(parts.back()) ? "public, max-age=31536000, immutable" : "no-cache");
    const std::string_view match = req.header("If-None-Match");
    // The header may list several tags or mark one as weak with W/, which the search covers. The
    // quotes are part of `tag`, so it cannot match inside a longer one.
    if (!match.empty() && (match == tag || match == "*" || match.find(tag) != std::string_view::npos)) {
        // The ETag and Cache-Control set above go out with the 304, but no file is attached.
        res.status = 304;
        return answer(std::move(res));
    }
    res.setHeader("Content-Type", *type);
    res.fileLength = static_cast<std::uint64_t>(st.st_size);
    res.file = std::move(fd);
    return answer(std::move(res));
}

Response ShareServer::handleHealth(const Request&) {
    const StoreHealth health = _store->check();
    // One line, whatever the database's message holds (libpq's end with a newline and indent with tabs).
    std::string problem;
    // Folds each run of blanks into one space and drops those at the start: "a\n\tb\n" becomes "a
    // b " here and "a b." after the steps below.
    for (char c : health.problem) {
        const bool blank = c == '\n' || c == '\r' || c == '\t' || c == ' ';
        if (!blank)
            problem += c;
        else if (!problem.empty() && problem.back() != ' ')
            problem += ' ';
    }
    while (!problem.empty() && problem.back() == ' ')
        problem.pop_back();
    if (problem.empty() || problem.back() != '.')
        problem += '.';
    Response r = health.ok ? textAnswer(200, "ok\n") : refusal(503, "Unhealthy: " + problem);
    r.setHeader("Cache-Control", "no-store");
    return r;
}

// Writes one line per answer: time, client, request, status, bytes, duration and user agent. The
// peer is added after "via" only when it differs from the client, as it does behind a trusted
// proxy.
void ShareServer::log(const Request& req, const Response& res, std::chrono::nanoseconds took,
                      std::uint64_t bytes) {
    // Each thread keeps the text of its last second and formats it again only when the second
    // changes, which needs no lock. The milliseconds come from the same `now`, so both parts of
    // the time agree.
    thread_local std::time_t madeAt = 0;
    thread_local char when[32];
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    if (seconds != madeAt) {
        madeAt = seconds;
        std::tm tm{};
        gmtime_r(&seconds, &tm);
        std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &tm);
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // The query is left out: a share page's query holds the name that gives access to a recording.
    char line[1024];
    // The strings clean() returns live until the end of this statement, so their c_str() pointers
    // hold for the whole call.
    const int n = std::snprintf(
        line, sizeof line, "%s.%03dZ %s%s%s \"%s %s\" %d %llu %.3fms \"%s\"", when, static_cast<int>(ms),
        clean(req.clientAddress).c_str(), req.clientAddress != req.peerAddress ? " via " : "",
        req.clientAddress != req.peerAddress ? clean(req.peerAddress).c_str() : "",
        req.method.empty() ? "-" : clean(req.method).c_str(),
        req.path.empty() ? "-" : clean(req.path).c_str(), res.status, static_cast<unsigned long long>(bytes),
        std::chrono::duration<double, std::milli>(took).count(), clean(req.header("User-Agent")).c_str());
    // snprintf() returns the length it wanted, which can exceed the buffer as five cleaned fields
    // may take about 300 bytes each. The line is then cut at 1023 bytes, and an error gives an
    // empty one.
    _log->write(std::string_view(
        line, n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1)));
}

} // namespace server
