/*
 * Supplies the real kind's constructor and its text conversions. Writing accepts any value, while
 * reading also enforces the record's current range, so text written for a value outside that range
 * is refused on the way back.
 */
#include "engine/musicprocessor/parameters/RealParameterProperties.h"

#include "engine/util/NumberText.h"

#include <optional>

namespace engine {

// The class name passed on makes range errors end in
// "RealParameterProperties.RealParameterProperties".
RealParameterProperties::RealParameterProperties(const std::string& id, const std::string& name,
                                                 const std::string& shortName, const std::string& description,
                                                 const std::string& shortDescription, const std::string& unit,
                                                 bool realTimeFlag, int32_t ioDirection, double initialValue,
                                                 double defaultValue, double minimumValue,
                                                 double maximumValue,
                                                 std::unique_ptr<ParameterNormalizer> normalizer,
                                                 bool smoothingFlag, bool randomizationFlag, bool save)
    : RangedParameterProperties("RealParameterProperties", id, name, shortName, description, shortDescription,
                                unit, realTimeFlag, ioDirection, initialValue, defaultValue, minimumValue,
                                maximumValue, std::move(normalizer), smoothingFlag, randomizationFlag, save) {
}

std::string RealParameterProperties::convertToString(double value) const {
    return formatReal(value, RealTextForm::SignificantDigits21);
}

double RealParameterProperties::convertFromString(const std::string& text) const {
    const std::optional<double> value = readReal(text, InfinityWord::Refused);
    // The range test is written as a negated "inside", so not-a-number fails it too. Both ends are
    // included: for 0 to 1, "1" is accepted and "1.5" raises the error. The empty result is tested
    // first, before it is dereferenced.
    if (!value || !(*value >= getMinimumValue() && *value <= getMaximumValue())) {
        throw MusicProcessorError("RealParameterProperties.convertFromString failed");
    }
    return *value;
}

} // namespace engine
