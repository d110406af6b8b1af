/*
 * Turns a printf-style pattern into ids by counting its placeholders once at construction and
 * checking every argument list against that count before PrintfFormatter fills them in.
 */
#include "engine/musicprocessor/ParameterNameMapping.h"

#include "engine/musicprocessor/MusicProcessorError.h"

namespace engine {

// The count reads the member, not the moved-from parameter, so _pattern must stay declared before
// _numArguments.
ParameterNameMapping::ParameterNameMapping(std::string pattern)
    : _pattern(std::move(pattern)), _numArguments(countPlaceholders(_pattern)) {}

std::string ParameterNameMapping::make(const std::vector<FormatArgument>& arguments) const {
    if (arguments.size() != _numArguments) {
        throw MusicProcessorError("Wrong number of arguments, wanted: " + std::to_string(_numArguments));
    }
    if (_numArguments == 0) {
        return _pattern;
    }
    return PrintfFormatter::format(_pattern, arguments);
}

std::uint32_t ParameterNameMapping::countPlaceholders(std::string_view pattern) {
    return PrintfFormatter::countConversions(pattern);
}

} // namespace engine
