#pragma once

namespace engine {

/// One audio sample of one channel and the link to the channel's following cell.
struct Sample {
    Sample(double sampleValue = 0, Sample* nextCell = nullptr) : value(sampleValue), next(nextCell) {}

    double value;
    Sample* next;
};

} // namespace engine
