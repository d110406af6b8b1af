#pragma once

#include "engine/musicprocessor/parameters/StringParameterProperties.h"
#include "engine/musicprocessor/parameters/TypedParameter.h"

namespace engine {

/// A parameter holding a text; every text is accepted.
class StringParameter : public TypedParameter<StringParameterProperties, std::string> {
public:
    /// Starts at the record's initial text.
    explicit StringParameter(std::unique_ptr<StringParameterProperties> properties);
};

} // namespace engine
