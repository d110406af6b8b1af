#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cmath>
#include <cstdint>

namespace testsupport {

/// A 16-bit stereo 44100 Hz RIFF/WAVE file of `frames` frames: a 440 Hz sine on the left, 660 Hz on the
/// right.
inline QByteArray sineWave(std::uint32_t frames, double amplitude = 0.5) {
    QByteArray wav;
    auto u32 = [&](std::uint32_t v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto u16 = [&](std::uint16_t v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    const std::uint32_t dataBytes = frames * 4;
    wav.append("RIFF", 4);
    u32(36 + dataBytes);
    wav.append("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    wav.append("data", 4);
    u32(dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double t = i / 44100.0;
        u16(static_cast<std::uint16_t>(
            static_cast<std::int16_t>(std::lround(amplitude * 32767 * std::sin(2 * M_PI * 440 * t)))));
        u16(static_cast<std::uint16_t>(
            static_cast<std::int16_t>(std::lround(amplitude * 32767 * std::sin(2 * M_PI * 660 * t)))));
    }
    return wav;
}

} // namespace testsupport
