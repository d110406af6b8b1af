#pragma once

#include "engine/musicprocessor/parameters/ParameterNormalizer.h"

#include <string_view>

namespace engine {

/// Maps position t to minimum + t^exponent * (maximum - minimum). An exponent above 1 gives the lower part
/// of the range more of the 0..1 scale, one below 1 the upper part, and 1 behaves like the linear kind.
class PowerParameterNormalizer : public ParameterNormalizer {
public:
    static constexpr std::string_view TYPE = "PowerParameterNormalizer";

    /// Raises MusicProcessorError for a negative exponent.
    explicit PowerParameterNormalizer(double exponent = 1.0);

    static std::string getTypeStatic() { return std::string(TYPE); }
    std::string getType() const override { return getTypeStatic(); }

    double getExponent() const { return _exponent; }
    /// Stores 0 and positive exponents; a negative one raises MusicProcessorError and keeps the old one.
    void setExponent(double exponent);

    double convertIntegerTo01(int32_t value) const override;
    /// A range whose ends are equal gives the minimum itself, not a position.
    double convertRealTo01(double value) const override;
    int32_t convert01ToInteger(double position) const override;
    double convert01ToReal(double position) const override;

    /// Adds the exponent to the element; reading requires it and stores it unchecked.
    XmlElement serializeToXML() const override;
    void unserializeFromXML(const XmlElement& element) override;

private:
    double _exponent = 1.0;
};

} // namespace engine
