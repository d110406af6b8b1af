/*
 * Holds the descriptive fields that the kinds of parameter record have in common. The id is
 * checked at construction and has no setter, while the other fields can be changed one at a time.
 * The setters return the base type, so the rest of a call chain sees only the members declared
 * there.
 */
#include "engine/musicprocessor/parameters/ParameterProperties.h"

#include "engine/musicprocessor/MusicProcessorError.h"

namespace engine {

// The fallbacks copy a text once and keep no link to it. They read the arguments instead of the
// members, so they do not depend on the order in which the members are declared.
ParameterProperties::ParameterProperties(const std::string& id, const std::string& name,
                                         const std::string& shortName, const std::string& description,
                                         const std::string& shortDescription, const std::string& unit,
                                         bool realTimeFlag, int32_t ioDirection, bool normalizationFlag,
                                         bool smoothingFlag, bool randomizationFlag, bool save)
    : _id(id), _save(save), _name(name), _shortName(shortName.empty() ? name : shortName),
      _description(description), _shortDescription(shortDescription.empty() ? description : shortDescription),
      _unit(unit), _realTimeFlag(realTimeFlag), _normalizationFlag(normalizationFlag),
      _ioDirection(ioDirection), _smoothingFlag(smoothingFlag), _randomizationFlag(randomizationFlag) {
    if (_id.empty()) {
        throw MusicProcessorError("Empty ID used for parameter properties");
    }
}

// Leaves the short name alone, even where the constructor took it from the name: a record built as
// "Tempo" and renamed "Speed" still has the short name "Tempo" until setShortName is called.
ParameterProperties& ParameterProperties::setName(const std::string& name) {
    _name = name;
    return *this;
}

ParameterProperties& ParameterProperties::setShortName(const std::string& shortName) {
    _shortName = shortName;
    return *this;
}

// As with the name, a short description that was filled in from the old description keeps the old
// text.
ParameterProperties& ParameterProperties::setDescription(const std::string& description) {
    _description = description;
    return *this;
}

ParameterProperties& ParameterProperties::setShortDescription(const std::string& shortDescription) {
    _shortDescription = shortDescription;
    return *this;
}

ParameterProperties& ParameterProperties::setUnit(const std::string& unit) {
    _unit = unit;
    return *this;
}

ParameterProperties& ParameterProperties::setRealTimeFlag(bool realTimeFlag) {
    _realTimeFlag = realTimeFlag;
    return *this;
}

// Only stores the flag; nothing is created, bound or dropped here.
ParameterProperties& ParameterProperties::setNormalizationFlag(bool normalizationFlag) {
    _normalizationFlag = normalizationFlag;
    return *this;
}

ParameterProperties& ParameterProperties::setIODirection(int32_t ioDirection) {
    _ioDirection = ioDirection;
    return *this;
}

ParameterProperties& ParameterProperties::setSmoothingFlag(bool smoothingFlag) {
    _smoothingFlag = smoothingFlag;
    return *this;
}

ParameterProperties& ParameterProperties::setRandomizationFlag(bool randomizationFlag) {
    _randomizationFlag = randomizationFlag;
    return *this;
}

// Turning the flag off before reading XML keeps the present texts and flags, since the common part
// is then skipped.
ParameterProperties& ParameterProperties::setSave(bool save) {
    _save = save;
    return *this;
}

} // namespace engine
