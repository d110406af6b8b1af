#pragma once

#include "engine/musicprocessor/parameters/ParameterNormalizer.h"

#include <string_view>

namespace engine {

/// Spreads the range over 0..1 by ratio: position t gives minimum * (maximum / minimum)^t, or maximum^t
/// when the minimum is exactly 0 (so position 0 then gives 1). Meant for ranges on one side of 0.
/// Where the formulas have no answer (equal ends, a range across 0, a minimum of 0 with a maximum of 1
/// or less) the results are kept on the scale: a position that comes out not-a-number is 0 and others are
/// clamped into 0..1; a value that comes out not-a-number is the minimum and others are clamped into
/// the range.
class LogarithmicParameterNormalizer : public ParameterNormalizer {
public:
    static constexpr std::string_view TYPE = "LogarithmicParameterNormalizer";

    static std::string getTypeStatic() { return std::string(TYPE); }
    std::string getType() const override { return getTypeStatic(); }

    double convertIntegerTo01(int32_t value) const override;
    double convertRealTo01(double value) const override;
    int32_t convert01ToInteger(double position) const override;
    double convert01ToReal(double position) const override;
};

} // namespace engine
