#include "musicprocessor/parameters/ParameterNormalizerFactory.h"

#include "musicprocessor/MusicProcessorError.h"
#include "musicprocessor/parameters/LinearParameterNormalizer.h"
#include "musicprocessor/parameters/LogarithmicParameterNormalizer.h"
#include "musicprocessor/parameters/PowerParameterNormalizer.h"

namespace engine {

std::unique_ptr<ParameterNormalizer> ParameterNormalizerFactory::create(const std::string& typeName) {
    if (typeName == LogarithmicParameterNormalizer::TYPE) {
        return std::make_unique<LogarithmicParameterNormalizer>();
    }
    if (typeName == LinearParameterNormalizer::TYPE) {
        return std::make_unique<LinearParameterNormalizer>();
    }
    if (typeName == PowerParameterNormalizer::TYPE) {
        return std::make_unique<PowerParameterNormalizer>(1.0);
    }
    throw MusicProcessorError("Illegal type specified in ParameterNormalizerFactory.create");
}

} // namespace engine
