/*
 * Runs the recording store against real folders and SQLite files, through commits, lookups,
 * restarts, competing stores, damage, repair and refused uploads. Bytes go into a pending upload
 * first, and commit then publishes them under media and makes the row findable. The fixture gives
 * each test a folder of its own. Several tests close a store at the end of an inner block before
 * they open the folder again, because a second store on a folder in use is refused.
 */
#include "server/RecordingStore.h"
#include "server/ServerConfig.h"
#include "server/SqliteRecordStore.h"
#include "server/StoreMaintenance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using server::RecordingStore;
using server::ServerConfig;

namespace {

class RecordingStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep tests that run at the same time out of
        // each other's folders.
        dir = fs::temp_directory_path() / ("tackshare-store-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Only clears what an earlier run may have left; the folder is not created here, so a test
        // that needs it before a store opens must make it.
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Counts every entry directly in the folder, subfolders included. The folder must exist, or
    // the iterator throws.
    static std::size_t filesIn(const fs::path& p) {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(p), fs::directory_iterator()));
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // Uses EXPECT because ASSERT returns without a value and cannot be used in a function that
    // returns one; after a failed write the commit is still tried.
    static server::Recording keep(RecordingStore& s, const std::string& content, const std::string& title) {
        auto pending = s.createPending();
        EXPECT_TRUE(pending.write(content));
        return s.commit(pending, title);
    }
    ServerConfig config(const fs::path& data) const {
        ServerConfig c;
        c.dataDir = data;
        // With no reserve asked for, the free space of the machine running the tests cannot decide
        // the result.
        c.minFreeBytes = 0;
        return c;
    }
    fs::path dir;
};

} // namespace

TEST_F(RecordingStoreTest, CommittedRecordingsAreFoundWithTheirFile) {
    RecordingStore store(dir);
    auto pending = store.createPending();
    ASSERT_TRUE(pending.write("abc"));
    ASSERT_TRUE(pending.write("defg"));
    // Offset 2 and length 3 span both writes: c ends the first one, d and e begin the second.
    EXPECT_EQ(pending.readAt(2, 3), "cde");
    server::Recording rec = store.commit(pending, "It's \"mine\"; DROP TABLE recordings; --");
    // The pending object is still alive here, so it is the commit, not its destructor, that
    // empties the temporary folder.
    EXPECT_EQ(filesIn(dir / "tmp" / "main"), 0u);

    auto found = store.find(rec.name);
    ASSERT_TRUE(found);
    // The title comes back character for character, which shows that its quotes and SQL text were
    // stored as data.
    EXPECT_EQ(found->title, "It's \"mine\"; DROP TABLE recordings; --");
    EXPECT_EQ(found->sizeBytes, 7);
    EXPECT_EQ(read(store.mediaPath(*found)), "abcdefg");

    EXPECT_FALSE(store.find("AAAAAAAAAAAA"));
    EXPECT_FALSE(store.find("' OR '1'='1"));
    EXPECT_TRUE(store.check().ok) << store.check().problem;
}

TEST_F(RecordingStoreTest, AnUploadThatIsNotCommittedLeavesNothing) {
    RecordingStore store(dir);
    {
        // The inner block ends the upload's life without a commit; its destructor has to remove
        // the temporary file.
        auto pending = store.createPending();
        ASSERT_TRUE(pending.write("partial"));
        EXPECT_EQ(filesIn(dir / "tmp" / "main"), 1u);
    }
    EXPECT_EQ(filesIn(dir / "tmp" / "main"), 0u);
    EXPECT_EQ(filesIn(dir / "media"), 0u);
}

TEST_F(RecordingStoreTest, DatabaseFilesAreTheOwnersOnly) {
    RecordingStore store(dir);
    // The write comes first and the store stays open, because SQLite makes the log and
    // shared-memory files when the database is used and normally removes them at the last close.
    keep(store, "x", "private");
    for (const char* name : {"tackshare.sqlite3", "tackshare.sqlite3-wal", "tackshare.sqlite3-shm"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir / name).c_str(), &st), 0) << name;
        // The mask drops the file type bits, leaving read and write for the owner and nothing for
        // group or others.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
}

TEST_F(RecordingStoreTest, AStartEmptiesOnlyItsOwnTemporaryFolderAndMovesNoFile) {
    std::string name;
    {
        RecordingStore store(dir);
        name = keep(store, "x", "kept").name;
    }
    // This goes into the folder of the instance name that the store uses by default, so the next
    // start may delete it. The file under other belongs to a different name and must survive.
    std::ofstream(dir / "tmp" / "main" / "upload-interrupted") << "half";
    fs::create_directories(dir / "tmp" / "other");
    std::ofstream(dir / "tmp" / "other" / "upload-in-progress") << "another instance's";
    // A file whose row is not written yet (another instance is about to) or never was: left for an explicit
    // reconciliation.
    std::ofstream(dir / "media" / "ZZZZZZZZZZZZ.mp3") << "no row names me";

    RecordingStore store(dir);
    ASSERT_TRUE(store.find(name));
    EXPECT_EQ(store.find(name)->title, "kept");
    EXPECT_FALSE(fs::exists(dir / "tmp" / "main" / "upload-interrupted"));
    EXPECT_TRUE(fs::exists(dir / "tmp" / "other" / "upload-in-progress"));
    EXPECT_TRUE(fs::exists(dir / "media" / "ZZZZZZZZZZZZ.mp3"));
    EXPECT_FALSE(fs::exists(dir / "orphaned"));
}

TEST_F(RecordingStoreTest, ASecondStoreOnTheSameFolderOrInstanceIsRefused) {
    RecordingStore first(dir);
    // Both stores live in one process, so the lock must also hold within a process, and the
    // process id in the message is the test's own.
    try {
        RecordingStore second(dir);
        FAIL() << "a second store opened the same folder";
    } catch (const server::StoreError& e) {
        EXPECT_NE(
            std::string(e.what()).find("another tackshare (process " + std::to_string(::getpid()) + ")"),
            std::string::npos)
            << e.what();
    }
    // Another data folder over the same media storage, as the same instance: refused too.
    ServerConfig other = config(dir / "other-data");
    other.storageDir = dir;
    // The data folders differ here, so the refusal can only come from the shared storage and the
    // equal instance name.
    EXPECT_THROW(RecordingStore second(other), server::StoreError);
    // As an instance of its own it shares the storage.
    other.instance = "second";
    RecordingStore second(other);
    auto pending = second.createPending();
    ASSERT_TRUE(pending.write("shared"));
    const auto rec = second.commit(pending, "from the second");
    // The path is asked of the first store although the second one wrote the file, which shows
    // that both use the same media folder.
    EXPECT_EQ(read(first.media().path(rec.name)), "shared");
}

TEST_F(RecordingStoreTest, ADamagedOrLostDatabaseStopsTheStartAndRepairRebuildsIt) {
    struct Damage {
        const char* what;
        void (*apply)(const fs::path& db);
        // Chooses the check at the end of the loop: no title, at least one, or all 600 must come
        // back.
        enum { None, Some, All } titlesKept; ///< how many rows can still be read after the damage
    };
    const Damage damages[] = {
        {"an emptied file", [](const fs::path& db) { fs::resize_file(db, 0); }, Damage::None},
        {"a removed file", [](const fs::path& db) { fs::remove(db); }, Damage::None},
        {"garbage", [](const fs::path& db) { std::ofstream(db, std::ios::binary) << std::string(8192, 'x'); },
         Damage::None},
        {"sixteen damaged bytes of the header",
         [](const fs::path& db) {
             // Opening for both reading and writing keeps the existing content; opening for output
             // alone would empty the file instead of changing 16 bytes.
             std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
             f << std::string(16, '\x5A');
         },
         Damage::All},
        {"a file cut to a third", [](const fs::path& db) { fs::resize_file(db, fs::file_size(db) / 3); },
         Damage::Some},
        {"a damaged index page",
         [](const fs::path& db) {
             sqlite3* h = nullptr;
             sqlite3_open(db.c_str(), &h);
             sqlite3_stmt* stmt = nullptr;
             // SQLite itself is asked where the index starts, so the damage lands there and the
             // table's own rows stay readable.
             sqlite3_prepare_v2(h, "SELECT rootpage FROM sqlite_master WHERE type = 'index'", -1, &stmt,
                                nullptr);
             ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
             const int page = sqlite3_column_int(stmt, 0);
             sqlite3_finalize(stmt);
             sqlite3_close(h);
             std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
             // SQLite counts pages from 1, so page 3 would start at byte 8192. The offset holds
             // only for a page size of 4096.
             f.seekp(static_cast<std::streamoff>(page - 1) * 4096);
             f << std::string(2000, '\x5A');
         },
         Damage::All},
    };
    // One store of 600 recordings, copied for each damage.
    const fs::path original = dir.string() + "-original";
    fs::remove_all(original);
    std::vector<server::Recording> kept;
    {
        RecordingStore store(original);
        for (int i = 0; i < 600; ++i)
            kept.push_back(keep(store, "file " + std::to_string(i), "Tune " + std::to_string(i)));
    }
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        fs::remove_all(dir);
        fs::copy(original, dir, fs::copy_options::recursive);
        // The copy may bring along the lock file of the store that made the original. Removing a
        // file that is not there is not an error.
        fs::remove(dir / "tackshare.lock");
        const fs::path db = dir / "tackshare.sqlite3";
        d.apply(db);
        // Remembered so that the refused start can be shown to leave the damaged database as it
        // was. A missing file and an empty one both count as an empty string.
        const std::string damagedBytes = fs::exists(db) ? read(db) : "";

        try {
            RecordingStore store(dir);
            FAIL() << "the store opened";
        } catch (const server::StoreError& e) {
            EXPECT_NE(std::string(e.what()).find("--repair"), std::string::npos) << e.what();
        }
        EXPECT_EQ(fs::exists(db) ? read(db) : "", damagedBytes);
        EXPECT_EQ(filesIn(dir / "media"), 600u);
        EXPECT_FALSE(fs::exists(dir / "orphaned"));

        std::ostringstream report;
        // The check reports damage as 1 and a sound store as 0, so running it before and after the
        // repair shows that the repair made the difference.
        EXPECT_EQ(server::StoreMaintenance::check(config(dir), report), 1) << report.str();
        std::ostringstream repairReport;
        ASSERT_EQ(server::StoreMaintenance::repair(config(dir), repairReport), 0) << repairReport.str();
        std::ostringstream after;
        EXPECT_EQ(server::StoreMaintenance::check(config(dir), after), 0) << after.str();

        RecordingStore store(dir);
        std::size_t titled = 0;
        for (const auto& rec : kept) {
            auto found = store.find(rec.name);
            ASSERT_TRUE(found) << rec.name;
            // A row that was read back keeps its title and creation time. One that was lost is
            // made anew under a fixed title, but its name and size must still match: 6 bytes for
            // "file 7", 8 for "file 599".
            if (found->title == rec.title) {
                ++titled;
                EXPECT_EQ(found->createdAtMs, rec.createdAtMs);
            } else {
                EXPECT_EQ(found->title, "Recovered recording");
            }
            EXPECT_EQ(found->sizeBytes, rec.sizeBytes);
        }
        if (d.titlesKept == Damage::All)
            EXPECT_EQ(titled, kept.size());
        else if (d.titlesKept == Damage::None)
            EXPECT_EQ(titled, 0u);
        else
            EXPECT_GT(titled, 0u) << repairReport.str(); // SQLite's own reading found none
    }
    fs::remove_all(original);
}

TEST_F(RecordingStoreTest, ADatabaseRemovedOrReplacedWhileRunningRefusesUploads) {
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "removed");
        fs::remove_all(dir);
        // The store lives for one pass only, so the next pass can clear the folder and open it
        // again.
        RecordingStore store(dir);
        keep(store, "before", "before");
        const fs::path db = dir / "tackshare.sqlite3";
        if (replace) {
            std::ofstream(dir / "other.sqlite3") << "";
            // The rename puts a different file under the same path. In both cases the store still
            // has the old file open, and on POSIX systems writes to it would succeed but be lost
            // once it is closed.
            fs::rename(dir / "other.sqlite3", db);
        } else {
            fs::remove(db);
        }
        EXPECT_FALSE(store.check().ok);
        auto pending = store.createPending();
        ASSERT_TRUE(pending.write("after"));
        EXPECT_THROW(store.commit(pending, "after"), server::StoreUnavailableError);
        // Only the earlier recording is there: a refused commit must not leave a published file
        // without a row.
        EXPECT_EQ(filesIn(dir / "media"), 1u);
    }
}

TEST_F(RecordingStoreTest, UploadsStopAtTheLowWaterMark) {
    ServerConfig c = config(dir);
    c.minFreeBytes = std::uint64_t(1) << 62; // more than any disk has
    RecordingStore store(c);
    // The refusal comes when the upload is opened, before any byte is taken, so no temporary file
    // is left either.
    EXPECT_THROW(store.createPending(), server::StoreFullError);
    EXPECT_EQ(filesIn(dir / "tmp" / "main"), 0u);
}

TEST_F(RecordingStoreTest, ReconcileSetsAsideOnlyOldUnrecordedFiles) {
    std::string name;
    {
        RecordingStore store(dir);
        name = keep(store, "x", "recorded").name;
    }
    std::ofstream(dir / "media" / "OLDOLDOLDOLD.mp3") << "old";
    std::ofstream(dir / "media" / "NEWNEWNEWNEW.mp3") << "just published by some instance";
    // The two unrecorded files differ in age: this one is set back two hours, the other keeps the
    // present time. A file published moments ago may still be waiting for its row, so it has to
    // stay.
    fs::last_write_time(dir / "media" / "OLDOLDOLDOLD.mp3",
                        fs::file_time_type::clock::now() - std::chrono::hours(2));

    std::ostringstream report;
    EXPECT_EQ(server::StoreMaintenance::reconcile(config(dir), report), 0) << report.str();
    EXPECT_TRUE(fs::exists(dir / "orphaned" / "OLDOLDOLDOLD.mp3"));
    EXPECT_TRUE(fs::exists(dir / "media" / "NEWNEWNEWNEW.mp3"));
    EXPECT_TRUE(fs::exists(dir / "media" / (name + ".mp3")));
}

TEST_F(RecordingStoreTest, AFolderThatCannotBeMadeIsAStoreError) {
    fs::create_directories(dir);
    // A plain file in the place of the media folder makes creating it fail, and callers must see
    // that as a StoreError.
    std::ofstream(dir / "media") << "a file where the folder should be";
    EXPECT_THROW(RecordingStore store(dir), server::StoreError);
}
