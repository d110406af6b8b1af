/*
 * Keeps the settings of a boolean parameter and translates its value to and from text. The two
 * representations drive both directions, so changing one also changes which texts are accepted.
 * The setters return the record itself, which lets calls be chained.
 */
#include "engine/musicprocessor/parameters/BoolParameterProperties.h"

#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/parameters/LinearParameterNormalizer.h"

namespace engine {

BoolParameterProperties::BoolParameterProperties(const std::string& id, const std::string& name,
                                                 const std::string& shortName, const std::string& description,
                                                 const std::string& shortDescription, bool realTimeFlag,
                                                 int32_t ioDirection, bool initialValue, bool defaultValue,
                                                 std::unique_ptr<ParameterNormalizer> normalizer,
                                                 bool randomizationFlag,
                                                 const std::string& trueRepresentation,
                                                 const std::string& falseRepresentation, bool save)
    : TypedParameterProperties(id, name, shortName, description, shortDescription, "", realTimeFlag,
                               ioDirection, true, false, randomizationFlag, save),
      _defaultValue(defaultValue), _initialValue(initialValue), _trueRepresentation(trueRepresentation),
      _falseRepresentation(falseRepresentation) {
    // Goes through the setter so that a nullptr argument is replaced here already; getNormalizer()
    // dereferences the pointer without a check.
    setNormalizer(std::move(normalizer));
}

BoolParameterProperties& BoolParameterProperties::setDefaultValue(bool value) {
    _defaultValue = value;
    return *this;
}

BoolParameterProperties& BoolParameterProperties::setInitialValue(bool value) {
    _initialValue = value;
    return *this;
}

// The previous normalizer is destroyed here, so a reference obtained earlier from getNormalizer()
// must not be used afterwards.
BoolParameterProperties&
BoolParameterProperties::setNormalizer(std::unique_ptr<ParameterNormalizer> normalizer) {
    _normalizer = normalizer ? std::move(normalizer) : std::make_unique<LinearParameterNormalizer>();
    // Bound after the choice above, so the linear fallback gets its record too.
    _normalizer->setParameterProperties(*this);
    return *this;
}

// Texts made with the former representation stop converting: after a change from "true" to "on",
// the text "true" raises the error.
BoolParameterProperties& BoolParameterProperties::setTrueRepresentation(const std::string& text) {
    _trueRepresentation = text;
    return *this;
}

BoolParameterProperties& BoolParameterProperties::setFalseRepresentation(const std::string& text) {
    _falseRepresentation = text;
    return *this;
}

std::string BoolParameterProperties::convertToString(bool value) const {
    return value ? _trueRepresentation : _falseRepresentation;
}

// With "on" and "off" as representations, "off" gives false while "Off" or "off " raises the
// error. If both texts are equal, that text reads as true.
bool BoolParameterProperties::convertFromString(const std::string& text) const {
    if (text == _trueRepresentation) {
        return true;
    }
    if (text == _falseRepresentation) {
        return false;
    }
    throw MusicProcessorError("BoolParameterProperties.convertFromString failed");
}

} // namespace engine
