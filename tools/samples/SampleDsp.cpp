#include "tools/samples/SampleDsp.h"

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

void fft(std::vector<Complex>& data) {
    const std::size_t n = data.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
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

std::size_t nextPowerOfTwo(std::size_t n) {
    std::size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

/// Hann-windowed mid channel of frames [first, first + count), zero-padded to `size`.
std::vector<Complex> windowedMid(const Stereo& audio, std::size_t first, std::size_t count,
                                 std::size_t size) {
    std::vector<Complex> data(size);
    for (std::size_t i = 0; i < count; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(i) + 0.5) /
                                              static_cast<double>(count));
        const std::size_t f = first + i;
        data[i] = w * 0.5 * (audio.samples[2 * f] + audio.samples[2 * f + 1]);
    }
    return data;
}

std::uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

} // namespace

std::optional<int> midiKey(const std::string& noteName) {
    static const char* letters = "C D EF G A B";
    if (noteName.size() < 2 || noteName.size() > 3)
        return std::nullopt;
    const char* at = std::strchr(letters, noteName[0]);
    if (at == nullptr || noteName[0] == ' ')
        return std::nullopt;
    int pitchClass = static_cast<int>(at - letters);
    std::size_t pos = 1;
    if (noteName[pos] == '#') {
        ++pitchClass;
        ++pos;
    }
    if (pos + 1 != noteName.size() || noteName[pos] < '0' || noteName[pos] > '9')
        return std::nullopt;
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
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        throw std::runtime_error(path + " is not a RIFF/WAVE file");
    int format = 0;
    int channels = 0;
    int bits = 0;
    std::uint32_t rate = 0;
    const unsigned char* data = nullptr;
    std::size_t dataSize = 0;
    for (std::size_t pos = 12; pos + 8 <= bytes.size();) {
        const std::size_t size = le32(&bytes[pos + 4]);
        const unsigned char* body = &bytes[pos + 8];
        const std::size_t available = std::min(size, bytes.size() - pos - 8);
        if (std::memcmp(&bytes[pos], "fmt ", 4) == 0 && available >= 16) {
            format = le16(body);
            channels = le16(body + 2);
            rate = le32(body + 4);
            bits = le16(body + 14);
            if (format == 0xFFFE && available >= 26)
                format = le16(body + 24);
        } else if (std::memcmp(&bytes[pos], "data", 4) == 0) {
            data = body;
            dataSize = available;
        }
        pos += 8 + size + (size & 1);
    }
    if (data == nullptr || (channels != 1 && channels != 2) || rate != 44100 ||
        !((format == 1 && bits == 16) || (format == 3 && bits == 32)))
        throw std::runtime_error(path + ": only 44100 Hz mono or stereo 16-bit or float WAV is read");
    const std::size_t bytesPerSample = static_cast<std::size_t>(bits / 8);
    const std::size_t frames = dataSize / (bytesPerSample * static_cast<std::size_t>(channels));
    Stereo audio;
    audio.samples.resize(frames * 2);
    for (std::size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < 2; ++c) {
            const int source = channels == 1 ? 0 : c;
            const unsigned char* p =
                data +
                (f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(source)) * bytesPerSample;
            float value = 0;
            if (format == 1) {
                value = static_cast<float>(static_cast<std::int16_t>(le16(p)) / 32768.0);
            } else {
                const std::uint32_t raw = le32(p);
                std::memcpy(&value, &raw, sizeof value);
            }
            audio.samples[2 * f + static_cast<std::size_t>(c)] = value;
        }
    }
    return audio;
}

void writeWav16(const std::string& path, const Stereo& audio) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(audio.samples.size() * 2);
    std::string out = "RIFF";
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, 2);
    put32(out, 44100);
    put32(out, 44100 * 4);
    put16(out, 4);
    put16(out, 16);
    out += "data";
    put32(out, dataBytes);
    for (float s : audio.samples) {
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
    const auto lo = static_cast<std::size_t>(std::floor(nominalHz / halfSemitone / binHz));
    const auto hi = static_cast<std::size_t>(std::ceil(nominalHz * halfSemitone / binHz));
    std::size_t best = lo;
    for (std::size_t k = lo; k <= hi && k + 1 < size / 2; ++k)
        if (std::abs(spectrum[k]) > std::abs(spectrum[best]))
            best = k;
    if (best == 0)
        return best * binHz;
    const double a = std::log(std::abs(spectrum[best - 1]) + 1e-30);
    const double b = std::log(std::abs(spectrum[best]) + 1e-30);
    const double c = std::log(std::abs(spectrum[best + 1]) + 1e-30);
    const double denominator = a - 2 * b + c;
    const double offset = denominator < 0 ? 0.5 * (a - c) / denominator : 0.0;
    return (static_cast<double>(best) + offset) * binHz;
}

double cents(double hz, double referenceHz) {
    return 1200.0 * std::log2(hz / referenceHz);
}

double spectralCentroid(const Stereo& audio, std::size_t first, std::size_t count) {
    count = std::min(count, audio.frames() > first ? audio.frames() - first : 0);
    if (count < 64)
        return 0;
    const std::size_t size = nextPowerOfTwo(count);
    std::vector<Complex> spectrum = windowedMid(audio, first, count, size);
    fft(spectrum);
    double weighted = 0;
    double total = 0;
    for (std::size_t k = 1; k < size / 2; ++k) {
        const double power = std::norm(spectrum[k]);
        weighted += power * static_cast<double>(k) * RATE / static_cast<double>(size);
        total += power;
    }
    return total > 0 ? weighted / total : 0;
}

double toDb(double amplitude) {
    return 20.0 * std::log10(std::max(amplitude, 1e-12));
}
double fromDb(double db) {
    return std::pow(10.0, db / 20.0);
}

} // namespace samples
