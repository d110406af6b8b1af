#include "engine/musicprocessor/BufferingSoundWrapped.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A platform sound of `frames` frames whose left sample is the frame number and right its negative;
// it counts the decode requests it gets.
class CountingSound final : public engine::IPlatformSound {
public:
    explicit CountingSound(std::size_t frames) : _frames(frames) {}
    std::size_t decodeFrames(std::size_t maxFrames, std::vector<float>& out) override {
        ++requests;
        const std::size_t n = std::min(maxFrames, _frames - _next);
        for (std::size_t i = 0; i < n; ++i, ++_next) {
            out.push_back(float(_next));
            out.push_back(-float(_next));
        }
        return n;
    }
    int requests = 0;

private:
    std::size_t _frames;
    std::size_t _next = 0;
};

} // namespace

TEST(BufferingSoundWrappedTest, DecodesOnDemandInPiecesAndKeepsWhatItDecoded) {
    CountingSound sound(10000);
    engine::BufferingSoundWrapped wrapped(sound);
    EXPECT_FALSE(wrapped.isLocked());

    auto data = wrapped.extractData(100, 200);
    EXPECT_EQ(sound.requests, 1);
    EXPECT_EQ(wrapped.decodedFrames(), 4096);
    ASSERT_EQ(data.size(), std::size_t(2 * (4096 - 100)));
    EXPECT_EQ(data[0], 100.0f);
    EXPECT_EQ(data[1], -100.0f);

    // Reaching past what is decoded asks for more, in whole pieces; going back asks for nothing.
    data = wrapped.extractData(4000, 8193);
    EXPECT_EQ(sound.requests, 3);
    EXPECT_EQ(wrapped.decodedFrames(), 10000); // the third piece came back short: the end
    EXPECT_FALSE(wrapped.hasMoreData());
    data = wrapped.extractData(0, 20000);
    EXPECT_EQ(sound.requests, 3);
    EXPECT_EQ(data.size(), 20000u);
    EXPECT_TRUE(wrapped.extractData(10000, 10100).empty());
    EXPECT_TRUE(wrapped.extractData(12000, 12100).empty());
}

TEST(BufferingSoundWrappedTest, LearnsTheEndOfAWholeNumberOfPiecesFromAnEmptyRequest) {
    CountingSound sound(2 * 4096);
    engine::BufferingSoundWrapped wrapped(sound);
    EXPECT_EQ(wrapped.extractData(0, 8192).size(), 2u * 8192);
    EXPECT_EQ(sound.requests, 2);
    EXPECT_TRUE(wrapped.hasMoreData());
    EXPECT_EQ(wrapped.extractData(8000, 8300).size(), 2u * 192);
    EXPECT_EQ(sound.requests, 3);
    EXPECT_FALSE(wrapped.hasMoreData());
    wrapped.extractData(8000, 9000);
    EXPECT_EQ(sound.requests, 3);
}
