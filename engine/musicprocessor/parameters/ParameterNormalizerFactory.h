#pragma once

#include "engine/musicprocessor/parameters/ParameterNormalizer.h"

#include <memory>
#include <string>

namespace engine {

/// Makes normalizers by type name.
class ParameterNormalizerFactory {
public:
    /// A new, unbound normalizer of that type ("LinearParameterNormalizer", "PowerParameterNormalizer" with
    /// exponent 1, or "LogarithmicParameterNormalizer"); any other name raises MusicProcessorError.
    static std::unique_ptr<ParameterNormalizer> create(const std::string& typeName);
};

} // namespace engine
