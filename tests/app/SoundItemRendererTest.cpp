// A tile whose note cannot start: the reason shows on the tile, nothing is recorded, and the next press
// after the sound has caught up plays again.
#include "app/components/SoundItemRenderer.h"
#include "app/assets/mp3/SoundLib.h"
#include "app/shell/LiveSound.h"
#include "platform/audio/AudioMixer.h"

#include <gtest/gtest.h>

using namespace app;

TEST(SoundItemRendererPlay, ANoteThatCannotStartShowsWhyAndIsNotRecorded) {
    SoundLib lib;
    LiveSound live(platform::SoundOutput::Backend::Manual);
    SoundVo* entry = lib.soundLibTablet().first();
    live.decode({entry});
    SoundItemRenderer tile(live);
    tile.setData(entry);
    int recorded = 0;
    tile.setCallback([&](const SoundVo&, double) { ++recorded; });

    // The manual output mixes nothing until told, so every playback is still sounding.
    for (std::size_t i = 0; i < platform::AudioMixer::MAX_UNREPORTED; ++i) {
        tile.press(0, 100);
        tile.release();
    }
    ASSERT_EQ(recorded, int(platform::AudioMixer::MAX_UNREPORTED));
    tile.press(0, 100);
    EXPECT_EQ(tile.debugInfo(), "Too many sounds were started at once.");
    EXPECT_EQ(recorded, int(platform::AudioMixer::MAX_UNREPORTED))
        << "a note that did not sound is not recorded";
    tile.release();
    EXPECT_EQ(tile.debugInfo(), "");

    live.output().advance(44100); // every playback ends and is reported
    tile.press(0, 100);
    EXPECT_EQ(tile.debugInfo(), "");
    EXPECT_EQ(recorded, int(platform::AudioMixer::MAX_UNREPORTED) + 1);
}
