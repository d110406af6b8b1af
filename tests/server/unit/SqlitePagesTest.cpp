/*
 * Checks that recordings can be read straight from the pages of a database SQLite no longer opens,
 * including rows that are only in its write-ahead log. A live store is filled and copied while
 * open, the copy's header is overwritten, and the rows read from the copy are compared with those
 * inserted.
 */
#include "server/SqlitePages.h"
#include "server/SqliteRecordStore.h"
#include "server/StoredName.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(SqlitePagesTest, RowsStillInTheLogAreReadPastADamagedHeader) {
    const fs::path dir = fs::temp_directory_path() / ("tackshare-pages-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::map<std::string, server::Recording> kept;
    {
        server::SqliteRecordStore store(dir / "live.sqlite3", true);
        for (int i = 0; i < 50; ++i) {
            server::Recording r{server::StoredName::generate(),
                                "Tune " + std::to_string(i) + " \u00e9t\u00e9", 1000 + i, 1798027200000 + i};
            store.insert(r);
            // Keyed by name because the order in which rows are found is not part of the check.
            kept[r.name] = r;
        }
        // Copied while the store is open: the rows are in the write-ahead log, not yet in the file.
        ASSERT_TRUE(fs::exists(dir / "live.sqlite3-wal"));
        // The log must be copied under the matching name, or the reader would not find it beside
        // the database. After the store closes it would be too late, as SQLite normally moves the
        // log into the database and deletes it.
        fs::copy_file(dir / "live.sqlite3", dir / "copy.sqlite3");
        fs::copy_file(dir / "live.sqlite3-wal", dir / "copy.sqlite3-wal");
    }
    {
        std::fstream f(dir / "copy.sqlite3", std::ios::in | std::ios::out | std::ios::binary);
        f << std::string(16, '\x5A'); // SQLite no longer takes the file
    }
    const auto found = server::SqlitePages::recordings(dir / "copy.sqlite3");
    // The equal count, together with the lookup of each name below, catches both lost rows and
    // rows that were never inserted.
    ASSERT_EQ(found.size(), kept.size());
    for (const auto& r : found) {
        ASSERT_TRUE(kept.count(r.name)) << r.name;
        EXPECT_EQ(r.title, kept[r.name].title);
        EXPECT_EQ(r.sizeBytes, kept[r.name].sizeBytes);
        EXPECT_EQ(r.createdAtMs, kept[r.name].createdAtMs);
    }
    EXPECT_TRUE(server::SqlitePages::recordings(dir / "missing.sqlite3").empty());
    fs::remove_all(dir);
}
