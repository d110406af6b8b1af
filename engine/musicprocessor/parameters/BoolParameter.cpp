/*
 * Maps between a boolean and a 0..1 position through the record's normalizer. Positions are not
 * kept: after setting 0.7 the position reads 1.
 */
#include "engine/musicprocessor/parameters/BoolParameter.h"

namespace engine {

BoolParameter::BoolParameter(std::unique_ptr<BoolParameterProperties> properties)
    : TypedParameter(std::move(properties)) {}

bool BoolParameter::setValueNormalized(double position) {
    return setValue(getProperties().getNormalizer().convert01ToBool(position));
}

double BoolParameter::getValueNormalized() const {
    return getProperties().getNormalizer().convertBoolTo01(getValue());
}

} // namespace engine
