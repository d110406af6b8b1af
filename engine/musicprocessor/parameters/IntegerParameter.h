#pragma once

#include "engine/musicprocessor/parameters/IntegerParameterProperties.h"
#include "engine/musicprocessor/parameters/TypedParameter.h"

namespace engine {

/// A parameter holding a signed 32-bit integer within its record's range.
class IntegerParameter : public TypedParameter<IntegerParameterProperties, int32_t> {
public:
    /// Starts at the record's initial value (0 when that lies outside the range).
    explicit IntegerParameter(std::unique_ptr<IntegerParameterProperties> properties);

    /// Sets the integer at a 0..1 position of the record's normalizer; answers setValue's result.
    bool setValueNormalized(double position);
    /// The value's 0..1 position by the record's normalizer.
    double getValueNormalized() const;
};

} // namespace engine
