#pragma once

#include <cstdint>

namespace engine {

/// The two bits an IODirection is made of.
struct IODirectionMask {
    static constexpr int32_t INPUT_MASK = 1;  ///< the parameter can be set from outside its processor
    static constexpr int32_t OUTPUT_MASK = 2; ///< the parameter is shown outside its processor
};

} // namespace engine
