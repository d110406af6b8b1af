#pragma once

#include "engine/musicprocessor/parameters/ParameterNormalizer.h"

#include <string_view>

namespace engine {

/// Spreads the range evenly over 0..1. A range whose ends are equal maps every value to 0.
class LinearParameterNormalizer : public ParameterNormalizer {
public:
    static constexpr std::string_view TYPE = "LinearParameterNormalizer";

    static std::string getTypeStatic() { return std::string(TYPE); }
    std::string getType() const override { return getTypeStatic(); }

    double convertIntegerTo01(int32_t value) const override;
    double convertRealTo01(double value) const override;
    int32_t convert01ToInteger(double position) const override;
    double convert01ToReal(double position) const override;
};

} // namespace engine
