#pragma once

#include "engine/util/SampleRate.h"

// Small signal tools shared by the note maker (tack-shape) and the note checker (tack-measure). Audio is
// interleaved stereo float frames at 44100 Hz throughout.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace samples {

constexpr double RATE = engine::SAMPLE_RATE;

/// Stereo frames, left and right interleaved.
struct Stereo {
    std::vector<float> samples;
    std::size_t frames() const { return samples.size() / 2; }
};

/// A note name as the recordings spell it ("G#1", "C4", "B7") as a MIDI key (C4 = 60); nullopt if it is not
/// one.
std::optional<int> midiKey(const std::string& noteName);
/// The equal-tempered frequency of a MIDI key, A4 = 440 Hz.
double keyHz(int key);

/// Reads a RIFF/WAVE file of integer PCM (8 to 32 bits) or 32-bit float, mono or stereo, at 44100 Hz, as
/// stereo (engine::WaveReader). Throws std::runtime_error.
Stereo readWav(const std::string& path);
/// Writes 16-bit stereo PCM at 44100 Hz, rounding each sample to the nearest step. Throws std::runtime_error.
void writeWav16(const std::string& path, const Stereo& audio);

/// The largest absolute sample, over both channels.
double peak(const Stereo& audio);
/// Root mean square over both channels of frames [first, first + count), clipped to the audio's length.
double rms(const Stereo& audio, std::size_t first, std::size_t count);
/// First frame where either channel's magnitude reaches `threshold`, or nullopt.
std::optional<std::size_t> firstFrameAbove(const Stereo& audio, double threshold);
/// Last frame where either channel's magnitude reaches `threshold`, or nullopt.
std::optional<std::size_t> lastFrameAbove(const Stereo& audio, double threshold);

/// The fundamental near `nominalHz`: the strongest peak of the magnitude spectrum of the first `maxFrames`
/// frames (mid channel, Hann window, zero-padded) within half a semitone of the nominal pitch, refined by a
/// parabola through the log magnitudes around it. In Hz.
double fundamentalHz(const Stereo& audio, double nominalHz, std::size_t maxFrames = 22050);
/// Cents from `referenceHz` to `hz`.
double cents(double hz, double referenceHz);

/// Power-weighted mean frequency of the mid channel over frames [first, first + count), in Hz.
double spectralCentroid(const Stereo& audio, std::size_t first, std::size_t count);

double toDb(double amplitude);
double fromDb(double db);

} // namespace samples
