#pragma once

#include "engine/musicprocessor/parameters/Parameter.h"

#include <memory>
#include <string>

namespace engine {

/// Makes parameters by type name.
class ParameterFactory {
public:
    /// A new parameter of the kind named "Bool", "Integer", "IntegerMatrix", "Real" or "String", on a
    /// default record of that kind (id "empty"), so holding false, 0, 0, the empty text or one 1 by 1 cell of
    /// 0. Any other name raises MusicProcessorError "Illegal type specified in
    /// ParameterPropertiesFactory.create".
    static std::unique_ptr<Parameter> create(const std::string& typeName);
};

} // namespace engine
