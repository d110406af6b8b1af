#pragma once

#include <cstdint>
#include <cstring>

namespace engine {

// What std::bit_cast does for floats, for the standard libraries that lack it.

/// The IEEE 754 bits of a float.
inline std::uint32_t floatToBits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

/// The float with the given IEEE 754 bits.
inline float floatFromBits(std::uint32_t bits) {
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace engine
