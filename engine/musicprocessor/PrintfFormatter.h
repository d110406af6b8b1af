#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

/// One argument of a formatted text: an integer, a real number or a text.
using FormatArgument = std::variant<std::int64_t, double, std::string>;

/// A printf-style text formatter. A single "%" followed by a character is a conversion and takes the next
/// argument; a run of two or more "%" and a "%" at the very end are plain text and stay as they are, so a
/// pattern without conversions comes back unchanged.
///
/// A conversion is "%", optional flags (- + blank # 0), an optional width and ".precision" (up to four
/// digits each), an optional length (hh h l ll j z t L, read and ignored) and a conversion letter. Where the
/// argument suits the letter (an integer for d i u o x X c, a number for f F e E g G a A, anything for s)
/// the conversion is written as printf writes it. Otherwise the argument is written in its text form
/// (integers in decimal, reals in their shortest form, texts as they are), padded to the width; the same
/// goes for a "%" followed by something that is no conversion letter, which replaces the "%" and what could
/// be read of a conversion and leaves the character after it in place.
class PrintfFormatter {
public:
    /// How many conversions the pattern has.
    static std::uint32_t countConversions(std::string_view pattern);

    /// The pattern with its conversions replaced by the arguments, in order. There must be exactly as many
    /// arguments as conversions; a missing argument is written as the empty text, extra ones are ignored.
    static std::string format(std::string_view pattern, const std::vector<FormatArgument>& arguments);

    /// The text form of an argument.
    static std::string toText(const FormatArgument& argument);
};

} // namespace engine
