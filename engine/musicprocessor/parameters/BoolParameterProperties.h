#pragma once

#include "engine/musicprocessor/parameters/ParameterNormalizer.h"
#include "engine/musicprocessor/parameters/TypedParameterProperties.h"

#include <memory>
#include <string_view>

namespace engine {

/// The record of a BoolParameter: default and initial value and the texts that stand for true and false.
class BoolParameterProperties : public TypedParameterProperties<BoolParameterProperties> {
public:
    static constexpr std::string_view TYPE = "Bool";

    /// Raises MusicProcessorError for an empty id. The unit is empty and the smoothing flag false.
    explicit BoolParameterProperties(const std::string& id, const std::string& name = "",
                                     const std::string& shortName = "", const std::string& description = "",
                                     const std::string& shortDescription = "", bool realTimeFlag = false,
                                     int32_t ioDirection = IODirection::HIDDEN, bool initialValue = false,
                                     bool defaultValue = false,
                                     std::unique_ptr<ParameterNormalizer> normalizer = nullptr,
                                     bool randomizationFlag = false,
                                     const std::string& trueRepresentation = "true",
                                     const std::string& falseRepresentation = "false", bool save = true);

    static std::string getTypeStatic() { return std::string(TYPE); }
    std::string getType() const override { return getTypeStatic(); }
    /// The XML form (the ParameterProperties element); reading stores what it finds, unchecked.
    XmlElement serializeToXML() const override;
    void unserializeFromXML(const XmlElement& element) override;

    bool getMinimumValue() const { return false; }
    bool getMaximumValue() const { return true; }
    bool getDefaultValue() const { return _defaultValue; }
    BoolParameterProperties& setDefaultValue(bool value);
    bool getInitialValue() const { return _initialValue; }
    BoolParameterProperties& setInitialValue(bool value);

    /// The normalizer of the record; there always is one.
    ParameterNormalizer& getNormalizer() const { return *_normalizer; }
    /// Installs the normalizer (a new linear one for nullptr) and binds it to this record.
    BoolParameterProperties& setNormalizer(std::unique_ptr<ParameterNormalizer> normalizer);

    const std::string& getTrueRepresentation() const { return _trueRepresentation; }
    BoolParameterProperties& setTrueRepresentation(const std::string& text);
    const std::string& getFalseRepresentation() const { return _falseRepresentation; }
    BoolParameterProperties& setFalseRepresentation(const std::string& text);

    /// The true text or the false text.
    std::string convertToString(bool value) const;
    /// True for the true text, else false for the false text (exact comparison, the true text first);
    /// any other text raises MusicProcessorError "BoolParameterProperties.convertFromString failed".
    bool convertFromString(const std::string& text) const;

private:
    bool _defaultValue;
    bool _initialValue;
    std::string _trueRepresentation;
    std::string _falseRepresentation;
    std::unique_ptr<ParameterNormalizer> _normalizer;
};

} // namespace engine
