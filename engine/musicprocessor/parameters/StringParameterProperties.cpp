/*
 * Builds the text record and changes its two texts, with setters that return the record itself so
 * that calls can be chained.
 */
#include "engine/musicprocessor/parameters/StringParameterProperties.h"

namespace engine {

// The initial text comes before the default one here, and both are plain strings, so a call that
// swaps them still compiles.
StringParameterProperties::StringParameterProperties(const std::string& id, const std::string& name,
                                                     const std::string& shortName,
                                                     const std::string& description,
                                                     const std::string& shortDescription, bool realTimeFlag,
                                                     int32_t ioDirection, const std::string& initialValue,
                                                     const std::string& defaultValue, bool save)
    : TypedParameterProperties(id, name, shortName, description, shortDescription, "", realTimeFlag,
                               ioDirection, true, false, false, save),
      _defaultValue(defaultValue), _initialValue(initialValue) {}

StringParameterProperties& StringParameterProperties::setDefaultValue(const std::string& value) {
    _defaultValue = value;
    return *this;
}

StringParameterProperties& StringParameterProperties::setInitialValue(const std::string& value) {
    // Changes the record only: a parameter that already holds it takes the new text at its next
    // setToInitialValue().
    _initialValue = value;
    return *this;
}

} // namespace engine
