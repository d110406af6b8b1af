/*
 * Joins the two halves of the store, file storage and records, and keeps them in step. The
 * constructor creates and locks the data folder, opens the media storage, then passes that to
 * openRecords, which needs it to tell a new store from one whose database was lost. An upload runs
 * through createPending and then commit, which publishes the file before it writes the row and
 * takes the file back if the row fails. Both steps ask requireRoom first, and check uses the same
 * test, so health reports and refusals follow one rule.
 */
#include "server/RecordingStore.h"

#include "server/LocalMediaStore.h"
#include "server/PostgresRecordStore.h"
#include "server/ServerConfig.h"
#include "server/SqliteRecordStore.h"
#include "server/StoredName.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace server {

namespace fs = std::filesystem;

namespace {

// Wall clock time, since the value is stored in the row and must still mean the same after a
// restart.
std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void makeFolder(const fs::path& dir) {
    // With an error code create_directories does not throw, and a folder that already exists is no
    // error.
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        throw StoreError("cannot create " + dir.string() + ": " + ec.message());
}

// A failed statvfs counts as 0 bytes free, so requireRoom then refuses the upload instead of
// letting it through unmeasured.
std::uint64_t freeBytesAt(const fs::path& dir) {
    struct statvfs vfs {};
    if (::statvfs(dir.c_str(), &vfs) != 0)
        return 0;
    // f_bavail counts the blocks open to unprivileged processes, in units of f_frsize. The cast
    // comes before the product so that it is computed in 64 bits.
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

// The shift divides by 1,048,576 and rounds down: 1,572,864 bytes read as "1 MiB".
std::string megabytes(std::uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

} // namespace

fs::path RecordingStore::sqlitePath(const fs::path& dataDir) {
    return dataDir / "tackshare.sqlite3";
}

std::unique_ptr<RecordStore> RecordingStore::openRecords(const ServerConfig& config,
                                                         const MediaStore& media) {
    if (config.database == ServerConfig::Database::Postgres)
        return std::make_unique<PostgresRecordStore>(config.postgres, config.poolSize);

    // From here on the database is SQLite.
    const fs::path path = sqlitePath(config.dataDir);
    const std::string data = config.dataDir.string();
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    // Only ENOENT means that there is no database. Any other failure, such as a folder without
    // permission, stops the start, because taking it for a fresh store could hide existing
    // records.
    if (!exists && errno != ENOENT)
        throw StoreError("cannot read " + path.string() + ": " + std::strerror(errno));
    if (!exists || st.st_size == 0) {
        // A fresh store, unless files are already there: then the records were lost, and a new empty database
        // would make every recording unreachable.
        const std::size_t files = media.list().size();
        if (files > 0)
            throw StoreError("the database " + path.string() + (exists ? " is empty" : " is missing") +
                             ", but the media storage holds " + std::to_string(files) +
                             " recordings. Nothing was changed. Restore the database from a backup, or run "
                             "`tackshare --data " +
                             data + " --repair` to rebuild the records from the files.");
        // Reached only when the media storage lists no files, so the zero-length file removed here
        // has no recordings that depend on it.
        if (exists && ::unlink(path.c_str()) != 0)
            throw StoreError("cannot replace the empty " + path.string() + ": " + std::strerror(errno));
    }
    try {
        return std::make_unique<SqliteRecordStore>(path, true);
    } catch (const StoreDamagedError& e) {
        // Thrown again as the same type, so a caller can still tell damage from other errors; only
        // the advice is added. Other exceptions pass through unchanged.
        throw StoreDamagedError(
            std::string(e.what()) + "\nNothing was changed and the server did not start. `tackshare --data " +
            data + " --check` tells what is wrong; with the server stopped, `tackshare --data " + data +
            " --repair` rebuilds the records from what can still be read and from the "
            "files in the media storage, and keeps the damaged file beside the new one.");
    }
}

// The order matters: the lock file lies in the data folder, so the folder comes first, and the
// lock is held before either store is opened. If a later step throws, the members built so far are
// destroyed and the lock object goes with them.
RecordingStore::RecordingStore(const ServerConfig& config) : _minFreeBytes(config.minFreeBytes) {
    makeFolder(config.dataDir);
    _lock = std::make_unique<InstanceLock>(config.dataDir / "tackshare.lock", config.dataDir.string());
    const fs::path storage = config.storageDir.empty() ? config.dataDir : config.storageDir;
    _media = std::make_unique<LocalMediaStore>(storage, config.instance);
    _records = openRecords(config, *_media);
    // Stays empty for PostgreSQL, and requireRoom then measures the media storage alone.
    if (config.database == ServerConfig::Database::Sqlite)
        _recordsFolder = config.dataDir;
}

namespace {

ServerConfig defaultsFor(const fs::path& dataDir) {
    ServerConfig config;
    config.dataDir = dataDir;
    // Zero switches requireRoom off altogether.
    config.minFreeBytes = 0;
    return config;
}

} // namespace

RecordingStore::RecordingStore(const fs::path& dataDir) : RecordingStore(defaultsFor(dataDir)) {}

// Members go in reverse order of declaration: records, media, then the lock, which therefore
// outlives both stores.
RecordingStore::~RecordingStore() = default;

void RecordingStore::requireRoom(std::uint64_t bytes) const {
    if (_minFreeBytes == 0)
        return;
    std::uint64_t free = _media->freeBytes();
    if (!_recordsFolder.empty())
        free = std::min(free, freeBytesAt(_recordsFolder));
    // With a mark of 64 MiB and 20 MiB expected, 84 MiB free is just enough and 80 MiB is refused.
    // The smaller of the two measured file systems decides.
    if (free < _minFreeBytes + bytes)
        throw StoreFullError("only " + megabytes(free) + " free, and uploads stop at " +
                             megabytes(_minFreeBytes) + " (--min-free-mb)");
}

PendingFile RecordingStore::createPending(std::uint64_t expectedBytes) {
    requireRoom(expectedBytes);
    return _media->createPending();
}

Recording RecordingStore::commit(PendingFile& file, const std::string& title) {
    // The file is already on the disk; what is left to find room for is its row and the folder entry.
    requireRoom(0);
    Recording rec;
    rec.title = title;
    rec.sizeBytes = static_cast<std::int64_t>(file.size());
    rec.createdAtMs = nowMs();
    // The name is known only once the file is published, so this has to come before the insert. If
    // it throws, no row has been written.
    rec.name = _media->publish(file);
    try {
        _records->insert(rec);
    } catch (...) {
        // Whatever the insert threw, the file is withdrawn, and the bare throw passes the original
        // exception on with its type.
        _media->unpublish(rec.name);
        throw;
    }
    return rec;
}

std::optional<Recording> RecordingStore::find(std::string_view name) {
    // A malformed name is answered here without a database query, so it gets the same "nothing"
    // even while the records cannot be reached.
    if (!StoredName::isWellFormed(name))
        return std::nullopt;
    return _records->find(name);
}

fs::path RecordingStore::mediaPath(const Recording& recording) const {
    return _media->path(recording.name);
}

// Asks all three parts before judging, so one report can name several problems, joined by "; ".
StoreHealth RecordingStore::check() {
    StoreHealth records = _records->check();
    StoreHealth media = _media->check();
    // Below the low-water mark every upload is refused: that is no health.
    StoreHealth room;
    try {
        requireRoom(0);
    } catch (const StoreFullError& e) {
        room = {false, std::string("uploads are refused: ") + e.what()};
    }
    if (records.ok && media.ok && room.ok)
        return {};
    std::string problem;
    for (const StoreHealth* h : {&records, &media, &room})
        if (!h->ok)
            problem += (problem.empty() ? "" : "; ") + h->problem;
    return {false, problem};
}

} // namespace server
