#include "engine/util/NumberText.h"

// {fmt} and fast_float are used header-only, so the native and the WebAssembly builds compile the very same
// conversions from source. The texts are never localised: without the locale machinery, and with the
// formats compiled, {fmt} adds a quarter as much to the WebAssembly module (60 KB instead of 240).
#ifndef FMT_HEADER_ONLY
#define FMT_HEADER_ONLY 1
#endif
#define FMT_STATIC_THOUSANDS_SEPARATOR 1
#include <fast_float/fast_float.h>
#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

// {fmt} gives the digits (the shortest that read back, or a fixed count, correctly rounded) and fast_float
// reads decimal texts correctly rounded; what is left here is the layout of the texts and the grammar the
// readers accept.

namespace engine {

namespace {

/// A positive decimal number: its significant digits (the first and the last not 0) and the power of ten of
/// the first digit.
struct Decimal {
    std::string digits;
    int pointExponent = 0;
};

/// The digits and power of ten of a text {fmt} wrote for a positive finite number, positional ("0.0012",
/// "1234.5") or in exponent form ("1.5e+21").
Decimal decimalOf(std::string_view text) {
    const std::size_t e = std::min(text.find('e'), text.size());
    Decimal decimal;
    int digitsBeforePoint = 0;
    bool afterPoint = false;
    for (char c : text.substr(0, e)) {
        if (c == '.') {
            afterPoint = true;
        } else if (decimal.digits.empty() && c == '0') {
            digitsBeforePoint -= afterPoint ? 1 : 0;
        } else {
            decimal.digits += c;
            digitsBeforePoint += afterPoint ? 0 : 1;
        }
    }
    while (decimal.digits.size() > 1 && decimal.digits.back() == '0') {
        decimal.digits.pop_back();
    }
    const int exponent = e < text.size() ? std::atoi(std::string(text.substr(e + 1)).c_str()) : 0;
    decimal.pointExponent = digitsBeforePoint - 1 + exponent;
    return decimal;
}

template <typename Format> Decimal formattedDecimal(const Format& format, double value) {
    char text[64];
    const auto written = fmt::format_to_n(text, sizeof text, format, value);
    return decimalOf(std::string_view(text, std::min(written.size, sizeof text)));
}

std::string positionalOrExponent(bool negative, const Decimal& decimal, std::size_t minimumDigits,
                                 int smallestPositional, int largestPositional) {
    std::string digits = decimal.digits;
    if (digits.size() < minimumDigits) {
        digits.append(minimumDigits - digits.size(), '0');
    }
    const int e = decimal.pointExponent;
    std::string text = negative ? "-" : "";
    if (e < smallestPositional || e > largestPositional) {
        text += digits.substr(0, 1);
        if (digits.size() > 1) {
            text.append(".").append(digits, 1);
        }
        return text + "e" + (e < 0 ? "-" : "+") + std::to_string(std::abs(e));
    }
    if (e < 0) {
        return text + "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + digits;
    }
    const auto before = static_cast<std::size_t>(e) + 1;
    if (digits.size() <= before) {
        return text + digits + std::string(before - digits.size(), '0');
    }
    return text + digits.substr(0, before) + "." + digits.substr(before);
}

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexDigitValue(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

constexpr double INFINITE = std::numeric_limits<double>::infinity();

/// Whether the text is an unsigned decimal literal: digits with an optional fraction (at least one digit in
/// all), then an optional exponent with an optional sign and at least one digit. fast_float reads more
/// than this (the words for infinity and not-a-number, a sign), so the grammar is checked first.
bool isUnsignedDecimal(std::string_view text) {
    std::size_t i = 0;
    std::size_t mantissaDigits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        const std::size_t exponentStart = i;
        for (; i < text.size() && isDigit(text[i]); ++i) {
        }
        if (i == exponentStart) {
            return false;
        }
    }
    return i == text.size();
}

std::optional<double> readUnsignedDecimal(std::string_view text) {
    if (!isUnsignedDecimal(text)) {
        return std::nullopt;
    }
    double value = 0;
    const fast_float::from_chars_result read =
        fast_float::from_chars(text.data(), text.data() + text.size(), value);
    // Beyond the range the result is an infinity or a zero, which is what the reader gives too.
    if (read.ptr != text.data() + text.size() ||
        (read.ec != std::errc() && read.ec != std::errc::result_out_of_range)) {
        return std::nullopt;
    }
    return value;
}

/// Hexadecimal digits as a whole number, correctly rounded: the first 64 significant bits round to a
/// double by the hardware's conversion, with any non-zero bit below them kept as a sticky lowest bit.
std::optional<double> readHexadecimalDigits(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t top = 0;
    int topDigits = 0;
    int droppedDigits = 0;
    bool droppedNonZero = false;
    for (char c : digits) {
        const int value = hexDigitValue(c);
        if (value < 0) {
            return std::nullopt;
        }
        if (topDigits == 0 && value == 0) {
            continue;
        }
        if (topDigits < 16) {
            top = top << 4 | static_cast<std::uint64_t>(value);
            ++topDigits;
        } else {
            droppedDigits = std::min(droppedDigits + 1, 1024); // beyond, the number is infinite already
            droppedNonZero = droppedNonZero || value != 0;
        }
    }
    // With 16 digits the first is not 0, so the lowest bit lies far below the 53 kept: a sticky bit there
    // decides only whether a tie is really a tie.
    return std::ldexp(static_cast<double>(top | (droppedNonZero ? 1 : 0)), 4 * droppedDigits);
}

} // namespace

std::string formatReal(double value, RealTextForm form) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    if (form == RealTextForm::SignificantDigits21) {
        constexpr std::size_t DIGITS = 21;
        // Zero is written unsigned: a point and twenty zeros after the 0.
        if (magnitude == 0) {
            return positionalOrExponent(false, Decimal{"0", 0}, DIGITS, -6, 20);
        }
        return positionalOrExponent(negative, formattedDecimal(FMT_COMPILE("{:.20e}"), magnitude), DIGITS, -6,
                                    20);
    }
    if (magnitude == 0) {
        return negative && form == RealTextForm::Shortest ? "-0" : "0";
    }
    return positionalOrExponent(negative, formattedDecimal(FMT_COMPILE("{}"), magnitude), 1, -6, 20);
}

std::optional<double> readReal(std::string_view text, InfinityWord infinity) {
    text = trimWhiteSpace(text);
    if (text.empty()) {
        return 0.0;
    }
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return readHexadecimalDigits(text.substr(2));
    }
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::optional<double> magnitude = infinity == InfinityWord::Accepted && text == "Infinity"
                                                ? std::optional<double>(INFINITE)
                                                : readUnsignedDecimal(text);
    if (!magnitude) {
        return std::nullopt;
    }
    return negative ? -*magnitude : *magnitude;
}

std::string_view trimWhiteSpace(std::string_view text) {
    while (!text.empty() && isWhiteSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isWhiteSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<std::int32_t> readLeadingInt32(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isWhiteSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint32_t base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Unsigned arithmetic wraps, which is exactly the reduction modulo 2^32.
    std::uint32_t magnitude = 0;
    std::size_t digits = 0;
    for (; i < text.size(); ++i, ++digits) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0 || static_cast<std::uint32_t>(digit) >= base) {
            break;
        }
        magnitude = magnitude * base + static_cast<std::uint32_t>(digit);
    }
    if (digits == 0) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
}

} // namespace engine
