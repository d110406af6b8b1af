#pragma once

#include "engine/util/SampleRate.h"
#include "engine/util/WaveFile.h"

#include <QByteArray>
#include <QtEndian>

#include <cmath>
#include <cstdint>

namespace testsupport {

/// A 16-bit stereo 44100 Hz RIFF/WAVE file of `frames` frames: a 440 Hz sine on the left, 660 Hz on the
/// right.
inline QByteArray sineWave(std::uint32_t frames, double amplitude = 0.5) {
    const auto header = engine::WaveFile::header(1, 2, 16, engine::SAMPLE_RATE, frames * 4);
    QByteArray wav(reinterpret_cast<const char*>(header.data()), static_cast<qsizetype>(header.size()));
    auto u16 = [&](std::uint16_t v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double t = i / double(engine::SAMPLE_RATE);
        u16(static_cast<std::uint16_t>(
            static_cast<std::int16_t>(std::lround(amplitude * 32767 * std::sin(2 * M_PI * 440 * t)))));
        u16(static_cast<std::uint16_t>(
            static_cast<std::int16_t>(std::lround(amplitude * 32767 * std::sin(2 * M_PI * 660 * t)))));
    }
    return wav;
}

} // namespace testsupport
