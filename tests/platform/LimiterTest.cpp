// The limiter of the live mix: what stays under -3 dBFS passes bit for bit, louder sums bend smoothly
// under full scale instead of clipping.
#include "platform/audio/Limiter.h"
#include "platform/audio/AudioMixer.h"
#include "platform/mp3/Mp3Decoder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

using platform::AudioMixer;
using platform::Limiter;
using platform::PcmBuffer;

namespace {

const std::filesystem::path NOTES_DIR =
    std::filesystem::path(__FILE__).parent_path() / "../../app/assets/mp3";

PcmBuffer note(const char* file) {
    QFile in(QString::fromStdString((NOTES_DIR / file).string()));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file;
    PcmBuffer buffer;
    buffer.interleaved = platform::Mp3Decoder::decodeAll(in.readAll());
    return buffer;
}

float peakOf(const std::vector<float>& samples) {
    float peak = 0;
    for (float v : samples)
        peak = std::max(peak, std::abs(v));
    return peak;
}

struct Tap {
    const PcmBuffer* sound;
    std::size_t frame;
    float volume;
};

// Mixes the taps through the live mixer in 64-frame blocks (taps land on block starts), and the same sum
// without any limiting, in double.
std::pair<std::vector<float>, std::vector<double>> perform(const std::vector<Tap>& taps, std::size_t frames) {
    AudioMixer mixer;
    std::vector<float> out(frames * 2);
    std::vector<double> plain(frames * 2, 0.0);
    std::size_t next = 0;
    std::uint64_t id = 0;
    for (std::size_t at = 0; at < frames; at += 64) {
        for (; next < taps.size() && taps[next].frame < at + 64; ++next) {
            mixer.play(++id, taps[next].sound, taps[next].volume);
            const auto& source = taps[next].sound->interleaved;
            for (std::size_t i = 0; i < source.size() && at * 2 + i < plain.size(); ++i)
                plain[at * 2 + i] += double(source[i]) * taps[next].volume;
        }
        mixer.mix(out.data() + at * 2, std::min<std::size_t>(64, frames - at));
        while (mixer.nextReleased()) {
        }
    }
    return {out, plain};
}

} // namespace

// Sixty taps 10 ms apart on the loudest tile: a plain sum clips hundreds of samples; the limited mix keeps
// every sample under full scale, follows the sum's shape, and makes no step the sum does not make.
TEST(Limiter, FastTappingOnOneTileNeverReachesFullScale) {
    const PcmBuffer loud = note("G#1 MF STAC.mp3");
    std::vector<Tap> taps;
    for (std::size_t i = 0; i < 60; ++i)
        taps.push_back({&loud, i * 441 / 64 * 64, 1.0f});
    const auto [out, plain] = perform(taps, 60 * 441 + loud.frames());

    std::size_t clippedPlain = 0, atFullScale = 0;
    double biggestStepPlain = 0, biggestStep = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        clippedPlain += std::abs(plain[i]) >= 1.0 ? 1 : 0;
        atFullScale += std::lrint(std::abs(out[i]) * 32767.0f) >= 32767 ? 1 : 0;
        if (i >= 2) {
            biggestStepPlain =
                std::max(biggestStepPlain, std::abs(std::clamp(plain[i], -1.0, 1.0) - plain[i - 2]));
            biggestStep = std::max(biggestStep, double(std::abs(out[i] - out[i - 2])));
        }
    }
    std::printf("plain sum: peak %.2f, %zu samples past full scale; limited: peak %.4f\n",
                std::abs(*std::max_element(plain.begin(), plain.end(),
                                           [](double a, double b) { return std::abs(a) < std::abs(b); })),
                clippedPlain, double(peakOf(out)));
    ASSERT_GT(clippedPlain, 100u) << "the case does not overload the mix";
    EXPECT_EQ(atFullScale, 0u);
    EXPECT_LT(peakOf(out), 1.0f);
    EXPECT_LE(biggestStep, biggestStepPlain * 1.01);
}

// A normal performance (a note every 150 ms over the whole range, at the three volumes) stays under
// -3 dBFS and comes out exactly as the plain sum.
TEST(Limiter, ANormalPerformancePassesUnchanged) {
    std::vector<PcmBuffer> notes;
    for (const char* file :
         {"G#1 MF STAC.mp3", "D3 MF STAC.mp3", "A3 MF STAC.mp3", "C4 MF STAC.mp3", "E4 MF STAC.mp3",
          "C5 MF STAC.mp3", "G5 MF STAC.mp3", "C6 MF STAC.mp3", "A7 MF STAC.mp3"})
        notes.push_back(note(file));
    const float volumes[] = {1.0f, 0.5f, 0.2f, 0.5f};
    std::vector<Tap> taps;
    for (std::size_t i = 0; i < 40; ++i)
        taps.push_back({&notes[(i * 5) % notes.size()], i * 6615 / 64 * 64, volumes[i % 4]});
    const auto [out, plain] = perform(taps, 40 * 6615 + 44100);
    double plainPeak = 0, worst = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        plainPeak = std::max(plainPeak, std::abs(plain[i]));
        worst = std::max(worst, std::abs(double(out[i]) - plain[i]));
    }
    std::printf("normal performance: peak %.3f (%.1f dBFS), largest difference from the plain sum %.2g\n",
                plainPeak, 20 * std::log10(plainPeak), worst);
    ASSERT_LT(plainPeak, Limiter::THRESHOLD);
    EXPECT_LT(worst, 1e-6); // float rounding of the sum only
}

TEST(Limiter, PassesQuietSoundBitForBitAndRecoversAfterALoudOne) {
    std::vector<float> quiet(2 * 4410), loud(2 * 4410);
    for (std::size_t i = 0; i < 4410; ++i) {
        const float s = std::sin(2.0f * 3.14159265f * 440.0f * float(i) / 44100.0f);
        quiet[2 * i] = 0.70f * s;
        quiet[2 * i + 1] = -0.70f * s;
        loud[2 * i] = loud[2 * i + 1] = 2.0f * s;
    }
    Limiter limiter;
    std::vector<float> block = quiet;
    limiter.process(block.data(), 4410);
    EXPECT_EQ(block, quiet);

    block = loud;
    limiter.process(block.data(), 4410);
    EXPECT_LT(peakOf(block), 1.0f);
    EXPECT_GT(peakOf(block), Limiter::THRESHOLD);
    // The release takes the gain back up: a second later, quiet sound passes untouched again.
    std::vector<float> silence(2 * 44100, 0.0f);
    limiter.process(silence.data(), 44100);
    block = quiet;
    limiter.process(block.data(), 4410);
    EXPECT_EQ(block, quiet);
}
