#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// The ways the engine writes a real number as text. Every form is correctly rounded; the two shortest forms
/// read back (readReal) to the very same value. Not-a-number and the infinities are written "NaN",
/// "Infinity" and "-Infinity" in every form.
enum class RealTextForm {
    /// The fewest significant digits that read back to the same value (of those, the nearest to it): whole
    /// numbers without a point, positional digits from 1e-6 up to below 1e21 ("0.000001", "100000") and
    /// exponent form outside that range ("1e-7", "1.5e+21"). A negative zero keeps its sign ("-0"). The
    /// numbers of the XML form.
    Shortest,
    /// As Shortest, but zero is "0" whatever its sign: the times in the texts of events and event lists.
    ShortestUnsignedZero,
    /// Exactly 21 significant digits: positional when the power of ten of the first digit is from -6 to 20
    /// ("0.500000000000000000000", "100000000000000000000"), otherwise one digit, a point, 20 digits and a
    /// signed exponent ("1.00000000000000000000e+21"). The value texts of real parameters.
    SignificantDigits21,
};

/// The text of a real number in the given form.
std::string formatReal(double value, RealTextForm form);

/// Whether readReal takes the word "Infinity" (with an optional sign) for an infinite number.
enum class InfinityWord { Refused, Accepted };

/// Reads a real number. White space around it is ignored and an empty or blank text reads as 0. Otherwise the
/// text must be a decimal number (an optional sign, digits with an optional fraction, an optional exponent:
/// "-12.5e3", ".5", "5."), or "0x" (either case) followed by hexadecimal digits, read as a whole number, or,
/// when accepted, "Infinity". The result is correctly rounded; a number beyond the 64-bit range becomes an
/// infinity and one too close to zero a zero, both with its sign. Nothing when the text is anything else.
std::optional<double> readReal(std::string_view text, InfinityWord infinity);

/// Reads the integer at the start of a text: white space is skipped, an optional sign follows, then
/// hexadecimal digits after "0x" (either case) or decimal digits; reading stops at the first character that
/// is not a digit of that base and whatever follows is ignored. The number is wrapped into the signed 32-bit
/// range (taken modulo 2 to the power 32). Nothing when no digit is there.
std::optional<std::int32_t> readLeadingInt32(std::string_view text);

/// The text without the ASCII white space (blank, tab, line feed, carriage return, vertical tab, form feed)
/// around it.
std::string_view trimWhiteSpace(std::string_view text);

} // namespace engine
