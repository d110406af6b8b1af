/*
 * Converts by ratio, with the integer forms passing through the real ones. Results that are
 * not-a-number are caught before any clamp, because the clamps would turn them into the upper end.
 */
#include "engine/musicprocessor/parameters/LogarithmicParameterNormalizer.h"

#include <cmath>

namespace engine {

double LogarithmicParameterNormalizer::convertIntegerTo01(int32_t value) const {
    return convertRealTo01(double(value));
}

double LogarithmicParameterNormalizer::convertRealTo01(double value) const {
    const Range r = range();
    const double w = clampValue(value, r);
    // For a range of 20 to 20000, the value 200 gives log(10) / log(1000), about 0.333.
    const double position = r.minimum != 0.0 ? std::log(w / r.minimum) / std::log(r.maximum / r.minimum)
                                             : std::log(w) / std::log(r.maximum);
    if (std::isnan(position)) {
        return 0.0;
    }
    return clampPosition(position);
}

int32_t LogarithmicParameterNormalizer::convert01ToInteger(double position) const {
    return nearestInteger(convert01ToReal(position));
}

double LogarithmicParameterNormalizer::convert01ToReal(double position) const {
    const Range r = range();
    const double t = clampPosition(position);
    const double value =
        r.minimum != 0.0 ? r.minimum * std::pow(r.maximum / r.minimum, t) : std::pow(r.maximum, t);
    if (std::isnan(value)) {
        return r.minimum;
    }
    // A reversed range skips the clamp: from 100 down to 1, position 0.5 gives 10, which
    // clampValue would turn into 100.
    if (r.minimum <= r.maximum) {
        return clampValue(value, r);
    }
    return value;
}

} // namespace engine
