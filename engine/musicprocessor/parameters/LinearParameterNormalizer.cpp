/*
 * Maps a value to its share of the distance from minimum to maximum, and back; the integer forms
 * go through the real ones, so both follow one formula.
 */
#include "engine/musicprocessor/parameters/LinearParameterNormalizer.h"

namespace engine {

double LinearParameterNormalizer::convertIntegerTo01(int32_t value) const {
    return convertRealTo01(double(value));
}

double LinearParameterNormalizer::convertRealTo01(double value) const {
    const Range r = range();
    // Equal ends would make the division below 0 / 0, which is not-a-number.
    if (r.minimum == r.maximum) {
        return 0.0;
    }
    return (clampValue(value, r) - r.minimum) / (r.maximum - r.minimum);
}

int32_t LinearParameterNormalizer::convert01ToInteger(double position) const {
    return nearestInteger(convert01ToReal(position));
}

double LinearParameterNormalizer::convert01ToReal(double position) const {
    const Range r = range();
    return r.minimum + clampPosition(position) * (r.maximum - r.minimum);
}

} // namespace engine
