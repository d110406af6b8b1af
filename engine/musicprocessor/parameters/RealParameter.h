#pragma once

#include "engine/musicprocessor/parameters/RealParameterProperties.h"
#include "engine/musicprocessor/parameters/TypedParameter.h"

namespace engine {

/// A parameter holding a 64-bit real within its record's range; not-a-number is never accepted.
class RealParameter : public TypedParameter<RealParameterProperties, double> {
public:
    /// Starts at the record's initial value (not-a-number when that lies outside the range).
    explicit RealParameter(std::unique_ptr<RealParameterProperties> properties);

    /// Sets the value at a 0..1 position of the record's normalizer; answers setValue's result.
    bool setValueNormalized(double position);
    /// The value's 0..1 position by the record's normalizer.
    double getValueNormalized() const;
};

} // namespace engine
