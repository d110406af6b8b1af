/*
 * Builds a blank properties record from a kind's type name, matching it by exact, case-sensitive
 * comparison with each class's TYPE constant. The caller owns the new record and is expected to
 * give it its real contents afterwards. A new kind needs its own branch here, or its name ends in
 * the exception.
 */
#include "engine/musicprocessor/parameters/ParameterPropertiesFactory.h"

#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/parameters/BoolParameterProperties.h"
#include "engine/musicprocessor/parameters/IntegerMatrixParameterProperties.h"
#include "engine/musicprocessor/parameters/IntegerParameterProperties.h"
#include "engine/musicprocessor/parameters/RealParameterProperties.h"
#include "engine/musicprocessor/parameters/StringParameterProperties.h"

namespace engine {

std::unique_ptr<ParameterProperties> ParameterPropertiesFactory::create(const std::string& typeName) {
    // The id is only a placeholder, needed because a record constructor such as the real one
    // refuses an empty id.
    const std::string id = "empty";
    if (typeName == BoolParameterProperties::TYPE) {
        return std::make_unique<BoolParameterProperties>(id);
    }
    if (typeName == IntegerParameterProperties::TYPE) {
        return std::make_unique<IntegerParameterProperties>(id);
    }
    if (typeName == RealParameterProperties::TYPE) {
        return std::make_unique<RealParameterProperties>(id);
    }
    if (typeName == StringParameterProperties::TYPE) {
        return std::make_unique<StringParameterProperties>(id);
    }
    if (typeName == IntegerMatrixParameterProperties::TYPE) {
        return std::make_unique<IntegerMatrixParameterProperties>(id);
    }
    throw MusicProcessorError("Illegal type specified in ParameterPropertiesFactory.create");
}

} // namespace engine
