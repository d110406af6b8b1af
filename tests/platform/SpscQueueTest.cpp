// The lock-free queue between the GUI thread and the audio thread.
#include "platform/audio/SpscQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

using platform::SpscQueue;

TEST(SpscQueue, HoldsCapacityLessOneInOrderAndRefusesMoreWithoutChange) {
    SpscQueue<int, 8> queue;
    static_assert(SpscQueue<int, 8>::USABLE == 7);
    // Several rounds, so the indices wrap around the slots.
    int next = 0;
    for (int round = 0; round < 5; ++round) {
        for (std::size_t i = 0; i < SpscQueue<int, 8>::USABLE; ++i)
            ASSERT_TRUE(queue.push(next + static_cast<int>(i)));
        // The refused value must leave no trace: the pops below still begin at next and never meet
        // -1.
        EXPECT_FALSE(queue.push(-1));
        for (std::size_t i = 0; i < SpscQueue<int, 8>::USABLE; ++i) {
            const auto value = queue.pop();
            ASSERT_TRUE(value.has_value());
            EXPECT_EQ(*value, next + static_cast<int>(i));
        }
        EXPECT_FALSE(queue.pop().has_value());
        next += 7;
        // Out of step with the slot count from here on.
        ASSERT_TRUE(queue.push(next));
        ASSERT_EQ(queue.pop(), next);
        ++next;
    }
}

TEST(SpscQueue, AProducerAndAConsumerThreadLoseAndReorderNothing) {
    // check is the complement of value, so an item read while only half written would not match
    // itself.
    struct Item {
        std::uint64_t value;
        std::uint64_t check;
    };
    SpscQueue<Item, 64> queue;
    constexpr std::uint64_t COUNT = 2'000'000;
    std::thread producer([&] {
        // i moves on only after a successful push, so a full queue makes the producer try the same
        // item again.
        for (std::uint64_t i = 0; i < COUNT;)
            if (queue.push({i, ~i}))
                ++i;
    });
    std::uint64_t expected = 0;
    // The result is gathered in one flag, which keeps two million assertions out of the loop that
    // races the producer.
    bool intact = true;
    while (expected < COUNT) {
        if (auto item = queue.pop()) {
            intact = intact && item->value == expected && item->check == ~expected;
            ++expected;
        }
    }
    // Only after the join is it certain that nothing more will be pushed, so the last pop proves
    // that no surplus item was left.
    producer.join();
    EXPECT_TRUE(intact);
    EXPECT_FALSE(queue.pop().has_value());
}
