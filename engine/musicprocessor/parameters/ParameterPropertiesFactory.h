#pragma once

#include "engine/musicprocessor/parameters/ParameterProperties.h"

#include <memory>
#include <string>

namespace engine {

/// Makes default records by type name.
class ParameterPropertiesFactory {
public:
    /// A new record of the kind named "Bool", "Integer", "Real", "String" or "IntegerMatrix", with the id
    /// "empty" and every other constructor argument at its default; any other name raises
    /// MusicProcessorError "Illegal type specified in ParameterPropertiesFactory.create".
    static std::unique_ptr<ParameterProperties> create(const std::string& typeName);
};

} // namespace engine
