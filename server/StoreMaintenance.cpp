/*
 * Compares the files in the media storage with the records in the database, by name, and reports,
 * rebuilds or tidies where they differ. The three commands find the media folder through storageOf
 * and treat a recently changed file as a possible upload still under way, except when an SQLite
 * store is repaired. They share no state: each opens the storage and the records afresh and works
 * on lists read at that moment. An exception from any step ends the command with one line on the
 * output and status 1, and what was done before it stays done.
 */
#include "server/StoreMaintenance.h"

#include "server/InstanceLock.h"
#include "server/LocalMediaStore.h"
#include "server/RecordingStore.h"
#include "server/ServerConfig.h"
#include "server/SqlitePages.h"
#include "server/SqliteRecordStore.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <set>
#include <stdio.h>
#include <sys/stat.h>

namespace server {

namespace fs = std::filesystem;

namespace {

// Title given to a file whose row is lost: the file yields its name, size and time, but not the
// title its owner chose.
constexpr const char* RECOVERED_TITLE = "Recovered recording";

// Wall-clock time since the epoch, not a steady clock, because it is compared with the
// modification times of files.
std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// An empty storageDir means that the media lie in the data folder. Each command must go through
// here, or it would look for files in the wrong place and take every record for one without a
// file.
fs::path storageOf(const ServerConfig& config) {
    return config.storageDir.empty() ? config.dataDir : config.storageDir;
}

// The limit is 3,600,000 ms and the comparison is strict, so a file exactly one hour old no longer
// counts as in flight. A modification time in the future gives a negative age and does count.
bool inFlight(const StoredFile& file) {
    return nowMs() - file.modifiedAtMs <
           std::chrono::duration_cast<std::chrono::milliseconds>(StoreMaintenance::IN_FLIGHT_AGE).count();
}

/// Records every file that no record names (and that is not in flight, unless `all`); returns how many.
std::size_t recordUnrecorded(RecordStore& records, const MediaStore& media, bool all, std::ostream& out) {
    std::set<std::string> known;
    for (const Recording& r : records.all())
        known.insert(r.name);
    std::size_t added = 0;
    for (const StoredFile& f : media.list()) {
        // A young file is passed over because its upload may be about to insert the row itself;
        // `all` is for a caller that knows no upload can be running.
        if (known.count(f.name) || (!all && inFlight(f)))
            continue;
        Recording rec;
        rec.name = f.name;
        rec.title = RECOVERED_TITLE;
        rec.sizeBytes = static_cast<std::int64_t>(f.sizeBytes);
        rec.createdAtMs = f.modifiedAtMs;
        records.insert(rec);
        out << "recorded " << f.name << " again (" << f.sizeBytes << " bytes)\n";
        ++added;
    }
    return added;
}

// UTC and without colons, so the text can be part of a file name and sorts by time. It takes 16
// characters, well within the buffer.
std::string timeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

} // namespace

int StoreMaintenance::check(const ServerConfig& config, std::ostream& out) {
    try {
        LocalMediaStore media(storageOf(config), config.instance, false);
        std::vector<Recording> recordings;
        if (config.database == ServerConfig::Database::Sqlite) {
            const fs::path path = RecordingStore::sqlitePath(config.dataDir);
            struct stat st {};
            // Size zero is handled like a missing file, before any integrity check. The media
            // files then decide: with none the store is simply new and the status is 0, with some
            // their records are lost and it is 1.
            if (::stat(path.c_str(), &st) != 0 || st.st_size == 0) {
                const bool missing = ::stat(path.c_str(), &st) != 0;
                const std::size_t files = media.list().size();
                if (files == 0) {
                    out << "nothing is stored in " << config.dataDir.string() << " yet\n";
                    return 0;
                }
                out << "the database " << path.string() << (missing ? " is missing" : " is empty") << "; "
                    << files
                    << " files in the media storage. Run --repair to rebuild the records from the files.\n";
                return 1;
            }
            // A damaged database ends the check here: comparing the files with rows that may be
            // incomplete would report differences that are not real.
            const auto problems = SqliteRecordStore::integrityProblems(path);
            if (!problems.empty()) {
                out << "the database " << path.string() << " is damaged:\n";
                for (const auto& p : problems)
                    out << "  " << p << "\n";
                out << "With the server stopped, run --repair: it keeps the damaged file and rebuilds the "
                       "records "
                    << "from what can be read and from the files.\n";
                return 1;
            }
            recordings = SqliteRecordStore::readAll(path);
            out << "the database " << path.string() << " passes its integrity check\n";
        } else {
            auto records = RecordingStore::openRecords(config, media);
            recordings = records->all();
            out << "the " << records->describe() << " answers\n";
        }
        std::map<std::string, StoredFile> files;
        // The key is copied before the file entry is moved from, since a pair builds its first
        // member first. The map also makes the report of unrecorded files come out sorted by name.
        for (StoredFile& f : media.list())
            files.emplace(f.name, std::move(f));
        std::size_t missing = 0, wrongSize = 0;
        std::set<std::string> known;
        for (const Recording& r : recordings) {
            known.insert(r.name);
            auto it = files.find(r.name);
            if (it == files.end()) {
                // Counts every case but prints only the first 20, so a badly broken store still
                // gets a readable report with true totals.
                if (++missing <= 20)
                    out << "record " << r.name << " has no file\n";
            } else if (static_cast<std::int64_t>(it->second.sizeBytes) != r.sizeBytes) {
                if (++wrongSize <= 20)
                    out << "record " << r.name << " says " << r.sizeBytes << " bytes, its file has "
                        << it->second.sizeBytes << "\n";
            }
        }
        std::size_t unrecorded = 0, young = 0;
        for (const auto& [name, f] : files) {
            if (known.count(name))
                continue;
            // Young files are counted apart and do not affect the exit status, so a check during
            // an upload can still return 0.
            if (inFlight(f)) {
                ++young;
                continue;
            }
            if (++unrecorded <= 20)
                out << "file " << name << " has no record\n";
        }
        out << recordings.size() << " records, " << files.size() << " files; " << missing
            << " records without "
            << "a file, " << wrongSize << " of the wrong size, " << unrecorded << " files without a record";
        if (young > 0)
            out << " (and " << young << " younger than an hour, perhaps being recorded now)";
        out << "\n";
        if (unrecorded > 0)
            out << "--reconcile sets files without a record aside; --repair records them again.\n";
        // The sum is taken first, then compared with zero: 0 missing, 0 of wrong size and 0
        // unrecorded give status 0 even if 3 files are young.
        return missing + wrongSize + unrecorded == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        out << "cannot check the store: " << e.what() << "\n";
        return 1;
    }
}

// For SQLite the order of steps matters: rows are read out before the database is moved, the move
// comes before a new database is opened at the same path, and files are recorded again only after
// the salvaged rows are back.
int StoreMaintenance::repair(const ServerConfig& config, std::ostream& out) {
    try {
        if (config.database == ServerConfig::Database::Postgres) {
            // PostgreSQL mends its own files; what is left to do is to record files whose rows never came.
            LocalMediaStore media(storageOf(config), config.instance, false);
            auto records = RecordingStore::openRecords(config, media);
            // Young files are left out here, because other instances may be uploading while this
            // runs.
            const std::size_t added = recordUnrecorded(*records, media, false, out);
            out << added << " files recorded again in the " << records->describe() << "\n";
            return 0;
        }
        // Declared first, so it is released last, after the media store and the new database are
        // closed.
        InstanceLock lock(config.dataDir / "tackshare.lock", config.dataDir.string());
        LocalMediaStore media(storageOf(config), config.instance, false);
        const fs::path path = RecordingStore::sqlitePath(config.dataDir);
        struct stat st {};
        const bool exists = ::stat(path.c_str(), &st) == 0;
        std::vector<std::string> problems;
        // A missing or empty file gets a problem text of its own, so it takes the same path below
        // as a damaged one. A sound database has no problems and goes straight on to the search
        // for unrecorded files.
        if (exists && st.st_size > 0)
            problems = SqliteRecordStore::integrityProblems(path);
        else
            problems.push_back(exists ? "it is empty" : "it is missing");

        std::vector<Recording> salvaged;
        if (!problems.empty()) {
            out << "the database " << path.string() << " cannot be used as it is: " << problems.front()
                << "\n";
            // A missing database leaves nothing to read or move. An empty one is still moved aside
            // with its companions.
            if (exists) {
                salvaged = SqliteRecordStore::salvage(path);
                // What SQLite can no longer reach (a damaged header, a cut file, broken inner pages) may
                // still lie whole in the table's leaf pages: read them one by one.
                std::set<std::string> known;
                for (const Recording& r : salvaged)
                    known.insert(r.name);
                std::size_t fromPages = 0;
                for (Recording& r : SqlitePages::recordings(path)) {
                    // The insert succeeds only for a name not seen yet, so a row SQLite could read
                    // wins over a copy of it found in the raw pages, and a name found twice in the
                    // pages is taken once.
                    if (known.insert(r.name).second) {
                        salvaged.push_back(std::move(r));
                        ++fromPages;
                    }
                }
                if (fromPages > 0)
                    out << fromPages << " records read from the file's pages past what SQLite could read\n";
                // Never over an earlier damaged copy: a second repair within the same second gets "-2".
                std::string kept = path.string() + ".damaged-" + timeStamp();
                for (int n = 2; fs::exists(kept) || fs::exists(kept + "-wal"); ++n)
                    kept = path.string() + ".damaged-" + timeStamp() + "-" + std::to_string(n);
                // The companions must move with the database: SQLite finds them by name, so a -wal
                // left behind would lie beside the new database, and the kept copy would lose
                // changes that exist only in its log.
                for (const char* suffix : {"", "-wal", "-shm"}) {
                    const fs::path from = path.string() + suffix;
                    if (!fs::exists(from))
                        continue;
                    // RENAME_NOREPLACE makes the kernel refuse an existing target, which covers a
                    // file that appears between the search for a free name and the move.
                    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, (kept + suffix).c_str(),
                                    RENAME_NOREPLACE) != 0)
                        throw StoreError("cannot move " + from.string() + " aside: " + std::strerror(errno));
                }
                out << "kept it as " << kept << "; " << salvaged.size() << " records could still be read\n";
            }
        }
        SqliteRecordStore records(path, true);
        std::size_t restored = 0, dropped = 0;
        for (const Recording& r : salvaged) {
            // A salvaged row is of use only with its file; restoring it without one would make the
            // next check report it as missing.
            if (!fs::exists(media.path(r.name))) {
                ++dropped;
                continue;
            }
            // Salvaged rows may repeat a name, which is the primary key, so only the first is
            // inserted. A repeat counts as neither restored nor dropped.
            if (!records.find(r.name)) {
                records.insert(r);
                ++restored;
            }
        }
        if (!salvaged.empty())
            out << restored << " records restored, " << dropped << " dropped for want of their file\n";
        // Comes after the restore, so files whose rows were salvaged keep their title and date.
        // Young files are included, since with the server stopped no upload will come to record
        // them.
        const std::size_t added = recordUnrecorded(records, media, true, out);
        out << added << " files without a record recorded again; the store holds " << records.all().size()
            << " records\n";
        return 0;
    } catch (const std::exception& e) {
        out << "cannot repair the store: " << e.what() << "\n";
        return 1;
    }
}

// Returns 0 whether or not files were moved. If a move fails, the files already set aside stay
// there and the summary line is not written.
int StoreMaintenance::reconcile(const ServerConfig& config, std::ostream& out) {
    try {
        LocalMediaStore media(storageOf(config), config.instance, false);
        auto records = RecordingStore::openRecords(config, media);
        std::set<std::string> known;
        for (const Recording& r : records->all())
            known.insert(r.name);
        std::size_t moved = 0, young = 0;
        for (const StoredFile& f : media.list()) {
            if (known.count(f.name))
                continue;
            if (inFlight(f)) {
                ++young;
                continue;
            }
            // Asked again one by one: the list of records was read before the files were.
            if (records->find(f.name))
                continue;
            media.setAside(f.name);
            out << "set " << f.name << " aside in orphaned/\n";
            ++moved;
        }
        out << moved << " files without a record set aside";
        if (young > 0)
            out << "; " << young << " younger than an hour left where they are";
        out << "\n";
        return 0;
    } catch (const std::exception& e) {
        out << "cannot reconcile the store: " << e.what() << "\n";
        return 1;
    }
}

} // namespace server
