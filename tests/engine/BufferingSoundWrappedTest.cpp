#include "engine/musicprocessor/BufferingSoundWrapped.h"

#include <gtest/gtest.h>

#include <span>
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
    // Once `whole` is filled, the sound offers it as its decoded copy.
    std::span<const float> decodedFrames() override { return whole; }
    int requests = 0;
    std::vector<float> whole;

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

TEST(BufferingSoundWrappedTest, ReadsASoundDecodedWholeInPlace) {
    CountingSound sound(10000);
    sound.whole = {0, -0, 1, -1, 2, -2, 3}; // three whole frames and a stray half frame
    engine::BufferingSoundWrapped wrapped(sound);
    auto data = wrapped.extractData(1, 2);
    EXPECT_EQ(data.data(), sound.whole.data() + 2); // the sound's own copy, not one of the wrapper's
    EXPECT_EQ(data.size(), 4u);
    EXPECT_EQ(wrapped.extractData(0, 5000).size(), 6u); // the half frame is never handed out
    EXPECT_TRUE(wrapped.extractData(3, 4).empty());
    EXPECT_EQ(sound.requests, 0);
    EXPECT_EQ(wrapped.decodedFrames(), 3);
    EXPECT_FALSE(wrapped.hasMoreData());

    // A sound that has begun streaming goes on streaming, whatever it offers later.
    CountingSound streamed(10000);
    engine::BufferingSoundWrapped reader(streamed);
    reader.extractData(0, 10);
    streamed.whole = {5, 5};
    EXPECT_EQ(reader.extractData(4096, 4100)[0], 4096.0f);
    EXPECT_EQ(streamed.requests, 2);
}
