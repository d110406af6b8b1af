// The real-time mixer on its own: every playback it accepts comes back exactly once, whatever happens to
// it, and it sums what sounds.
#include "platform/audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using platform::AudioMixer;
using platform::PcmBuffer;

namespace {

PcmBuffer constant(std::size_t frames, float value) {
    PcmBuffer buffer;
    buffer.interleaved.assign(frames * PcmBuffer::CHANNELS, value);
    return buffer;
}

std::map<std::uint64_t, AudioMixer::Release> drain(AudioMixer& mixer) {
    std::map<std::uint64_t, AudioMixer::Release> reports;
    while (auto released = mixer.nextReleased())
        EXPECT_TRUE(reports.emplace(released->id, released->reason).second)
            << "reported twice: " << released->id;
    return reports;
}

} // namespace

// Hundreds of taps between two mixes, many more than there are voices: each one is reported, the stolen
// ones as stolen, the rest as ended, and nothing is left sounding.
TEST(AudioMixer, EveryPlaybackIsReportedOnceEvenWhenThousandsArriveBetweenTwoMixes) {
    AudioMixer mixer;
    const PcmBuffer note = constant(300, 0.001f);
    std::vector<float> block(256 * PcmBuffer::CHANNELS);
    std::uint64_t id = 0;
    for (int period = 0; period < 2; ++period) {
        for (std::size_t i = 0; i < AudioMixer::MAX_UNREPORTED / 2; ++i)
            ASSERT_TRUE(mixer.play(++id, &note, 1.0f));
        mixer.mix(block.data(), 256);
    }
    EXPECT_EQ(mixer.activeVoices(), AudioMixer::MAX_VOICES);
    mixer.mix(block.data(), 256);
    EXPECT_EQ(mixer.activeVoices(), 0u);

    const auto reports = drain(mixer);
    ASSERT_EQ(reports.size(), id);
    std::size_t ended = 0;
    for (const auto& [playback, reason] : reports)
        ended += reason == AudioMixer::Release::Ended ? 1 : 0;
    EXPECT_EQ(ended, AudioMixer::MAX_VOICES); // the last ones played to their end, all others made room
    EXPECT_EQ(reports.at(1), AudioMixer::Release::Stolen);
    EXPECT_EQ(reports.at(id), AudioMixer::Release::Ended);
}

TEST(AudioMixer, RefusesPlaysOnlyWhileTooManyReportsAreUntaken) {
    AudioMixer mixer;
    const PcmBuffer empty;
    std::vector<float> block(4 * PcmBuffer::CHANNELS);
    for (std::uint64_t id = 1; id <= AudioMixer::MAX_UNREPORTED; ++id)
        ASSERT_TRUE(mixer.play(id, &empty, 1.0f));
    EXPECT_FALSE(mixer.play(9999, &empty, 1.0f));
    mixer.mix(block.data(), 4);
    EXPECT_FALSE(mixer.play(9999, &empty, 1.0f)) << "reported, but not yet taken";
    ASSERT_TRUE(mixer.nextReleased().has_value());
    EXPECT_TRUE(mixer.play(9999, &empty, 1.0f));
    mixer.mix(block.data(), 4);
    EXPECT_EQ(drain(mixer).size(), AudioMixer::MAX_UNREPORTED);
    EXPECT_FALSE(mixer.nextReleased().has_value());
}

TEST(AudioMixer, SumsAtEachVolumeAndReportsStopsAndEndsInTheBlockTheyHappen) {
    AudioMixer mixer;
    const PcmBuffer a = constant(10, 0.4f);
    const PcmBuffer b = constant(100, 0.2f);
    std::vector<float> block(8 * PcmBuffer::CHANNELS);
    mixer.play(1, &a, 0.5f);
    mixer.play(2, &b, 1.0f);
    mixer.play(3, &b, 2.0f); // clamped to 1
    mixer.mix(block.data(), 8);
    EXPECT_FLOAT_EQ(block[0], 0.2f + 0.2f + 0.2f);
    EXPECT_FLOAT_EQ(block[15], 0.6f);
    EXPECT_TRUE(drain(mixer).empty());

    mixer.stop(2);
    mixer.stop(1); // ends in this very block anyway: reported once, as stopped
    mixer.mix(block.data(), 8);
    EXPECT_FLOAT_EQ(block[0], 0.2f);
    const auto reports = drain(mixer);
    EXPECT_EQ(reports, (std::map<std::uint64_t, AudioMixer::Release>{{1, AudioMixer::Release::Stopped},
                                                                     {2, AudioMixer::Release::Stopped}}));
    EXPECT_EQ(mixer.activeVoices(), 1u);
    mixer.stop(2); // already let go: nothing more comes back
    mixer.mix(block.data(), 8);
    EXPECT_TRUE(drain(mixer).empty());
}
