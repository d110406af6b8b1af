/*
 * Tests audio channels, which are linked cells that may close into a ring, and the buffers that
 * hold such channels in numbered slots. A slot may be empty, and one channel may sit in slots of
 * several buffers, so a write through one buffer shows in the others. The arithmetic tests fill
 * channels with short value lists, run an operation and compare the results by index. The last
 * tests turn a buffer of two slots into interleaved float frames appended to an audio data event.
 */
#include "engine/musicprocessor/MultiChannelAudioBuffer.h"
#include "engine/musicprocessor/AudioChannel.h"
#include "engine/musicprocessor/AudioDataEvent.h"
#include "engine/musicprocessor/MusicProcessorError.h"

#include "tests/engine/EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace engine;

namespace {

using enginetest::expectError;

// Reads by index up to the length instead of following next, because a circular channel has no
// null link to stop at.
std::vector<double> values(const AudioChannel& channel) {
    std::vector<double> result;
    for (std::uint32_t i = 0; i < channel.getLength(); ++i) {
        result.push_back(channel[i].value);
    }
    return result;
}

// Stops at the shorter of the two, so cells beyond the list keep what they held, which is 0 in a
// new channel.
void fill(AudioChannel& channel, const std::vector<double>& with) {
    for (std::uint32_t i = 0; i < channel.getLength() && i < with.size(); ++i) {
        channel[i].value = with[i];
    }
}

} // namespace

TEST(AudioChannelTest, CellsLinkForwardAndCircularChannelsCloseTheRing) {
    AudioChannel plain(4);
    // The bound leaves out the last cell, whose link depends on whether the channel is circular.
    for (std::uint32_t i = 0; i + 1 < 4; ++i) {
        EXPECT_EQ(plain[i].next, &plain[i + 1]);
    }
    EXPECT_EQ(plain[3].next, nullptr);
    EXPECT_EQ(plain.getCell(4), nullptr);

    AudioChannel ring(3, true);
    EXPECT_TRUE(ring.isCircular());
    EXPECT_EQ(ring[2].next, &ring[0]);

    AudioChannel single(1, true);
    // A ring of one cell is its own successor.
    EXPECT_EQ(single[0].next, &single[0]);

    AudioChannel empty(0);
    EXPECT_EQ(empty.getFirst(), nullptr);
    EXPECT_EQ(empty.getCell(0), nullptr);
}

TEST(MultiChannelAudioBufferTest, ConstructionAndInit) {
    MultiChannelAudioBuffer none;
    EXPECT_EQ(none.getNumChannels(), 0u);
    EXPECT_EQ(none.chan0(), nullptr);

    MultiChannelAudioBuffer buffer;
    // Without further arguments init makes two channels that are not circular, and returns the
    // buffer itself so that calls can be chained.
    EXPECT_EQ(&buffer.init(4), &buffer);
    ASSERT_EQ(buffer.getNumChannels(), 2u);
    for (AudioChannel* channel : buffer.channels) {
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(values(*channel), (std::vector<double>{0, 0, 0, 0}));
        EXPECT_FALSE(channel->isCircular());
    }

    MultiChannelAudioBuffer three(5, 3, true);
    EXPECT_EQ(three.getNumChannels(), 3u);
    EXPECT_TRUE(three.chan2()->isCircular());
    EXPECT_EQ(three.chan2()->getLength(), 5u);

    // Replaces the two earlier channels by one for each length given. A length of 0 still makes a
    // channel, one without cells, which differs from an empty slot, where the pointer is null.
    buffer.initVariable({1, 0, 3});
    ASSERT_EQ(buffer.getNumChannels(), 3u);
    EXPECT_EQ(buffer.chan0()->getLength(), 1u);
    EXPECT_EQ(buffer.chan1()->getLength(), 0u);
    EXPECT_EQ(buffer.chan2()->getLength(), 3u);
}

TEST(MultiChannelAudioBufferTest, EmptySlotsAreSkipped) {
    auto buffer = MultiChannelAudioBuffer::createEmpty(3);
    EXPECT_EQ(buffer.getNumChannels(), 3u);
    EXPECT_EQ(buffer.chan0(), nullptr);
    EXPECT_EQ(buffer.chan2(), nullptr);
    buffer.clear().clip().scale(2);
    EXPECT_EQ(buffer.getSample(0, 0), nullptr);
    auto other = MultiChannelAudioBuffer::createEmpty(3);
    // A slot empty on both sides is no mismatch, so neither call raises an error.
    buffer.add(other).multiplyAdd(other, 0.5);
}

TEST(MultiChannelAudioBufferTest, ShortcutsFollowTheSlots) {
    auto buffer = MultiChannelAudioBuffer::createEmpty(2);
    // This channel belongs to the test. The buffer must not delete it when the slot is set again
    // or emptied below.
    AudioChannel channel(8);
    buffer.setChannel(1, &channel);
    EXPECT_EQ(buffer.chan1(), &channel);
    EXPECT_EQ(buffer.channels[1], &channel);
    buffer.setChannel(1, &channel);
    EXPECT_EQ(buffer.chan1(), &channel);
    buffer.setChannel(1);
    EXPECT_EQ(buffer.chan1(), nullptr);

    // Slot 19 exists only once a twentieth channel is appended.
    EXPECT_EQ(buffer.chan19(), nullptr);
    // Two slots exist, so this appends eighteen channels, into slots 2 to 19. The empty slots 0
    // and 1 are not filled in, as the null chan0 below confirms.
    while (buffer.getNumChannels() < 20) {
        buffer.addChannel(2);
    }
    ASSERT_NE(buffer.chan19(), nullptr);
    EXPECT_EQ(buffer.chan19(), buffer.channels[19]);
    EXPECT_EQ(buffer.chan19()->getLength(), 2u);
    EXPECT_EQ(buffer.chan0(), nullptr);
    EXPECT_EQ(buffer.chan2(), buffer.channels[2]);

    // With twenty slots, 20 is the first number that does not exist. Setting a slot never enlarges
    // the buffer.
    expectError([&] { buffer.setChannel(20, &channel); }, "Trying to set a nonexisting channel of a buffer.");
}

TEST(MultiChannelAudioBufferTest, GetSampleChecksChannelAndPosition) {
    MultiChannelAudioBuffer buffer(4, 2);
    EXPECT_EQ(buffer.getSample(0, 0), buffer.chan0()->getFirst());
    EXPECT_EQ(buffer.getSample(1, 3), &(*buffer.chan1())[3]);
    EXPECT_EQ(buffer.getSample(0, 4), nullptr);
    EXPECT_EQ(buffer.getSample(2, 0), nullptr);
    // Slot 0 still exists but holds no channel, so getSample must test for that before it looks at
    // the position.
    buffer.setChannel(0);
    EXPECT_EQ(buffer.getSample(0, 0), nullptr);
}

TEST(MultiChannelAudioBufferTest, ClipBoundsValuesAndKeepsNaN) {
    MultiChannelAudioBuffer buffer(4, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    fill(*buffer.chan0(), {-1.5, 0.3, 2, nan});
    EXPECT_EQ(&buffer.clip(), &buffer);
    auto clipped = values(*buffer.chan0());
    EXPECT_EQ(clipped[0], -1);
    EXPECT_EQ(clipped[1], 0.3);
    EXPECT_EQ(clipped[2], 1);
    // NaN compares unequal even to itself, so an equality check could not confirm it.
    EXPECT_TRUE(std::isnan(clipped[3]));

    fill(*buffer.chan0(), {0.7, -0.7, 0.5, -0.2});
    buffer.clip(-0.5, 0.5);
    EXPECT_EQ(values(*buffer.chan0()), (std::vector<double>{0.5, -0.5, 0.5, -0.2}));
}

TEST(MultiChannelAudioBufferTest, OperationsWalkACircularChannelOnce) {
    // In a ring a walk that waits for a null link would never end, and one that went round twice
    // would show as 4, 8, 12 after the scaling by 2.
    MultiChannelAudioBuffer buffer(3, 1, true);
    fill(*buffer.chan0(), {1, 2, 3});
    buffer.scale(2);
    EXPECT_EQ(values(*buffer.chan0()), (std::vector<double>{2, 4, 6}));
    // Source and target are the same cells here, so each value must simply double.
    buffer.add(buffer);
    EXPECT_EQ(values(*buffer.chan0()), (std::vector<double>{4, 8, 12}));
    buffer.clear();
    EXPECT_EQ(values(*buffer.chan0()), (std::vector<double>{0, 0, 0}));
}

TEST(MultiChannelAudioBufferTest, AddAndMultiplyAddSumSlotBySlot) {
    MultiChannelAudioBuffer target(3, 2);
    MultiChannelAudioBuffer source(4, 3); // more slots and longer channels are fine
    fill(*target.chan0(), {1, 1, 1});
    fill(*target.chan1(), {0, 0, 0});
    fill(*source.chan0(), {0.5, -1, 2, 9});
    fill(*source.chan1(), {1, 2, 3, 9});
    EXPECT_EQ(&target.add(source), &target);
    // 1 + 0.5, 1 - 1 and 1 + 2. The source's fourth value, 9, has no cell in the target and is
    // left out.
    EXPECT_EQ(values(*target.chan0()), (std::vector<double>{1.5, 0, 3}));
    EXPECT_EQ(values(*target.chan1()), (std::vector<double>{1, 2, 3}));
    target.multiplyAdd(source, -2);
    // Each source value is multiplied by -2 before it is added: 1.5 - 1 = 0.5, 0 + 2 = 2 and 3 - 4
    // = -1.
    EXPECT_EQ(values(*target.chan0()), (std::vector<double>{0.5, 2, -1}));
    EXPECT_EQ(values(*target.chan1()), (std::vector<double>{-1, -2, -3}));

    target.add(target);
    EXPECT_EQ(values(*target.chan0()), (std::vector<double>{1, 4, -2}));

    // An absent slot of the target is skipped whatever the source holds there.
    target.setChannel(1);
    auto sparse = MultiChannelAudioBuffer::createEmpty(2);
    sparse.setChannel(0, source.chan0());
    target.add(sparse);
    // Only slot 0 takes part: 1 + 0.5, 4 - 1 and -2 + 2.
    EXPECT_EQ(values(*target.chan0()), (std::vector<double>{1.5, 3, 0}));
}

TEST(MultiChannelAudioBufferTest, AddingTooSmallABufferFailsAndChangesNothing) {
    const std::string message = "Trying to add a buffer with fewer or shorter channels.";
    MultiChannelAudioBuffer target(3, 2);
    fill(*target.chan0(), {1, 2, 3});
    MultiChannelAudioBuffer fewer(3, 1);
    MultiChannelAudioBuffer shorter(2, 2);
    auto absent = MultiChannelAudioBuffer::createEmpty(2);
    // Slot 0 is the target's own channel and slot 1 is missing. Were slot 0 added before slot 1 is
    // looked at, the target would end up as 2, 4, 6 instead of 1, 2, 3, so all slots have to be
    // checked before the first write.
    absent.setChannel(0, target.chan0());
    fill(*fewer.chan0(), {5, 5, 5});
    fill(*shorter.chan0(), {5, 5});
    expectError([&] { target.add(fewer); }, message);
    expectError([&] { target.multiplyAdd(fewer, 2); }, message);
    expectError([&] { target.add(shorter); }, message);
    expectError([&] { target.multiplyAdd(absent, 1); }, message);
    EXPECT_EQ(values(*target.chan0()), (std::vector<double>{1, 2, 3}));
}

TEST(MultiChannelAudioBufferTest, SharedChannelIsSeenByEveryBuffer) {
    MultiChannelAudioBuffer pool(4, 1);
    auto producer = MultiChannelAudioBuffer::createEmpty(1);
    auto consumer = MultiChannelAudioBuffer::createEmpty(1);
    // Both buffers get the pool's channel itself, not a copy. The pool is declared first and so
    // outlives the two buffers that borrow from it.
    producer.setChannel(0, pool.chan0());
    consumer.setChannel(0, pool.chan0());
    producer.chan0()->getFirst()->value = 0.25;
    producer.chan0()->getFirst()->value += 0.25;
    EXPECT_EQ(consumer.getSample(0, 0)->value, 0.5);
    pool.clear();
    EXPECT_EQ(consumer.getSample(0, 0)->value, 0);
}

TEST(MultiChannelAudioBufferTest, WritingToAnAudioDataEventNeedsTwoSlots) {
    const std::string message = "Buffers written to audio data events should always have 2 channels.";
    for (std::uint32_t count : {0u, 1u, 3u}) {
        MultiChannelAudioBuffer buffer(4, count);
        if (count > 0) {
            // 3 lies outside -1 to 1, so clipping done before the slot count is checked would be
            // visible below.
            fill(*buffer.chan0(), {3, 3, 3, 3});
        }
        AudioDataEvent request;
        expectError([&] { buffer.clipAndWriteToAudioDataEvent(request); }, message);
        EXPECT_TRUE(request.data.empty());
        if (count > 0) {
            EXPECT_EQ(buffer.chan0()->getFirst()->value, 3) << "nothing clipped either";
        }
    }
}

TEST(MultiChannelAudioBufferTest, WritingToAnAudioDataEventClipsAndInterleaves) {
    // Only the first three cells of each channel are filled; the rest stay 0, and the last frame
    // is checked for that.
    MultiChannelAudioBuffer stereo(8192, 2);
    fill(*stereo.chan0(), {0.5, 2, -3});
    fill(*stereo.chan1(), {-0.25, 0.125, 1});
    AudioDataEvent request;
    request.appendFrame(0.75f, -0.75f); // what a request already holds stays in front
    stereo.clipAndWriteToAudioDataEvent(request);
    // A frame takes 8 bytes, one 4-byte float for each of the two channels. The 8192 cells follow
    // the one frame already there, which makes 8193.
    ASSERT_EQ(request.data.size(), 8u * 8193);
    ASSERT_EQ(request.getNumFrames(), 8193u);
    EXPECT_EQ(request.getValue(0, 0), 0.75f);
    EXPECT_EQ(request.getValue(0, 1), -0.75f);
    // Because of that earlier frame, cell i of the buffer lands in frame i + 1.
    EXPECT_EQ(request.getValue(1, 0), 0.5f);
    EXPECT_EQ(request.getValue(1, 1), -0.25f);
    EXPECT_EQ(request.getValue(2, 0), 1.0f);
    EXPECT_EQ(request.getValue(2, 1), 0.125f);
    EXPECT_EQ(request.getValue(3, 0), -1.0f);
    EXPECT_EQ(request.getValue(3, 1), 1.0f);
    EXPECT_EQ(request.getValue(8192, 1), 0.0f);
    EXPECT_EQ(stereo.getSample(0, 1)->value, 1) << "the buffer itself is clipped";
    // 0.5 as a little-endian float: 00 00 00 3F.
    EXPECT_EQ(request.data[8], std::byte{0x00});
    // Bytes 0 to 7 hold the earlier frame, so the first float of the buffer takes bytes 8 to 11
    // and its highest byte comes last.
    EXPECT_EQ(request.data[11], std::byte{0x3F});
}

TEST(MultiChannelAudioBufferTest, WritingChannelsOfUnequalLengthWritesTheCommonFrames) {
    MultiChannelAudioBuffer stereo;
    // With lengths 5 and 3 only three frames have a value for both channels.
    stereo.initVariable({5, 3});
    AudioDataEvent request;
    stereo.clipAndWriteToAudioDataEvent(request);
    EXPECT_EQ(request.getNumFrames(), 3u);

    // The buffer keeps its two slots, so the count check passes; an empty slot just leaves no
    // common frames.
    stereo.setChannel(1);
    AudioDataEvent none;
    stereo.clipAndWriteToAudioDataEvent(none);
    EXPECT_EQ(none.getNumFrames(), 0u);
}
