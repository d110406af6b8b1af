#pragma once

#include "engine/musicprocessor/parameters/RangedParameterProperties.h"

namespace engine {

/// The record of an IntegerParameter: a range of signed 32-bit integers (0 to 1 unless given), default and
/// initial value.
class IntegerParameterProperties : public RangedParameterProperties<IntegerParameterProperties, int32_t> {
public:
    static constexpr std::string_view TYPE = "Integer";

    /// Raises MusicProcessorError for an empty id, a maximum below the minimum, or a default or initial
    /// value outside the range. Note the order initial, default, minimum, maximum.
    explicit IntegerParameterProperties(
        const std::string& id, const std::string& name = "", const std::string& shortName = "",
        const std::string& description = "", const std::string& shortDescription = "",
        const std::string& unit = "", bool realTimeFlag = false, int32_t ioDirection = IODirection::HIDDEN,
        int32_t initialValue = 0, int32_t defaultValue = 0, int32_t minimumValue = 0,
        int32_t maximumValue = 1, std::unique_ptr<ParameterNormalizer> normalizer = nullptr,
        bool smoothingFlag = false, bool randomizationFlag = false, bool save = true);

    static std::string getTypeStatic() { return std::string(TYPE); }
    std::string getType() const override { return getTypeStatic(); }
    /// The XML form (the ParameterProperties element); reading stores what it finds, unchecked.
    XmlElement serializeToXML() const override;
    void unserializeFromXML(const XmlElement& element) override;

    /// Plain decimal, "-" for negative values.
    std::string convertToString(int32_t value) const;
    /// Reads the integer at the start of the text (readLeadingInt32: decimal or "0x" hexadecimal, wrapped
    /// into 32 bits) when it lies within the range; otherwise raises MusicProcessorError
    /// "IntegerParameterProperties.convertFromString failed".
    int32_t convertFromString(const std::string& text) const;
};

} // namespace engine
