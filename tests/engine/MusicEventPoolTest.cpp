/*
 * Tests that the memory of deleted music events is kept as spare blocks and handed to the next
 * events made on the same thread. The spare count is the main evidence: it rises when an event is
 * deleted, falls when one is made, and stops at a limit. Further cases cover lists that release
 * their events, deletion on another thread, and use of an event after its deletion.
 */
#include "engine/musicprocessor/MusicEventPool.h"

#include "engine/musicprocessor/MusicEventTypes.h"
#include "engine/musicprocessor/SortedEventList.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace engine;

namespace {

// Each test starts from an empty spare list of its own thread.
class MusicEventPoolTest : public ::testing::Test {
protected:
    // Spare blocks outlive a single test, so the exact counts expected below hold only if each
    // test starts from none.
    void SetUp() override { MusicEventPool::releaseSpare(); }
    void TearDown() override { MusicEventPool::releaseSpare(); }
};

} // namespace

TEST_F(MusicEventPoolTest, ADeletedEventsMemoryIsTheNextEventsAndComesBackInitialized) {
    auto first = MusicEventTypes::makeParameterChange(3, "/a/parameter/id/longer/than/a/short/text/", 0.5);
    first->string2 = "a text too long to be kept inside the string object itself";
    // Kept only for comparing addresses; the memory behind it is never read through this pointer.
    const void* where = first.get();
    first.reset();
    EXPECT_EQ(MusicEventPool::spareCount(), 1u);

    auto second = std::make_unique<MusicEvent>(7);
    EXPECT_EQ(static_cast<const void*>(second.get()), where);
    EXPECT_EQ(MusicEventPool::spareCount(), 0u);
    EXPECT_EQ(second->time, 7);
    EXPECT_EQ(second->type, MusicEventTypes::NOTE_ON);
    EXPECT_TRUE(second->target.empty());
    EXPECT_TRUE(second->string2.empty());
    EXPECT_EQ(second->next, nullptr);
    EXPECT_EQ(second->number0, 0);
}

TEST_F(MusicEventPoolTest, AnEmptiedListGivesItsEventsBackAndAFailedPushLeavesTheEventWithTheCaller) {
    SortedEventList list;
    for (int i = 0; i < 5; ++i)
        list.pushTail(MusicEventTypes::makeNoteOn(i, 1, 1, 0));
    // Time 1 lies before the list's tail at 4, so appending it would break the order.
    auto early = MusicEventTypes::makeNoteOn(1, 2, 1, 0);
    EXPECT_ANY_THROW(list.pushTail(std::move(early)));
    // std::move alone moves nothing. The pointer stays set because the failed push did not take
    // the event.
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->int0, 2);
    list.clear();
    // Only the five listed events count; the refused one is still alive.
    EXPECT_EQ(MusicEventPool::spareCount(), 5u);

    // Made again from the spare blocks: nothing new is taken from the heap, the list fills as before.
    for (int i = 0; i < 5; ++i)
        list.pushTail(MusicEventTypes::makeNoteOn(i, 1, 1, 0));
    EXPECT_EQ(MusicEventPool::spareCount(), 0u);
    EXPECT_EQ(list.toString(), "0, 1, 2, 3, 4");
}

TEST_F(MusicEventPoolTest, KeepsAtMostItsLimitOfSpareBlocks) {
    std::vector<std::unique_ptr<MusicEvent>> events;
    // Ten more than the limit, so that deleting them all must give some blocks back to the heap.
    for (std::size_t i = 0; i < MusicEventPool::MAX_SPARE + 10; ++i)
        events.push_back(std::make_unique<MusicEvent>(double(i)));
    events.clear();
    EXPECT_EQ(MusicEventPool::spareCount(), MusicEventPool::MAX_SPARE);
    MusicEventPool::releaseSpare();
    EXPECT_EQ(MusicEventPool::spareCount(), 0u);
}

TEST_F(MusicEventPoolTest, EveryThreadHasItsOwnSpareBlocks) {
    // An event made here and deleted on another thread goes to that thread's list, which returns it to the
    // heap when the thread ends (the leak checker of the sanitizer build would report it otherwise).
    auto event = std::make_unique<MusicEvent>(1);
    std::size_t spareThere = 0;
    std::thread([&] {
        event.reset();
        // Takes the block just released, so its deletion brings the count back to 1; with a
        // separate block it would be 2.
        auto made = std::make_unique<MusicEvent>(2);
        made.reset();
        spareThere = MusicEventPool::spareCount();
    }).join();
    EXPECT_EQ(spareThere, 1u);
    EXPECT_EQ(MusicEventPool::spareCount(), 0u);
}

#if defined(__SANITIZE_ADDRESS__)
#define TP_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The two conditions are nested because a preprocessor without __has_feature could not parse the
// call in a joint condition.
#define TP_TEST_ASAN 1
#endif
#endif

TEST_F(MusicEventPoolTest, AnEventUsedAfterItsDeletionIsStillReportedByTheAddressSanitizer) {
#ifdef TP_TEST_ASAN
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The volatile variables keep the read from being optimized away. The released block stays
    // with the pool, so the expected report is one of poisoned memory, not of freed heap memory.
    EXPECT_DEATH(
        {
            MusicEvent* volatile event = new MusicEvent(1);
            delete event;
            volatile double time = event->time;
            (void)time;
        },
        "use-after-poison");
#else
    GTEST_SKIP() << "only the AddressSanitizer build can see it";
#endif
}
