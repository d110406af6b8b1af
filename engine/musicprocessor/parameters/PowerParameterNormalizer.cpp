/*
 * Converts between values and 0..1 positions along a power curve: positions are raised to the
 * exponent, and values take the matching root. Integers go through the real conversions.
 */
#include "engine/musicprocessor/parameters/PowerParameterNormalizer.h"

#include "engine/musicprocessor/MusicProcessorError.h"

#include <cmath>

namespace engine {

PowerParameterNormalizer::PowerParameterNormalizer(double exponent) {
    setExponent(exponent);
}

void PowerParameterNormalizer::setExponent(double exponent) {
    if (exponent < 0.0) {
        throw MusicProcessorError("Trying to create a PowerParameterNormalizer with negative exponent.");
    }
    _exponent = exponent;
}

double PowerParameterNormalizer::convertIntegerTo01(int32_t value) const {
    return convertRealTo01(double(value));
}

double PowerParameterNormalizer::convertRealTo01(double value) const {
    const Range r = range();
    if (r.minimum == r.maximum) {
        return r.minimum;
    }
    const double w = clampValue(value, r);
    // Returning early keeps log(0) out of the formula below.
    if (w == r.minimum) {
        return 0.0;
    }
    // The top of the range is 1 for every exponent; for exponent 0 the root below would be 0/0.
    if (w == r.maximum) {
        return 1.0;
    }
    // The root is taken through logarithms: for range 0 to 10, exponent 2 and value 2.5, the ratio
    // 0.25 gives position 0.5.
    return std::exp(std::log((w - r.minimum) / (r.maximum - r.minimum)) / _exponent);
}

int32_t PowerParameterNormalizer::convert01ToInteger(double position) const {
    return nearestInteger(convert01ToReal(position));
}

double PowerParameterNormalizer::convert01ToReal(double position) const {
    const Range r = range();
    // With exponent 0 the power is 1 even at position 0, so each position gives the maximum.
    return r.minimum + std::pow(clampPosition(position), _exponent) * (r.maximum - r.minimum);
}

} // namespace engine
