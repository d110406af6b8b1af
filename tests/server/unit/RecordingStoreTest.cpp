#include "server/RecordingStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using server::RecordingStore;

namespace {

class RecordingStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tackshare-store-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::size_t filesIn(const fs::path& p) {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(p), fs::directory_iterator()));
    }
    fs::path dir;
};

} // namespace

TEST_F(RecordingStoreTest, CommittedRecordingsAreFoundWithTheirFile) {
    RecordingStore store(dir);
    auto pending = store.createPending();
    ASSERT_TRUE(pending.write("abc"));
    ASSERT_TRUE(pending.write("defg"));
    EXPECT_EQ(pending.readAt(2, 3), "cde");
    server::Recording rec = store.commit(pending, "It's \"mine\"; DROP TABLE recordings; --");
    EXPECT_EQ(filesIn(dir / "tmp"), 0u);

    auto found = store.find(rec.name);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->title, "It's \"mine\"; DROP TABLE recordings; --");
    EXPECT_EQ(found->sizeBytes, 7);
    std::ifstream in(store.mediaPath(*found), std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "abcdefg");

    EXPECT_FALSE(store.find("AAAAAAAAAAAA"));
    EXPECT_FALSE(store.find("' OR '1'='1"));
}

TEST_F(RecordingStoreTest, AnUploadThatIsNotCommittedLeavesNothing) {
    RecordingStore store(dir);
    {
        auto pending = store.createPending();
        ASSERT_TRUE(pending.write("partial"));
        EXPECT_EQ(filesIn(dir / "tmp"), 1u);
    }
    EXPECT_EQ(filesIn(dir / "tmp"), 0u);
    EXPECT_EQ(filesIn(dir / "media"), 0u);
}

TEST_F(RecordingStoreTest, ReopeningKeepsRecordingsAndClearsWhatAStopLeft) {
    std::string name;
    {
        RecordingStore store(dir);
        auto pending = store.createPending();
        ASSERT_TRUE(pending.write("x"));
        name = store.commit(pending, "kept").name;
    }
    std::ofstream(dir / "tmp" / "upload-interrupted") << "half";
    std::ofstream(dir / "media" / "ZZZZZZZZZZZZ.mp3") << "no row names me";
    std::ofstream(dir / "media" / "README.txt") << "not ours";

    RecordingStore store(dir);
    ASSERT_TRUE(store.find(name));
    EXPECT_EQ(store.find(name)->title, "kept");
    EXPECT_FALSE(fs::exists(dir / "tmp" / "upload-interrupted"));
    EXPECT_FALSE(fs::exists(dir / "media" / "ZZZZZZZZZZZZ.mp3"));
    EXPECT_TRUE(fs::exists(dir / "orphaned" / "ZZZZZZZZZZZZ.mp3"));
    EXPECT_FALSE(store.find("ZZZZZZZZZZZZ"));
    EXPECT_TRUE(fs::exists(dir / "media" / "README.txt"));
    EXPECT_TRUE(fs::exists(dir / "media" / (name + ".mp3")));
}

TEST_F(RecordingStoreTest, AFolderThatCannotBeMadeIsAStoreError) {
    fs::create_directories(dir);
    std::ofstream(dir / "media") << "a file where the folder should be";
    EXPECT_THROW(RecordingStore store(dir), server::StoreError);
}
