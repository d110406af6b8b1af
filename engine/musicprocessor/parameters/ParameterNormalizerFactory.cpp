/*
 * Picks the normalizer class whose TYPE equals the given name exactly. Other names throw, so
 * callers such as ParameterNormalizer::createFromXml can use the result without testing for null.
 */
#include "engine/musicprocessor/parameters/ParameterNormalizerFactory.h"

#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/parameters/LinearParameterNormalizer.h"
#include "engine/musicprocessor/parameters/LogarithmicParameterNormalizer.h"
#include "engine/musicprocessor/parameters/PowerParameterNormalizer.h"

namespace engine {

std::unique_ptr<ParameterNormalizer> ParameterNormalizerFactory::create(const std::string& typeName) {
    if (typeName == LogarithmicParameterNormalizer::TYPE) {
        return std::make_unique<LogarithmicParameterNormalizer>();
    }
    if (typeName == LinearParameterNormalizer::TYPE) {
        return std::make_unique<LinearParameterNormalizer>();
    }
    if (typeName == PowerParameterNormalizer::TYPE) {
        // The exponent 1 is only a starting value when a normalizer is read from XML:
        // createFromXml then calls unserializeFromXML, which replaces it.
        return std::make_unique<PowerParameterNormalizer>(1.0);
    }
    throw MusicProcessorError("Illegal type specified in ParameterNormalizerFactory.create");
}

} // namespace engine
