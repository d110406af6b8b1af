/*
 * Checks the synthesizer's output sample by sample: when a note starts, how voices add up, and
 * when a voice ends and frees its place. Rig owns the synthesizer, its note list and two output
 * channels; a test queues notes with noteAt, runs block, then reads l and r or counts the active
 * voices. RampSound gives every frame a different value, so one sample shows how far into the
 * sound a voice has come. The last two tests leave SimpleSynth out and drive a Voice over a
 * BufferingSoundWrapped themselves.
 */
#include "engine/musicprocessor/processors/SimpleSynth.h"

#include "engine/musicprocessor/MultiChannelAudioBuffer.h"
#include "engine/musicprocessor/MultiChannelEventBuffer.h"
#include "engine/musicprocessor/MusicEventTypes.h"
#include "engine/musicprocessor/SortedEventList.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace engine;

namespace {

// A platform sound whose left sample at frame i is (i + 1) / 2^20 and whose right is its negative, so
// every mixed value tells which frame it came from.
class RampSound final : public IPlatformSound {
public:
    explicit RampSound(std::size_t frames) : _frames(frames) {}
    // Appends left and right in turn, so n frames add 2 * n floats, but returns frames. _next
    // cannot pass _frames, so the subtraction does not wrap, and at the end of the sound the
    // result is 0 with nothing appended.
    std::size_t decodeFrames(std::size_t maxFrames, std::vector<float>& out) override {
        const std::size_t n = std::min(maxFrames, _frames - _next);
        for (std::size_t i = 0; i < n; ++i, ++_next) {
            out.push_back(valueAt(_next));
            out.push_back(-valueAt(_next));
        }
        return n;
    }
    // Frame numbers here stay at or below 100000, and i + 1 over a power of two is then exact in a
    // float, which lets the tests compare with EXPECT_EQ.
    static float valueAt(std::size_t frame) { return float(double(frame + 1) / (1 << 20)); }

private:
    std::size_t _frames;
    // Moves forward and is never reset, so a frame is decoded once; a voice that starts later at
    // frame 0 depends on the decoded frames having been kept.
    std::size_t _next = 0;
};

constexpr std::uint32_t BLOCK = 8192;

// Drives a synthesizer directly, one block at a time, the way the graph does.
struct Rig {
    explicit Rig(SoundList sounds, std::uint32_t voices = SimpleSynth::DEFAULT_VOICES)
        : synth(sounds, voices) {
        synth.setAudioBlockSize(BLOCK);
        synth.initialize();
        // inputs refers to notes itself, so events pushed later are seen without setting the
        // channel again; outputs shares the channels of left and right, which is where l and r
        // read.
        inputs.setChannel(0, &notes);
        outputs.setChannel(0, left.channels[0]);
        outputs.setChannel(1, right.channels[0]);
    }
    void noteAt(double frame, std::uint32_t index, double velocity) {
        // pushTail refuses a time earlier than the last one, so a test has to queue the notes of a
        // block in time order.
        notes.pushTail(MusicEventTypes::makeNoteOn(frame, index, velocity, 0));
    }
    void block() {
        // Voices add to what the channels hold, so the previous block must be cleared first; notes
        // is emptied afterwards, or the next block would start the same notes again.
        left.clear();
        right.clear();
        synth.process(none, outputs, inputs, noEvents);
        notes.clear();
    }
    double l(std::uint32_t frame) const { return (*left.channels[0])[frame].value; }
    double r(std::uint32_t frame) const { return (*right.channels[0])[frame].value; }

    SimpleSynth synth;
    SortedEventList notes;
    MultiChannelAudioBuffer left{BLOCK, 1}, right{BLOCK, 1}, none;
    MultiChannelAudioBuffer outputs = MultiChannelAudioBuffer::createEmpty(10);
    MultiChannelEventBuffer inputs = MultiChannelEventBuffer::createEmpty(1), noEvents;
};

} // namespace

TEST(SimpleSynthTest, IdentityAndPins) {
    SimpleSynth synth({});
    EXPECT_EQ(synth.getID(), "SimpleSynth 1.0a");
    EXPECT_EQ(synth.getVendor(), "Vexilo");
    EXPECT_EQ(synth.getNumberOfAudioOutputs(), 10u);
    EXPECT_EQ(synth.getNumberOfEventInputs(), 1u);
    EXPECT_EQ(synth.getNumberOfAudioInputs() + synth.getNumberOfEventOutputs(), 0u);
}

TEST(SimpleSynthTest, ANoteStartsOnItsFrameAndPlaysAcrossBlocksToTheEndOfItsSound) {
    RampSound sound(50000);
    Rig rig({{4, &sound}});
    rig.noteAt(100, 4, 0.5);
    rig.block();
    EXPECT_EQ(rig.l(99), 0);
    EXPECT_EQ(rig.l(100), double(RampSound::valueAt(0)) * 0.5);
    EXPECT_EQ(rig.r(100), -double(RampSound::valueAt(0)) * 0.5);
    // The block's last frame is 8191 - 100 = 8091 frames into the sound.
    EXPECT_EQ(rig.l(8191), double(RampSound::valueAt(8091)) * 0.5);
    // Block n (from 0) holds frames 8092 + (n - 1) * 8192 on; the sound's 50000 frames end in block 6.
    for (int n = 1; n <= 5; ++n) {
        rig.block();
        EXPECT_EQ(rig.l(0), double(RampSound::valueAt(8092 + (n - 1) * BLOCK)) * 0.5) << "block " << n;
        EXPECT_EQ(rig.synth.getNumberOfActiveVoices(), 1u);
    }
    rig.block();
    // 49999 - (8092 + 40960) = 947, so the sound fills frames 0 to 947 of this block and frame 948
    // is silent.
    const std::uint32_t last = 50000 - 1 - (8092 + 5 * BLOCK);
    EXPECT_EQ(rig.l(last), double(RampSound::valueAt(49999)) * 0.5);
    EXPECT_EQ(rig.l(last + 1), 0);
    EXPECT_EQ(rig.synth.getNumberOfActiveVoices(), 0u);
}

TEST(SimpleSynthTest, NotesAtOneFrameAddUpNewestFirst) {
    RampSound a(20000), b(20000);
    Rig rig({{1, &a}, {2, &b}});
    rig.noteAt(300, 1, 1.0);
    rig.noteAt(300, 2, 0.2);
    rig.block();
    ASSERT_EQ(rig.synth.getNumberOfActiveVoices(), 2u);
    // Note 2 was queued last, and the newest voice sits at the head of the active list.
    EXPECT_EQ(rig.synth.getActiveVoices().getHead()->data->getEvent()->int0, 2);
    EXPECT_EQ(rig.l(300), double(RampSound::valueAt(0)) * 0.2 + double(RampSound::valueAt(0)) * 1.0);
    EXPECT_EQ(rig.l(299), 0);
}

TEST(SimpleSynthTest, ANoteTimedOutsideTheBlockPlaysFromItsFirstFrame) {
    constexpr double INF = std::numeric_limits<double>::infinity();
    // (A time that is not a number never gets this far: the event lists refuse it.)
    for (double time : {-1.0, -INF, BLOCK + 0.5, 1e300, INF}) {
        // Each time needs its own sound, because a RampSound cannot be rewound, and a rig without
        // leftover voices.
        RampSound sound(20000);
        Rig rig({{1, &sound}});
        rig.noteAt(time, 1, 1.0);
        rig.block();
        EXPECT_EQ(rig.l(0), double(RampSound::valueAt(0))) << time;
        EXPECT_EQ(rig.l(BLOCK - 1), double(RampSound::valueAt(BLOCK - 1))) << time;
    }
}

TEST(SimpleSynthTest, DropsNotesItCannotPlayWithoutDisturbingTheOthers) {
    RampSound sound(100000);
    Rig rig({{0, &sound}}, 32);
    for (int i = 0; i < 32; ++i)
        rig.noteAt(0, 0, 1);
    rig.noteAt(10, 0, 1);  // no voice left
    rig.noteAt(20, 7, 1);  // no such sound
    rig.noteAt(30, 0, 0);  // silent
    rig.noteAt(40, 0, -1); // below silent
    rig.block();
    EXPECT_EQ(rig.synth.getNumberOfActiveVoices(), 32u);
    // At frame 10 each of the 32 voices gives 11 / 2^20, together 352 / 2^20; a note started there
    // would have added another 1 / 2^20.
    EXPECT_EQ(rig.l(10), 32 * double(RampSound::valueAt(10)));
    EXPECT_EQ(rig.l(40), 32 * double(RampSound::valueAt(40)));
}

TEST(SimpleSynthTest, WithoutAnEventInputNothingAdvancesOrSounds) {
    RampSound sound(100000);
    Rig rig({{0, &sound}});
    rig.noteAt(0, 0, 1);
    rig.block();
    // With the slot empty, process leaves the voice where it is: one block was played before, so
    // after reconnecting the next sample is frame 8192, not 16384.
    rig.inputs.setChannel(0, nullptr);
    rig.block();
    EXPECT_EQ(rig.l(0), 0);
    EXPECT_EQ(rig.synth.getNumberOfActiveVoices(), 1u);
    rig.inputs.setChannel(0, &rig.notes);
    rig.block();
    EXPECT_EQ(rig.l(0), double(RampSound::valueAt(BLOCK))); // picks up where it stopped
}

TEST(SimpleSynthTest, AVoiceBelowTheAudibleGainPlaysOneSliceAndEnds) {
    RampSound sound(100000);
    Rig rig({{0, &sound}});
    rig.noteAt(0, 0, 1e-11);
    rig.block();
    // The velocity is tiny but above zero, so the note is taken and its first slice, here the
    // whole block, is mixed before the voice is given up.
    EXPECT_EQ(rig.l(5), double(RampSound::valueAt(5)) * 1e-11);
    EXPECT_EQ(rig.synth.getNumberOfActiveVoices(), 0u);
}

TEST(SimpleSynthTest, StopAllVoicesSilencesAtOnceAndFreesEveryVoice) {
    RampSound sound(100000);
    Rig rig({{0, &sound}}, 3);
    for (int i = 0; i < 3; ++i)
        rig.noteAt(0, 0, 1);
    rig.block();
    rig.synth.stopAllVoices();
    rig.block();
    EXPECT_EQ(rig.l(0), 0);
    // Three notes into a pool of three: had one voice not been returned, the last note would be
    // dropped and the count would be 2.
    for (int i = 0; i < 3; ++i)
        rig.noteAt(0, 0, 1);
    rig.block();
    EXPECT_EQ(rig.synth.getNumberOfActiveVoices(), 3u);
    EXPECT_EQ(rig.l(0), 3 * double(RampSound::valueAt(0))); // from the sound's start again
}

TEST(SimpleSynthTest, KillFadesAVoiceOut) {
    Voice voice;
    RampSound platform(100000);
    BufferingSoundWrapped sound(platform);
    MultiChannelAudioBuffer out(64, 2);
    voice.reset(*MusicEventTypes::makeNoteOn(0, 0, 1, 0), 1, 1, &sound, 0, 1);
    voice.kill();
    // process returns false while the voice goes on and true once it has finished. The fade starts
    // at full gain and multiplies it by 0.99 a frame, which leaves about 0.53 after these 64
    // frames.
    EXPECT_FALSE(voice.process(0, 64, out));
    EXPECT_EQ(out.getSample(0, 0)->value, double(RampSound::valueAt(0)));
    EXPECT_DOUBLE_EQ(out.getSample(0, 1)->value, double(RampSound::valueAt(1)) * 0.99);
    EXPECT_NE(voice.getEvent(), nullptr);
    while (!voice.process(0, 64, out)) {
    }
    EXPECT_EQ(voice.getEvent(), nullptr);
}

// A voice mixes exactly: into two channels at an offset, and with both sides sent to one channel, where
// each frame gets its left and its right sample added.
TEST(SimpleSynthTest, AVoiceAddsBothSidesExactlyAlsoIntoOneChannel) {
    RampSound platform(1000);
    BufferingSoundWrapped sound(platform);
    for (const std::uint32_t rightSlot : {1u, 0u}) {
        Voice voice;
        MultiChannelAudioBuffer out(37, 2);
        // Starting from 0.25 instead of zero shows that the voice adds to the channel and leaves
        // the frames outside 5 to 33 as they were.
        for (std::uint32_t i = 0; i < 37; ++i)
            (*out.channels[0])[i].value = (*out.channels[1])[i].value = 0.25;
        voice.reset(*MusicEventTypes::makeNoteOn(0, 0, 0.3, 0), 1, 0.3, &sound, 0, rightSlot);
        EXPECT_FALSE(voice.process(5, 29, out));
        for (std::uint32_t i = 0; i < 37; ++i) {
            const bool sounding = i >= 5 && i < 34;
            const double left = sounding ? double(RampSound::valueAt(i - 5)) * 0.3 : 0;
            const double right = sounding ? double(-RampSound::valueAt(i - 5)) * 0.3 : 0;
            if (rightSlot == 1) {
                EXPECT_EQ(out.getSample(0, i)->value, 0.25 + left) << i;
                EXPECT_EQ(out.getSample(1, i)->value, 0.25 + right) << i;
            } else {
                // The terms are added left first; another order can round differently in floating
                // point, and EXPECT_EQ allows no difference.
                EXPECT_EQ(out.getSample(0, i)->value, 0.25 + left + right) << i;
                EXPECT_EQ(out.getSample(1, i)->value, 0.25) << i;
            }
        }
    }
}
