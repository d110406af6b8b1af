/*
 * Tests buffers whose numbered slots hold event lists, with the same slot rules for empty, shared
 * and missing slots as one would test for audio. A pool makes the lists and a consumer borrows one
 * of them, so clearing the consumer empties the pool's list as well.
 */
#include "engine/musicprocessor/MultiChannelEventBuffer.h"
#include "engine/musicprocessor/MusicProcessorError.h"

#include <gtest/gtest.h>

#include <memory>

using namespace engine;

TEST(MultiChannelEventBufferTest, SlotsStartAbsentAndClearSkipsThem) {
    auto buffer = MultiChannelEventBuffer::createEmpty(3);
    EXPECT_EQ(buffer.getNumChannels(), 3u);
    EXPECT_EQ(buffer.chan0(), nullptr);
    buffer.clear();
    EXPECT_EQ(MultiChannelEventBuffer().getNumChannels(), 0u);
}

TEST(MultiChannelEventBufferTest, SharedListsAreSetAndEmptied) {
    MultiChannelEventBuffer pool;
    pool.addChannel();
    pool.addChannel();
    ASSERT_EQ(pool.getNumChannels(), 2u);
    ASSERT_NE(pool.chan1(), nullptr);
    EXPECT_TRUE(pool.chan1()->empty());

    MultiChannelEventBuffer consumer(2);
    // The consumer's slot 1 refers to the pool's list 0; slot numbers need not match between
    // buffers.
    consumer.setChannel(1, pool.chan0());
    EXPECT_EQ(consumer.chan1(), pool.chan0());
    // The push hands the event over to the list, and the consumer sees it at once.
    pool.chan0()->push(std::make_unique<MusicEvent>(3));
    pool.chan1()->push(std::make_unique<MusicEvent>(4));
    EXPECT_EQ(consumer.chan1()->getNumNodes(), 1u);

    consumer.clear();
    EXPECT_TRUE(pool.chan0()->empty());
    EXPECT_FALSE(pool.chan1()->empty()) << "a list not in the buffer is left alone";
    pool.clear();
    EXPECT_TRUE(pool.chan1()->empty());

    consumer.setChannel(1);
    EXPECT_EQ(consumer.chan1(), nullptr);
    // Slots 0 and 1 exist, so 2 is refused with an error.
    EXPECT_THROW(consumer.setChannel(2, pool.chan0()), MusicProcessorError);
}

TEST(MultiChannelEventBufferTest, TwentiethListShowsInLastShortcut) {
    MultiChannelEventBuffer buffer;
    // Nineteen lists fill slots 0 to 18, which leaves the last shortcut null until one more is
    // added.
    for (int i = 0; i < 19; ++i) {
        buffer.addChannel();
    }
    EXPECT_EQ(buffer.chan19(), nullptr);
    buffer.addChannel();
    EXPECT_EQ(buffer.chan19(), buffer.channels[19]);
    EXPECT_NE(buffer.chan19(), nullptr);
}
