/*
 * Checks the defaults of TimeInfo and its conversions between beats and samples, in which a beat
 * lasts secondsPerBar / numerator.
 */
#include "engine/musicprocessor/TimeInfo.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(TimeInfoTest, StartsStoppedWithAnEmptyEventList) {
    TimeInfo info;
    EXPECT_EQ(info.transport, TimeInfo::TRANSPORT_STOPPED);
    EXPECT_EQ(TimeInfo::TRANSPORT_PLAYING, 1u);
    EXPECT_TRUE(info.events.empty());
    EXPECT_EQ(info.barPosition, 0);
    // The defaults agree with one another: 4 quarter notes at 100 per minute last 2.4 s.
    EXPECT_DOUBLE_EQ(info.secondsPerBar, 4.0 * 60 / info.bpm);
}

TEST(TimeInfoTest, BeatsAndFramesConvertBothWays) {
    TimeInfo info;
    info.numerator = 4;
    // bpm keeps its default here, so the conversions go by secondsPerBar alone: a beat is 4 / 4 =
    // 1 s, or 44100 samples.
    info.secondsPerBar = 4; // tempo 60 in 4/4
    EXPECT_DOUBLE_EQ(info.beatsToSamples(1, 44100), 44100);
    EXPECT_DOUBLE_EQ(info.beatsToSamples(4, 44100), 176400);
    EXPECT_DOUBLE_EQ(info.samplesToBeats(44100, 176400), 4);
    EXPECT_DOUBLE_EQ(info.samplesToBeats(44100, 8192), 8192.0 / 44100);

    info.numerator = 3;
    // A beat is now 1.5 / 3 = 0.5 s, so 2 beats at 48000 samples a second make 48000.
    info.secondsPerBar = 1.5;
    EXPECT_DOUBLE_EQ(info.beatsToSamples(2, 48000), 48000);
    EXPECT_DOUBLE_EQ(info.samplesToBeats(48000, info.beatsToSamples(2.5, 48000)), 2.5);
}
