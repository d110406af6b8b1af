/*
 * Gives the concrete normalizers their shared parts: the link to a record, the range read from it,
 * the clamps and the rounding. The range is fetched anew on each call, so later changes to the
 * record take effect at once. Only a pointer to the record is kept, so the record must stay alive
 * as long as conversions are made.
 */
#include "engine/musicprocessor/parameters/ParameterNormalizer.h"

#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/parameters/BoolParameterProperties.h"
#include "engine/musicprocessor/parameters/IntegerMatrixParameterProperties.h"
#include "engine/musicprocessor/parameters/IntegerParameterProperties.h"
#include "engine/musicprocessor/parameters/RealParameterProperties.h"

#include <cmath>
#include <limits>

namespace engine {

void ParameterNormalizer::setParameterProperties(ParameterProperties& properties) {
    _properties = &properties;
}

double ParameterNormalizer::convertBoolTo01(bool value) const {
    return value ? 1.0 : 0.0;
}

bool ParameterNormalizer::convert01ToBool(double position) const {
    return position >= 0.5;
}

// Finds the kind of record by trying each class in turn. A null pointer fails every dynamic_cast,
// so an unbound normalizer ends at the same throw as a record without a range.
ParameterNormalizer::Range ParameterNormalizer::range() const {
    if (auto* real = dynamic_cast<const RealParameterProperties*>(_properties)) {
        return {real->getMinimumValue(), real->getMaximumValue()};
    }
    if (auto* integer = dynamic_cast<const IntegerParameterProperties*>(_properties)) {
        return {double(integer->getMinimumValue()), double(integer->getMaximumValue())};
    }
    if (auto* matrix = dynamic_cast<const IntegerMatrixParameterProperties*>(_properties)) {
        return {double(matrix->getMinimumValue()), double(matrix->getMaximumValue())};
    }
    if (dynamic_cast<const BoolParameterProperties*>(_properties)) {
        return {0.0, 1.0};
    }
    throw MusicProcessorError("ParameterNormalizer is not bound to parameter properties with a range");
}

double ParameterNormalizer::clampValue(double value, const Range& range) {
    if (value < range.minimum) {
        return range.minimum;
    }
    // Not-a-number fails this test as well as the one above, so it ends at the maximum instead of
    // being passed on.
    if (value < range.maximum) {
        return value;
    }
    return range.maximum;
}

double ParameterNormalizer::clampPosition(double position) {
    if (position < 0.0) {
        return 0.0;
    }
    if (position < 1.0) {
        return position;
    }
    return 1.0;
}

int32_t ParameterNormalizer::nearestInteger(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // For 2.5 the floor is 2 and the rest 0.5, giving 3; for -2.5 the floor is -3 and the rest
    // 0.5, giving -2.
    double rounded = std::floor(value);
    // value - floor(value) is exact, so a half is recognised as a half and goes up.
    if (value - rounded >= 0.5) {
        rounded += 1.0;
    }
    // Saturating has to come before the cast, since converting a double outside the int32_t range
    // is undefined behaviour. Infinities end here too.
    if (rounded <= double(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    if (rounded >= double(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return int32_t(rounded);
}

} // namespace engine
