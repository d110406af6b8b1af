#include "server/SqliteRecordStore.h"

#include "server/StoreSchema.h"

#include <cerrno>
#include <chrono>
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

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Returns a null Statement on failure instead of throwing, because the callers report errors
// differently. The reason stays in the connection, so a caller must read sqlite3_errmsg() before
// using `db` for anything else.
Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return Statement(nullptr, &sqlite3_finalize);
    }
    return Statement(raw, &sqlite3_finalize);
}

// Expects the column order of SELECT_COLUMNS: name 0, title 1, size 2, creation time 3. The text
// is copied because SQLite's pointers die with the next step or finalize; an SQL NULL becomes an
// empty string.
Recording rowOf(sqlite3_stmt* stmt) {
    Recording rec;
    const unsigned char* name = sqlite3_column_text(stmt, 0);
    const unsigned char* title = sqlite3_column_text(stmt, 1);
    rec.name = name ? reinterpret_cast<const char*>(name) : "";
    rec.title = title ? reinterpret_cast<const char*>(title) : "";
    rec.sizeBytes = sqlite3_column_int64(stmt, 2);
    rec.createdAtMs = sqlite3_column_int64(stmt, 3);
    return rec;
}

/// Opens an existing database read-only, for checks that must change nothing.
sqlite3* openReadOnly(const fs::path& path, std::string& why) {
    sqlite3* db = nullptr;
    // SQLite usually hands back a handle even when opening fails. It carries the error text, which
    // is copied before the close, and it leaks if it is not closed. On success the caller owns the
    // handle.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// Sets mode 0600 on the database and on whichever side files exist; ENOENT is passed over because
// the side files come and go. Recent rows may be in the -wal file alone, so it needs the same
// protection as the database.
void restrictToOwner(const fs::path& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const fs::path p = path.string() + suffix;
        if (::chmod(p.c_str(), 0600) != 0 && errno != ENOENT)
            throw StoreError("cannot make " + p.string() + " private: " + std::strerror(errno));
    }
}

constexpr const char* SELECT_COLUMNS = "SELECT name, title, size_bytes, created_at_ms FROM recordings";

} // namespace

// An existing file is checked through a read-only connection before anything opens it for writing,
// so a damaged one is refused unchanged. Five problems are enough for the error text.
SqliteRecordStore::SqliteRecordStore(const fs::path& path, bool create) : _path(path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT || !create)
            throw StoreError("cannot open " + path.string() + ": " + std::strerror(errno));
        // Made here with the owner's rights only; SQLite gives its -wal and -shm files the same ones.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // EEXIST means that the file appeared after the stat() above; it is then opened like one
        // made here. O_EXCL keeps this call from taking over such a file.
        if (fd < 0 && errno != EEXIST)
            throw StoreError("cannot create " + path.string() + ": " + std::strerror(errno));
        // Must be closed before SQLite opens the file: closing any descriptor of a file drops all
        // POSIX locks the process holds on it, SQLite's included.
        if (fd >= 0)
            ::close(fd);
    } else {
        const auto problems = integrityProblems(path, 5);
        if (!problems.empty()) {
            std::string text;
            for (const auto& p : problems)
                text += "\n  " + p;
            throw StoreDamagedError("the database " + path.string() + " is damaged:" + text);
        }
    }
    restrictToOwner(path);
    // Without SQLITE_OPEN_CREATE the open fails if the file has vanished since the steps above,
    // instead of quietly starting an empty database.
    if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        std::string why = _db ? sqlite3_errmsg(_db) : "out of memory";
        sqlite3_close(_db);
        _db = nullptr;
        throw StoreError("cannot open " + path.string() + ": " + why);
    }
    // A constructor that throws gets no destructor call, so the handler below has to close the
    // connection itself.
    try {
        // A statement that meets another connection's lock retries for up to 5000 ms before it
        // gives SQLITE_BUSY.
        sqlite3_busy_timeout(_db, 5000);
        sqlite3_extended_result_codes(_db, 1);
        exec("PRAGMA journal_mode=WAL");
        // In WAL mode, FULL syncs the log at every commit, so a row that insert() has reported as
        // stored survives a power cut. The setting belongs to the connection and has to be made at
        // each open, unlike the journal mode, which the file remembers.
        exec("PRAGMA synchronous=FULL");
        migrate();
        // Repeated because switching to WAL and migrating may have created side files since the
        // first call.
        restrictToOwner(path);
        if (::stat(path.c_str(), &st) != 0)
            throw StoreError("cannot read " + path.string() + ": " + std::strerror(errno));
        // The identity of the file now open, which fileHealth() compares with whatever is at the
        // path later.
        _device = st.st_dev;
        _inode = st.st_ino;
    } catch (...) {
        sqlite3_close(_db);
        _db = nullptr;
        throw;
    }
}

SqliteRecordStore::~SqliteRecordStore() {
    sqlite3_close(_db);
}

// Call it right after the failing SQLite call, while the connection still holds that call's
// message. Extended result codes are on, so the low byte is masked out to get the primary code:
// SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF is 5, SQLITE_BUSY.
void SqliteRecordStore::fail(const std::string& what, int rc) const {
    const std::string text = what + " (" + _path.string() + "): " + sqlite3_errmsg(_db);
    switch (rc & 0xFF) {
    case SQLITE_FULL:
        throw StoreFullError(text);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
        throw StoreUnavailableError(text);
    default:
        throw StoreError(text);
    }
}

// For SQL that takes no parameters and whose rows don't matter. The message is allocated by
// SQLite, so it is copied and freed before the throw.
void SqliteRecordStore::exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(_db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string why = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        if ((rc & 0xFF) == SQLITE_FULL)
            throw StoreFullError("database " + _path.string() + ": " + why);
        throw StoreError("database " + _path.string() + ": " + why);
    }
}

// Brings the schema up to SCHEMA_VERSION in one transaction, so a failure in any step leaves the
// database at the version it had. IMMEDIATE takes the write lock before the version is read;
// otherwise two processes could both read the old version and both apply the same step.
void SqliteRecordStore::migrate() {
    exec("BEGIN IMMEDIATE");
    try {
        exec(SCHEMA_MIGRATIONS_TABLE);
        int current = 0;
        {
            // An empty table gives 0, so a new database runs every migration numbered above 0;
            // rows 1 and 2 give 2, and only later ones run. The enclosing block finalizes this
            // read before the schema is changed.
            Statement stmt = prepare(_db, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
            if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW)
                fail("cannot read the schema version", SQLITE_ERROR);
            current = sqlite3_column_int(stmt.get(), 0);
        }
        if (current > SCHEMA_VERSION)
            throw StoreError("the database " + _path.string() + " has schema version " +
                             std::to_string(current) + ", newer than this tackshare knows (" +
                             std::to_string(SCHEMA_VERSION) + "); run a newer tackshare");
        for (const SchemaMigration& m : SCHEMA_MIGRATIONS) {
            if (m.version <= current)
                continue;
            exec(m.sql);
            // The version row commits together with the change it describes, so a migration is
            // never applied without being recorded.
            Statement stmt =
                prepare(_db, "INSERT INTO schema_migrations (version, applied_at_ms) VALUES (?, ?)");
            if (!stmt)
                fail("cannot record the schema version", SQLITE_ERROR);
            sqlite3_bind_int(stmt.get(), 1, m.version);
            sqlite3_bind_int64(stmt.get(), 2, nowMs());
            if (const int rc = sqlite3_step(stmt.get()); rc != SQLITE_DONE)
                fail("cannot record the schema version", rc);
        }
        exec("COMMIT");
    } catch (...) {
        // Goes past exec() on purpose: SQLite may already have rolled back by itself, for instance
        // on a full disk, and the error of this second rollback must not replace the one being
        // rethrown.
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// An open descriptor keeps working after its file is deleted or replaced, so SQLite itself may
// report nothing. Device and inode are compared together because an inode number is unique only
// within its device.
StoreHealth SqliteRecordStore::fileHealth() const {
    struct stat st {};
    if (::stat(_path.c_str(), &st) != 0)
        return {false, "the database " + _path.string() + " was removed while the server ran; restart it"};
    if (st.st_dev != _device || st.st_ino != _inode)
        return {false, "the database " + _path.string() + " was replaced while the server ran; restart it"};
    return {};
}

// The lock covers the statement and the reading of its error, since the connection has just one
// current error message. No transaction is open here, so SQLITE_DONE means the row is committed.
void SqliteRecordStore::insert(const Recording& recording) {
    std::lock_guard lock(_mutex);
    if (StoreHealth health = fileHealth(); !health.ok)
        throw StoreUnavailableError(health.problem);
    Statement stmt =
        prepare(_db, "INSERT INTO recordings (name, title, size_bytes, created_at_ms) VALUES (?, ?, ?, ?)");
    if (!stmt)
        fail("cannot record the recording", sqlite3_errcode(_db));
    // Names and titles are passed with their length, not as terminated strings. SQLITE_TRANSIENT
    // makes SQLite take its own copy. Parameters count from 1, result columns from 0.
    sqlite3_bind_text(stmt.get(), 1, recording.name.data(), static_cast<int>(recording.name.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt.get(), 2, recording.title.data(), static_cast<int>(recording.title.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt.get(), 3, recording.sizeBytes);
    sqlite3_bind_int64(stmt.get(), 4, recording.createdAtMs);
    if (const int rc = sqlite3_step(stmt.get()); rc != SQLITE_DONE)
        fail("cannot record the recording", rc);
}

std::optional<Recording> SqliteRecordStore::find(std::string_view name) {
    std::lock_guard lock(_mutex);
    Statement stmt =
        prepare(_db, "SELECT name, title, size_bytes, created_at_ms FROM recordings WHERE name = ?");
    if (!stmt)
        fail("cannot read the records", sqlite3_errcode(_db));
    sqlite3_bind_text(stmt.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt.get());
    // No row is an ordinary answer and gives nullopt; anything else but a row is a read error and
    // throws, so a caller can't take a failing database for an unknown name.
    if (rc == SQLITE_DONE)
        return std::nullopt;
    if (rc != SQLITE_ROW)
        fail("cannot read the records", rc);
    return rowOf(stmt.get());
}

// Returns the rows in no promised order. An error part way throws away what was read: a shortened
// list would make recorded files look unrecorded to maintenance.
std::vector<Recording> SqliteRecordStore::all() {
    std::lock_guard lock(_mutex);
    Statement stmt = prepare(_db, SELECT_COLUMNS);
    if (!stmt)
        fail("cannot read the records", sqlite3_errcode(_db));
    std::vector<Recording> out;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        out.push_back(rowOf(stmt.get()));
    if (rc != SQLITE_DONE)
        fail("cannot read the records", rc);
    return out;
}

StoreHealth SqliteRecordStore::check() {
    std::lock_guard lock(_mutex);
    if (StoreHealth health = fileHealth(); !health.ok)
        return health;
    // COUNT(*) yields one row even for an empty table, so a result other than SQLITE_ROW is a real
    // read failure.
    Statement stmt = prepare(_db, "SELECT COUNT(*) FROM schema_migrations");
    if (!stmt)
        return {false, std::string("the database cannot be read: ") + sqlite3_errmsg(_db)};
    if (sqlite3_step(stmt.get()) != SQLITE_ROW)
        return {false, std::string("the database cannot be read: ") + sqlite3_errmsg(_db)};
    return {};
}

std::string SqliteRecordStore::describe() const {
    return "SQLite database " + _path.string();
}

std::vector<std::string> SqliteRecordStore::integrityProblems(const fs::path& path, int limit) {
    std::string why;
    sqlite3* db = openReadOnly(path, why);
    if (!db)
        return {"cannot open it: " + why};
    // Declared before the statement, so it is destroyed after it: sqlite3_close() refuses to close
    // a connection that still has unfinalized statements.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> guard(db, &sqlite3_close);
    std::vector<std::string> problems;
    const std::string sql = "PRAGMA integrity_check(" + std::to_string(limit) + ")";
    Statement stmt = prepare(db, sql.c_str());
    if (!stmt)
        return {std::string("cannot check it: ") + sqlite3_errmsg(db)};
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt.get(), 0);
        std::string line = text ? reinterpret_cast<const char*>(text) : "";
        // A sound file yields the single row "ok"; other rows each describe a problem. If the
        // check itself breaks off, that is added below as a problem too.
        if (line != "ok")
            problems.push_back(line);
    }
    if (rc != SQLITE_DONE)
        problems.push_back(std::string("cannot check it: ") + sqlite3_errmsg(db));
    if (!problems.empty())
        return problems;
    // A sound file that holds no table of recordings (an empty file, say) is not a store either: created
    // fresh, it would make every recording of the folder look unrecorded.
    Statement table = prepare(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'recordings'");
    if (!table || sqlite3_step(table.get()) != SQLITE_ROW)
        return {"it holds no table of recordings"};
    return {};
}

// All or nothing, like all(), but on a connection of its own. It runs no integrity check, so
// callers do that first.
std::vector<Recording> SqliteRecordStore::readAll(const fs::path& path) {
    std::string why;
    sqlite3* db = openReadOnly(path, why);
    if (!db)
        throw StoreError("cannot open " + path.string() + ": " + why);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> guard(db, &sqlite3_close);
    Statement stmt = prepare(db, SELECT_COLUMNS);
    if (!stmt)
        throw StoreError("cannot read " + path.string() + ": " + sqlite3_errmsg(db));
    std::vector<Recording> out;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        out.push_back(rowOf(stmt.get()));
    if (rc != SQLITE_DONE)
        throw StoreError("cannot read " + path.string() + ": " + sqlite3_errmsg(db));
    return out;
}

std::vector<Recording> SqliteRecordStore::salvage(const fs::path& path) {
    std::string why;
    sqlite3* db = openReadOnly(path, why);
    if (!db)
        return {};
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> guard(db, &sqlite3_close);
    // The table is read by rowid, past the name index (a damaged index page must not hide the rows), once
    // from each end, so that rows behind a damaged page are still reached from the other side.
    std::vector<Recording> out;
    std::set<std::string> seen;
    // A read error only ends the current pass. If the page with rows 4 to 6 of 10 is unreadable,
    // the first pass gives 1 to 3 and the second 10 to 7.
    for (const char* order : {" NOT INDEXED ORDER BY rowid ASC", " NOT INDEXED ORDER BY rowid DESC"}) {
        const std::string sql = std::string(SELECT_COLUMNS) + order;
        Statement stmt = prepare(db, sql.c_str());
        if (!stmt)
            continue;
        while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
            Recording rec = rowOf(stmt.get());
            // insert().second is true only for a name not met before, so rows reached from both
            // ends are returned once. Rows without a name can't be matched to a file and are left
            // out.
            if (!rec.name.empty() && seen.insert(rec.name).second)
                out.push_back(std::move(rec));
        }
    }
    return out;
}

} // namespace server
