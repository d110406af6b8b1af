/*
 * Measures notes held as interleaved stereo floats and moves them to and from wave files. The
 * level functions walk the samples directly, while the pitch and brightness functions pass a
 * windowed mono mix through the local FFT and read the lower half of its spectrum. Nothing is kept
 * between calls. Ranges are counted in frames, so frame f sits at samples 2f and 2f + 1.
 */
#include "tools/samples/SampleDsp.h"

#include "engine/util/SampleRate.h"
#include "engine/util/WaveFile.h"
#include "engine/util/WaveReader.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>

namespace samples {

namespace {

using Complex = std::complex<double>;

// In-place radix-2 forward transform without scaling. The length must be a power of two, which
// both callers ensure through nextPowerOfTwo.
void fft(std::vector<Complex>& data) {
    const std::size_t n = data.size();
    // Puts the data in bit-reversed order, with j counting in reversed bits: for n = 8 it runs 4,
    // 2, 6, 1, 5, 3, 7. The test i < j swaps each pair once; a second swap would undo the first.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
    // Joins neighbouring transforms of half the length into one of length len, doubling until a
    // single one spans the data. w is the twiddle factor, turned by one step for each k.
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
        const Complex step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            Complex w(1.0, 0.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const Complex u = data[i + k];
                const Complex v = data[i + k + len / 2] * w;
                data[i + k] = u + v;
                data[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// A power of two is returned unchanged and 0 gives 1; 22050 gives 32768.
std::size_t nextPowerOfTwo(std::size_t n) {
    std::size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

/// Hann-windowed mid channel of frames [first, first + count), zero-padded to `size`.
std::vector<Complex> windowedMid(const Stereo& audio, std::size_t first, std::size_t count,
                                 std::size_t size) {
    // The vector starts as zeros, so everything past count is the padding. size must be at least
    // count, and the caller must keep first + count within the audio.
    std::vector<Complex> data(size);
    for (std::size_t i = 0; i < count; ++i) {
        // The half-sample shift makes the window symmetric: a count of 4 gives weights of about
        // 0.15, 0.85, 0.85, 0.15.
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(i) + 0.5) /
                                              static_cast<double>(count));
        const std::size_t f = first + i;
        data[i] = w * 0.5 * (audio.samples[2 * f] + audio.samples[2 * f + 1]);
    }
    return data;
}

// Low byte first, as RIFF files store their numbers.
void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

} // namespace

std::optional<int> midiKey(const std::string& noteName) {
    // Each letter's position is its semitone above C, with blanks standing for the sharps: C is 0,
    // E is 4, F is 5, B is 11.
    static const char* letters = "C D EF G A B";
    if (noteName.size() < 2 || noteName.size() > 3)
        return std::nullopt;
    const char* at = std::strchr(letters, noteName[0]);
    // A blank would be found in the table too, so it is refused separately.
    if (at == nullptr || noteName[0] == ' ')
        return std::nullopt;
    int pitchClass = static_cast<int>(at - letters);
    std::size_t pos = 1;
    if (noteName[pos] == '#') {
        ++pitchClass;
        ++pos;
    }
    // The octave must be one digit at the very end. The length is compared first, so "C#" is
    // refused before the index could run past its last character.
    if (pos + 1 != noteName.size() || noteName[pos] < '0' || noteName[pos] > '9')
        return std::nullopt;
    // For "G#1" the pitch class is 7 + 1 = 8, and 12 * (1 + 1) + 8 = 32.
    return 12 * (noteName[pos] - '0' + 1) + pitchClass;
}

double keyHz(int key) {
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

Stereo readWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    using engine::WaveReader;
    try {
        const auto layout = WaveReader::layout(bytes.data(), bytes.size(), WaveReader::Reading::ToTheEnd);
        return Stereo{WaveReader::decodeStereo(bytes.data(), layout)};
    } catch (const engine::WaveFormatError& error) {
        throw std::runtime_error(path + ": " + error.what());
    }
}

void writeWav16(const std::string& path, const Stereo& audio) {
    const auto dataBytes = static_cast<std::uint32_t>(audio.samples.size() * 2);
    const auto header = engine::WaveFile::header(1, 2, 16, engine::SAMPLE_RATE, dataBytes);
    std::string out(header.begin(), header.end());
    for (float s : audio.samples) {
        // Clamping comes before the narrowing cast, which would otherwise wrap. Full scale 1.0
        // scales to 32768 and is held at 32767, while -1.0 fits as -32768.
        const long v = std::lround(std::clamp(static_cast<double>(s) * 32768.0, -32768.0, 32767.0));
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

double peak(const Stereo& audio) {
    double p = 0;
    for (float s : audio.samples)
        p = std::max(p, static_cast<double>(std::fabs(s)));
    return p;
}

double rms(const Stereo& audio, std::size_t first, std::size_t count) {
    const std::size_t end = std::min(audio.frames(), first + count);
    // An empty range, or one that starts past the end, counts as silence and avoids a division by
    // zero below.
    if (end <= first)
        return 0;
    double sum = 0;
    for (std::size_t i = 2 * first; i < 2 * end; ++i)
        sum += static_cast<double>(audio.samples[i]) * audio.samples[i];
    return std::sqrt(sum / static_cast<double>(2 * (end - first)));
}

std::optional<std::size_t> firstFrameAbove(const Stereo& audio, double threshold) {
    for (std::size_t f = 0; f < audio.frames(); ++f)
        if (std::fabs(audio.samples[2 * f]) >= threshold || std::fabs(audio.samples[2 * f + 1]) >= threshold)
            return f;
    return std::nullopt;
}

std::optional<std::size_t> lastFrameAbove(const Stereo& audio, double threshold) {
    // The test comes before the decrement takes effect, so the unsigned counter visits frame 0 and
    // then stops; empty audio skips the loop.
    for (std::size_t f = audio.frames(); f-- > 0;)
        if (std::fabs(audio.samples[2 * f]) >= threshold || std::fabs(audio.samples[2 * f + 1]) >= threshold)
            return f;
    return std::nullopt;
}

double fundamentalHz(const Stereo& audio, double nominalHz, std::size_t maxFrames) {
    const std::size_t count = std::min(audio.frames(), maxFrames);
    if (count < 64)
        return 0;
    // Padding to at least 2^18 points puts bins 0.17 Hz apart, fine enough for the parabola even in the bass.
    const std::size_t size = std::max<std::size_t>(nextPowerOfTwo(count) * 4, 1 << 18);
    std::vector<Complex> spectrum = windowedMid(audio, 0, count, size);
    fft(spectrum);
    const double binHz = RATE / static_cast<double>(size);
    const double halfSemitone = std::pow(2.0, 1.0 / 24.0);
    // The search covers half a semitone either way, rounded outwards. For 440 Hz and 2^18 points
    // that is bins 2541 to 2693.
    const auto lo = static_cast<std::size_t>(std::floor(nominalHz / halfSemitone / binHz));
    const auto hi = static_cast<std::size_t>(std::ceil(nominalHz * halfSemitone / binHz));
    std::size_t best = lo;
    for (std::size_t k = lo; k <= hi && k + 1 < size / 2; ++k)
        if (std::abs(spectrum[k]) > std::abs(spectrum[best]))
            best = k;
    // Bin 0 has no left neighbour for the parabola.
    if (best == 0)
        return best * binHz;
    // The tiny addend keeps the logarithm finite when a bin is exactly zero.
    const double a = std::log(std::abs(spectrum[best - 1]) + 1e-30);
    const double b = std::log(std::abs(spectrum[best]) + 1e-30);
    const double c = std::log(std::abs(spectrum[best + 1]) + 1e-30);
    const double denominator = a - 2 * b + c;
    // The vertex of the parabola through the three points, in bins from best. With a = 1, b = 3, c
    // = 2 the denominator is -3 and the offset about +0.17, towards the louder neighbour. Without
    // a downward curve there is no peak to refine, so the bin itself is used.
    const double offset = denominator < 0 ? 0.5 * (a - c) / denominator : 0.0;
    return (static_cast<double>(best) + offset) * binHz;
}

double cents(double hz, double referenceHz) {
    // An octave up, 880 against 440, gives 1200. A frequency of 0, which fundamentalHz returns for
    // fewer than 64 frames, gives minus infinity.
    return 1200.0 * std::log2(hz / referenceHz);
}

double spectralCentroid(const Stereo& audio, std::size_t first, std::size_t count) {
    // The comparison guards the unsigned subtraction, which would wrap to a huge count if first
    // lay past the end.
    count = std::min(count, audio.frames() > first ? audio.frames() - first : 0);
    if (count < 64)
        return 0;
    const std::size_t size = nextPowerOfTwo(count);
    std::vector<Complex> spectrum = windowedMid(audio, first, count, size);
    fft(spectrum);
    double weighted = 0;
    double total = 0;
    // Bin 0 is skipped because a constant offset is not tone, and the upper half only mirrors the
    // lower for real input.
    for (std::size_t k = 1; k < size / 2; ++k) {
        const double power = std::norm(spectrum[k]);
        weighted += power * static_cast<double>(k) * RATE / static_cast<double>(size);
        total += power;
    }
    return total > 0 ? weighted / total : 0;
}

double toDb(double amplitude) {
    // The floor keeps silence finite, at -240 dB.
    return 20.0 * std::log10(std::max(amplitude, 1e-12));
}
// Inverse of toDb above its floor: -40 dB gives 0.01.
double fromDb(double db) {
    return std::pow(10.0, db / 20.0);
}

} // namespace samples
