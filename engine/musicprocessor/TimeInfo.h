#pragma once

#include "engine/musicprocessor/SortedEventList.h"

#include <cstdint>

namespace engine {

/// The musical time of one block, filled by the graph's time-info provider (the clock) every block and read
/// by its consumers, which all see the provider's very record. Until the provider's first block it holds
/// the clock's defaults: stopped, 100 quarter notes per minute in 4/4, bar 0.
struct TimeInfo {
    static constexpr std::uint32_t TRANSPORT_STOPPED = 0;
    static constexpr std::uint32_t TRANSPORT_PLAYING = 1;

    /// Position changes inside the current block, times in frames from the block's first frame.
    SortedEventList events;
    std::uint32_t transport = TRANSPORT_STOPPED;
    /// Tempo, in reference notes per minute.
    double bpm = 100;
    /// Musical position, in bars, of the block's first frame.
    double barPosition = 0;
    std::uint32_t numerator = 4;
    std::uint32_t denominator = 4;
    /// The note value the tempo counts (1 and 4: quarter notes).
    std::uint32_t numeratorReference = 1;
    std::uint32_t denominatorReference = 4;
    /// Wall-clock milliseconds when the block's record was made.
    double wallClock = 0;
    /// Length of one bar, in seconds.
    double secondsPerBar = 2.4;

    /// Frames in that many beats (a beat is the bar divided by the numerator).
    double beatsToSamples(double beats, double sampleRate) const {
        return beats * sampleRate * secondsPerBar / numerator;
    }

    /// Beats in that many frames. Mind the order of the arguments: the sample rate comes first here.
    double samplesToBeats(double sampleRate, double frames) const {
        return frames * numerator / (sampleRate * secondsPerBar);
    }
};

} // namespace engine
