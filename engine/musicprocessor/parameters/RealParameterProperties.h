#pragma once

#include "engine/musicprocessor/parameters/RangedParameterProperties.h"

namespace engine {

/// The record of a RealParameter: a range of 64-bit reals (0 to 1 unless given), default and initial value.
class RealParameterProperties : public RangedParameterProperties<RealParameterProperties, double> {
public:
    static constexpr std::string_view TYPE = "Real";

    /// Raises MusicProcessorError for an empty id, a maximum below the minimum, or a default or initial
    /// value outside the range (not-a-number anywhere fails these checks). Note the order initial, default,
    /// minimum, maximum.
    explicit RealParameterProperties(const std::string& id, const std::string& name = "",
                                     const std::string& shortName = "", const std::string& description = "",
                                     const std::string& shortDescription = "", const std::string& unit = "",
                                     bool realTimeFlag = false, int32_t ioDirection = IODirection::HIDDEN,
                                     double initialValue = 0.0, double defaultValue = 0.0,
                                     double minimumValue = 0.0, double maximumValue = 1.0,
                                     std::unique_ptr<ParameterNormalizer> normalizer = nullptr,
                                     bool smoothingFlag = false, bool randomizationFlag = false,
                                     bool save = true);

    static std::string getTypeStatic() { return std::string(TYPE); }
    std::string getType() const override { return getTypeStatic(); }
    /// The XML form (the ParameterProperties element); reading stores what it finds, unchecked.
    XmlElement serializeToXML() const override;
    void unserializeFromXML(const XmlElement& element) override;

    /// The value with 21 significant digits, correctly rounded: plain decimals for decimal exponents -6 to
    /// 20 ("100.000000000000000000", "0.500000000000000000000"), otherwise "1.00000000000000000000e+21".
    /// The text reads back to the same value. Not-a-number and the infinities are "NaN", "Infinity" and
    /// "-Infinity".
    std::string convertToString(double value) const;
    /// Reads a decimal real (sign, digits, fraction, exponent) or a hexadecimal integer after "0x",
    /// surrounded by optional white space; empty or blank text is 0. A text that is no such number, or a
    /// number outside the range, raises MusicProcessorError "RealParameterProperties.convertFromString
    /// failed".
    double convertFromString(const std::string& text) const;
};

} // namespace engine
