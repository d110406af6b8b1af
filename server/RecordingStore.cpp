#include "server/RecordingStore.h"

#include "server/StoredName.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace server {

namespace fs = std::filesystem;

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

void syncFolder(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw StoreError(errnoText("cannot open " + dir.string()));
    int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        throw StoreError(errnoText("cannot sync " + dir.string()));
}

void makeFolder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        throw StoreError("cannot create " + dir.string() + ": " + ec.message());
}

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

RecordingStore::PendingFile::PendingFile(PendingFile&& other) noexcept
    : _fd(other._fd), _path(std::move(other._path)), _size(other._size) {
    other._fd = -1;
    other._path.clear();
}

RecordingStore::PendingFile::~PendingFile() {
    if (_fd >= 0)
        ::close(_fd);
    if (!_path.empty())
        ::unlink(_path.c_str());
}

bool RecordingStore::PendingFile::write(std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(_fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
        _size += static_cast<std::uint64_t>(n);
    }
    return true;
}

std::string RecordingStore::PendingFile::readAt(std::uint64_t offset, std::size_t length) const {
    std::string out(length, '\0');
    std::size_t got = 0;
    while (got < length) {
        ssize_t n = ::pread(_fd, out.data() + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return out;
}

RecordingStore::RecordingStore(const fs::path& dataDir)
    : _dataDir(dataDir), _mediaDir(dataDir / "media"), _tmpDir(dataDir / "tmp") {
    makeFolder(_mediaDir);
    makeFolder(_tmpDir);
    const fs::path dbPath = _dataDir / "tackshare.sqlite3";
    if (sqlite3_open_v2(dbPath.c_str(), &_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string why = _db ? sqlite3_errmsg(_db) : "out of memory";
        sqlite3_close(_db);
        _db = nullptr;
        throw StoreError("cannot open " + dbPath.string() + ": " + why);
    }
    try {
        sqlite3_busy_timeout(_db, 5000);
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        exec("CREATE TABLE IF NOT EXISTS recordings ("
             " name TEXT PRIMARY KEY NOT NULL,"
             " title TEXT NOT NULL,"
             " size_bytes INTEGER NOT NULL,"
             " created_at_ms INTEGER NOT NULL)");
        sweep();
    } catch (...) {
        sqlite3_close(_db);
        _db = nullptr;
        throw;
    }
}

RecordingStore::~RecordingStore() {
    sqlite3_close(_db);
}

void RecordingStore::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string why = message ? message : "unknown error";
        sqlite3_free(message);
        throw StoreError(std::string("database: ") + why);
    }
}

void RecordingStore::sweep() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(_tmpDir, ec))
        fs::remove(entry.path(), ec);

    // A stop between the rename into media/ and the row leaves a file no one can reach. It is set aside in
    // orphaned/ rather than removed, so a lost or replaced database never costs the recordings themselves.
    std::set<std::string> known;
    {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(_db, "SELECT name FROM recordings", -1, &raw, nullptr) != SQLITE_OK)
            throw StoreError(std::string("database: ") + sqlite3_errmsg(_db));
        Statement stmt(raw, &sqlite3_finalize);
        while (sqlite3_step(stmt.get()) == SQLITE_ROW)
            known.emplace(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
    }
    for (const auto& entry : fs::directory_iterator(_mediaDir, ec)) {
        const fs::path& p = entry.path();
        if (p.extension() != ".mp3" || !StoredName::isWellFormed(p.stem().string()) ||
            known.count(p.stem().string()))
            continue;
        const fs::path orphaned = _dataDir / "orphaned";
        makeFolder(orphaned);
        fs::rename(p, orphaned / p.filename(), ec);
        std::fprintf(stderr, "tackshare: no record names %s; moved it to %s\n", p.c_str(), orphaned.c_str());
    }
}

RecordingStore::PendingFile RecordingStore::createPending() {
    for (int attempt = 0; attempt < 8; ++attempt) {
        fs::path path = _tmpDir / ("upload-" + StoredName::generate(16));
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
        if (fd >= 0)
            return PendingFile(fd, std::move(path));
        if (errno != EEXIST)
            throw StoreError(errnoText("cannot create " + path.string()));
    }
    throw StoreError("cannot create a temporary file");
}

Recording RecordingStore::commit(PendingFile& file, const std::string& title) {
    if (::fsync(file._fd) != 0)
        throw StoreError(errnoText("cannot sync " + file._path.string()));
    Recording rec;
    rec.title = title;
    rec.sizeBytes = static_cast<std::int64_t>(file._size);
    rec.createdAtMs = nowMs();

    fs::path target;
    for (int attempt = 0;; ++attempt) {
        rec.name = StoredName::generate();
        target = _mediaDir / (rec.name + ".mp3");
        // RENAME_NOREPLACE: a name already given out is never overwritten, however unlikely the draw.
        if (::renameat2(AT_FDCWD, file._path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            break;
        if (errno != EEXIST || attempt == 7)
            throw StoreError(errnoText("cannot store " + target.string()));
    }
    file._path.clear(); // the file now lives under its final name
    ::close(file._fd);
    file._fd = -1;

    try {
        syncFolder(_mediaDir);
        std::lock_guard lock(_dbMutex);
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(
                _db, "INSERT INTO recordings (name, title, size_bytes, created_at_ms) VALUES (?, ?, ?, ?)",
                -1, &raw, nullptr) != SQLITE_OK)
            throw StoreError(std::string("database: ") + sqlite3_errmsg(_db));
        Statement stmt(raw, &sqlite3_finalize);
        sqlite3_bind_text(stmt.get(), 1, rec.name.data(), static_cast<int>(rec.name.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt.get(), 2, rec.title.data(), static_cast<int>(rec.title.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt.get(), 3, rec.sizeBytes);
        sqlite3_bind_int64(stmt.get(), 4, rec.createdAtMs);
        if (sqlite3_step(stmt.get()) != SQLITE_DONE)
            throw StoreError(std::string("database: ") + sqlite3_errmsg(_db));
    } catch (...) {
        ::unlink(target.c_str());
        throw;
    }
    return rec;
}

std::optional<Recording> RecordingStore::find(std::string_view name) {
    if (!StoredName::isWellFormed(name))
        return std::nullopt;
    std::lock_guard lock(_dbMutex);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(_db,
                           "SELECT name, title, size_bytes, created_at_ms FROM recordings WHERE name = ?", -1,
                           &raw, nullptr) != SQLITE_OK)
        throw StoreError(std::string("database: ") + sqlite3_errmsg(_db));
    Statement stmt(raw, &sqlite3_finalize);
    sqlite3_bind_text(stmt.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_DONE)
        return std::nullopt;
    if (rc != SQLITE_ROW)
        throw StoreError(std::string("database: ") + sqlite3_errmsg(_db));
    Recording rec;
    rec.name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    const unsigned char* title = sqlite3_column_text(stmt.get(), 1);
    rec.title = title ? reinterpret_cast<const char*>(title) : "";
    rec.sizeBytes = sqlite3_column_int64(stmt.get(), 2);
    rec.createdAtMs = sqlite3_column_int64(stmt.get(), 3);
    return rec;
}

fs::path RecordingStore::mediaPath(const Recording& recording) const {
    return _mediaDir / (recording.name + ".mp3");
}

} // namespace server
