/*
 * Builds the integer record by handing everything to the ranged base, and converts its values to
 * and from text. Writing accepts any 32-bit value, while reading checks the range held at that
 * moment, so a number can be written that the same record then refuses to read.
 */
#include "engine/musicprocessor/parameters/IntegerParameterProperties.h"

#include "engine/util/NumberText.h"

namespace engine {

IntegerParameterProperties::IntegerParameterProperties(
    const std::string& id, const std::string& name, const std::string& shortName,
    const std::string& description, const std::string& shortDescription, const std::string& unit,
    bool realTimeFlag, int32_t ioDirection, int32_t initialValue, int32_t defaultValue, int32_t minimumValue,
    int32_t maximumValue, std::unique_ptr<ParameterNormalizer> normalizer, bool smoothingFlag,
    bool randomizationFlag, bool save)
    : RangedParameterProperties("IntegerParameterProperties", id, name, shortName, description,
                                shortDescription, unit, realTimeFlag, ioDirection, initialValue, defaultValue,
                                minimumValue, maximumValue, std::move(normalizer), smoothingFlag,
                                randomizationFlag, save) {}

std::string IntegerParameterProperties::convertToString(int32_t value) const {
    return std::to_string(value);
}

int32_t IntegerParameterProperties::convertFromString(const std::string& text) const {
    const std::optional<int32_t> value = readLeadingInt32(text);
    // The empty optional has to be tested first, since the comparisons dereference it. Both ends
    // are accepted: with the default range of 0 to 1, "1" is returned and "2" throws.
    if (!value || *value < getMinimumValue() || *value > getMaximumValue()) {
        throw MusicProcessorError("IntegerParameterProperties.convertFromString failed");
    }
    return *value;
}

} // namespace engine
