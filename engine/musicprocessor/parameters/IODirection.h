#pragma once

#include "engine/musicprocessor/parameters/IODirectionMask.h"

#include <cstdint>

namespace engine {

/// How a parameter is exposed outside its processor. Records store the direction as a plain signed integer.
struct IODirection {
    static constexpr int32_t HIDDEN = 0;
    static constexpr int32_t INPUT_ONLY = IODirectionMask::INPUT_MASK;
    static constexpr int32_t OUTPUT_ONLY = IODirectionMask::OUTPUT_MASK;
    static constexpr int32_t INPUT_AND_OUTPUT = IODirectionMask::INPUT_MASK | IODirectionMask::OUTPUT_MASK;
};

} // namespace engine
