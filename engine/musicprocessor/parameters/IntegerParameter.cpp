/*
 * Gives an integer parameter its 0..1 access: the record's normalizer converts in both directions,
 * and writing still passes through setValue() and its answer.
 */
#include "engine/musicprocessor/parameters/IntegerParameter.h"

namespace engine {

IntegerParameter::IntegerParameter(std::unique_ptr<IntegerParameterProperties> properties)
    : TypedParameter(std::move(properties)) {}

bool IntegerParameter::setValueNormalized(double position) {
    return setValue(getProperties().getNormalizer().convert01ToInteger(position));
}

double IntegerParameter::getValueNormalized() const {
    return getProperties().getNormalizer().convertIntegerTo01(getValue());
}

} // namespace engine
