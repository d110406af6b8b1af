#pragma once

#include <string>

namespace engine {

/// Writes a number in the shortest decimal form that reads back to the same value: whole numbers without a
/// fractional part ("3", not "3.0"), plain positional digits from 1e-7 up to below 1e21 ("100000",
/// "0.0000001"), and exponent form ("1e+21", "1.5e-08") outside that range, where positional digits would
/// only bury the value in zeros. Not-a-number and infinities come out as "NaN", "Infinity", "-Infinity".
std::string formatShortestNumber(double value);

} // namespace engine
