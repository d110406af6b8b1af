#include "engine/musicprocessor/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace engine {

std::string formatShortestNumber(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    if (value == 0) {
        return "0"; // also for -0, which would otherwise print as "-0"
    }
    const double magnitude = std::fabs(value);
    const auto format =
        (magnitude >= 1e-7 && magnitude < 1e21) ? std::chars_format::fixed : std::chars_format::scientific;
    // 1e21 - 1 ulp in fixed form takes 22 digits; the scientific form of any double fits in 24 characters.
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, format);
    return std::string(text.data(), result.ptr);
}

} // namespace engine
