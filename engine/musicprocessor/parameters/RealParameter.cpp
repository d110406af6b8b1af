/*
 * Passes positions and values through the record's normalizer; with a power normalizer of exponent
 * 2 on 0..1, position 0.5 sets the value 0.25.
 */
#include "engine/musicprocessor/parameters/RealParameter.h"

namespace engine {

RealParameter::RealParameter(std::unique_ptr<RealParameterProperties> properties)
    : TypedParameter(std::move(properties)) {}

bool RealParameter::setValueNormalized(double position) {
    return setValue(getProperties().getNormalizer().convert01ToReal(position));
}

double RealParameter::getValueNormalized() const {
    return getProperties().getNormalizer().convertRealTo01(getValue());
}

} // namespace engine
