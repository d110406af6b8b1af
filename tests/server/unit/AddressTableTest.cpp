/*
 * Drives a per-address limiter and a shared memory budget through short call sequences and checks
 * each verdict. Every test builds its own objects, so nothing carries over between tests, but
 * within one the order matters: a call changes the counts or tokens that the next one meets.
 */
#include "server/AddressTable.h"
#include "server/HeadMemory.h"

#include <gtest/gtest.h>

using server::AddressLimits;
using server::AddressTable;
using std::chrono::seconds;

TEST(AddressTableTest, EachAddressIsHeldToItsOwnConnectionsAndUploads) {
    AddressLimits limits;
    limits.connections = 2;
    limits.uploads = 1;
    // A rate of 0 sets no upload rate, so the verdicts below depend only on how many uploads are
    // open at once.
    limits.uploadsPerMinute = 0;
    AddressTable table(limits);
    EXPECT_TRUE(table.openConnection("10.0.0.1"));
    EXPECT_TRUE(table.openConnection("10.0.0.1"));
    EXPECT_FALSE(table.openConnection("10.0.0.1"));
    EXPECT_TRUE(table.openConnection("10.0.0.2"));
    table.closeConnection("10.0.0.1");
    // Two were held and one closed, so one slot is free. Had the refused third attempt been
    // counted, 3 - 1 would still fill the limit of 2.
    EXPECT_TRUE(table.openConnection("10.0.0.1"));

    seconds wait{0};
    EXPECT_EQ(table.beginUpload("10.0.0.1", wait), AddressTable::Upload::Ok);
    EXPECT_EQ(table.beginUpload("10.0.0.1", wait), AddressTable::Upload::TooMany);
    EXPECT_EQ(table.beginUpload("10.0.0.2", wait), AddressTable::Upload::Ok);
    table.endUpload("10.0.0.1");
    EXPECT_EQ(table.beginUpload("10.0.0.1", wait), AddressTable::Upload::Ok);
}

TEST(AddressTableTest, ARefusalNamesTheRealWaitUntilTheNextTokenComes) {
    struct Case {
        double perMinute;
        long long expectedWait;
    };
    // After the burst, the next upload is allowed once a token has grown back: 60 / rate seconds.
    for (const Case c : {Case{30, 2}, Case{6, 10}, Case{1, 60}, Case{120, 1}}) {
        SCOPED_TRACE(c.perMinute);
        AddressLimits limits;
        // No upload here is ended, so the limit on open uploads is set too high to be what
        // refuses.
        limits.uploads = 100;
        limits.uploadsPerMinute = c.perMinute;
        limits.uploadBurst = 2;
        AddressTable table(limits);
        seconds wait{0};
        EXPECT_EQ(table.beginUpload("a", wait), AddressTable::Upload::Ok);
        EXPECT_EQ(table.beginUpload("a", wait), AddressTable::Upload::Ok);
        EXPECT_EQ(table.beginUpload("a", wait), AddressTable::Upload::TooFast);
        // Waits are whole seconds, rounded up: at 120 a minute a token takes half a second, and
        // the answer is 1, not 0.
        EXPECT_EQ(wait.count(), c.expectedWait);
    }
    AddressLimits limits;
    limits.requestsPerSecond = 0.25;
    limits.requestBurst = 1;
    AddressTable table(limits);
    seconds wait{0};
    EXPECT_TRUE(table.takeRequest("a", wait));
    EXPECT_FALSE(table.takeRequest("a", wait));
    EXPECT_EQ(wait.count(), 4);
}

TEST(AddressTableTest, PruningForgetsOnlyAddressesThatHoldNothing) {
    AddressTable table(AddressLimits{});
    EXPECT_TRUE(table.openConnection("held"));
    EXPECT_TRUE(table.openConnection("gone"));
    table.closeConnection("gone");
    table.prune();
    EXPECT_EQ(table.size(), 1u);
}

TEST(HeadMemoryTest, GrowthPastTheBoundIsRefusedButEveryConnectionKeepsItsAllowance) {
    server::HeadMemory memory(20 * 1024);
    // The arguments are a connection's old and new size; an old size of 0 means it held nothing
    // yet.
    EXPECT_TRUE(memory.change(0, 16 * 1024));
    EXPECT_FALSE(memory.change(0, 8 * 1024)); // past the bound and past the allowance
    EXPECT_TRUE(memory.change(0, server::HeadMemory::ALLOWANCE));
    EXPECT_TRUE(memory.change(0, server::HeadMemory::ALLOWANCE)); // the allowance even over the bound
    // The refused 8 KB must have left no trace in the total.
    EXPECT_EQ(memory.held(), 16u * 1024 + 2 * server::HeadMemory::ALLOWANCE);
    EXPECT_TRUE(memory.change(16 * 1024, 0)); // giving back always works
    EXPECT_TRUE(memory.change(0, 8 * 1024));
}
