/*
 * Passes the record to the base constructor, which stores it and applies its initial text.
 */
#include "engine/musicprocessor/parameters/StringParameter.h"

namespace engine {

StringParameter::StringParameter(std::unique_ptr<StringParameterProperties> properties)
    : TypedParameter(std::move(properties)) {}

} // namespace engine
