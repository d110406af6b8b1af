#pragma once

#include "server/RecordStore.h"

#include <filesystem>
#include <mutex>
#include <sys/types.h>

struct sqlite3;

namespace server {

/// The records in an SQLite database file, the embedded default. Opening checks the whole database and
/// refuses a damaged one; while it runs, a database file that is deleted or replaced is noticed (check()
/// fails and insert() throws StoreUnavailableError) instead of writing rows that would vanish. The files are
/// made readable by the server's user only.
class SqliteRecordStore : public RecordStore {
public:
    /// Opens the database at `path`, creating it when it does not exist and `create` is true. Throws
    /// StoreError when the file cannot be opened, fails the integrity check or was made by a newer schema.
    SqliteRecordStore(const std::filesystem::path& path, bool create);
    ~SqliteRecordStore() override;
    SqliteRecordStore(const SqliteRecordStore&) = delete;
    SqliteRecordStore& operator=(const SqliteRecordStore&) = delete;

    void insert(const Recording& recording) override;
    std::optional<Recording> find(std::string_view name) override;
    std::vector<Recording> all() override;
    StoreHealth check() override;
    std::string describe() const override;

    /// The problems SQLite's integrity check finds in the file at `path` (at most `limit`), or the reason it
    /// cannot be read at all; empty for a sound database. Opens the file read-only and changes nothing.
    static std::vector<std::string> integrityProblems(const std::filesystem::path& path, int limit = 20);
    /// Every row of a sound database, read without changing it. Throws StoreError on any read error.
    static std::vector<Recording> readAll(const std::filesystem::path& path);
    /// Reads whatever rows of a possibly damaged database can still be read, past a damaged index or page
    /// where possible. Opens the file read-only and changes nothing.
    static std::vector<Recording> salvage(const std::filesystem::path& path);

private:
    void exec(const char* sql);
    void migrate();
    StoreHealth fileHealth() const;
    [[noreturn]] void fail(const std::string& what, int rc) const;

    std::filesystem::path _path;
    sqlite3* _db = nullptr;
    dev_t _device = 0;
    ino_t _inode = 0;
    mutable std::mutex _mutex;
};

} // namespace server
