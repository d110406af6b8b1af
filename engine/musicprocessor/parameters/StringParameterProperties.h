#pragma once

#include "engine/musicprocessor/parameters/TypedParameterProperties.h"

#include <string_view>

namespace engine {

/// The record of a StringParameter: a default and an initial text. It has no range and no normalizer.
class StringParameterProperties : public TypedParameterProperties<StringParameterProperties> {
public:
    static constexpr std::string_view TYPE = "String";

    /// Raises MusicProcessorError for an empty id. The unit is empty, the smoothing and randomization flags
    /// false.
    explicit StringParameterProperties(const std::string& id, const std::string& name = "",
                                       const std::string& shortName = "", const std::string& description = "",
                                       const std::string& shortDescription = "", bool realTimeFlag = false,
                                       int32_t ioDirection = IODirection::HIDDEN,
                                       const std::string& initialValue = "",
                                       const std::string& defaultValue = "", bool save = true);

    static std::string getTypeStatic() { return std::string(TYPE); }
    std::string getType() const override { return getTypeStatic(); }
    /// The XML form (the ParameterProperties element); reading stores what it finds, unchecked.
    XmlElement serializeToXML() const override;
    void unserializeFromXML(const XmlElement& element) override;

    const std::string& getDefaultValue() const { return _defaultValue; }
    StringParameterProperties& setDefaultValue(const std::string& value);
    const std::string& getInitialValue() const { return _initialValue; }
    StringParameterProperties& setInitialValue(const std::string& value);

    /// The text itself.
    std::string convertToString(const std::string& value) const { return value; }
    /// The text itself; never fails.
    std::string convertFromString(const std::string& text) const { return text; }

private:
    std::string _defaultValue;
    std::string _initialValue;
};

} // namespace engine
