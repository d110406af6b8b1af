#pragma once

#include "engine/musicprocessor/parameters/BoolParameterProperties.h"
#include "engine/musicprocessor/parameters/TypedParameter.h"

namespace engine {

/// A parameter holding a boolean; every value is accepted.
class BoolParameter : public TypedParameter<BoolParameterProperties, bool> {
public:
    /// Starts at the record's initial value.
    explicit BoolParameter(std::unique_ptr<BoolParameterProperties> properties);

    /// Sets true from position 0.5 up (the record's normalizer); answers setValue's result.
    bool setValueNormalized(double position);
    /// 1 for true, 0 for false.
    double getValueNormalized() const;
};

} // namespace engine
