// The C++ library that comes with Debian's emscripten (LLVM 14's libc++) lacks std::bit_cast and the
// floating-point forms of std::to_chars and std::from_chars. The WebAssembly build includes this header
// before every source file so the engine compiles unchanged; where the library has them, nothing here is
// used.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>
#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {
// Both types must have the same size and be trivially copyable; otherwise this overload drops out
// and the call does not compile.
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    // The compiler builtin works in constant expressions, where memcpy could not be used.
    return __builtin_bit_cast(To, from);
}
} // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
namespace tack_libcxx_gaps {

// Copies the text without a terminating zero, as to_chars callers expect. If it does not fit,
// nothing is written and the result points at last with value_too_large.
inline std::to_chars_result copyOut(char* first, char* last, const char* text, std::size_t size) {
    if (std::size_t(last - first) < size)
        return {last, std::errc::value_too_large};
    std::memcpy(first, text, size);
    return {first + size, std::errc()};
}

/// The shortest digits that read back to `value` (which is finite and not zero), as printf's "%.*e" writes
/// them: the correctly rounded form with the fewest significant digits that round-trips.
inline std::string shortestScientific(double value) {
    char buffer[64];
    // Precision counts the digits after the point, so this tries 1 to 17 significant digits, and
    // 17 are enough for any finite double. For 0.1 the first try, "1e-01", already reads back
    // equal.
    for (int precision = 0; precision < 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*e", precision, value);
        if (std::strtod(buffer, nullptr) == value)
            return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%.16e", value);
    return buffer;
}

/// "d.ddde+X" (with an optional sign) written positionally.
inline std::string scientificToFixed(const std::string& scientific) {
    std::size_t i = 0;
    std::string sign;
    if (scientific[0] == '-') {
        sign = "-";
        i = 1;
    }
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (std::size_t k = i; k < e; ++k)
        if (scientific[k] != '.')
            digits += scientific[k];
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    // With "1.25e+01" the digits are 125 and pointAt is 2, giving "12.5". "1.25e+03" has pointAt
    // 4, more than its three digits, so a zero is appended: "1250". "1.5e-03" has pointAt -2, so
    // two zeros follow the point: "0.0015".
    const int pointAt = exponent + 1; // digits before the point
    std::string out;
    if (pointAt <= 0) {
        out = "0." + std::string(std::size_t(-pointAt), '0') + digits;
    } else if (std::size_t(pointAt) >= digits.size()) {
        out = digits + std::string(std::size_t(pointAt) - digits.size(), '0');
    } else {
        out = digits.substr(0, std::size_t(pointAt)) + "." + digits.substr(std::size_t(pointAt));
    }
    return sign + out;
}

inline std::to_chars_result toChars(char* first, char* last, double value, std::chars_format format) {
    // These values have no digits to search for: NaN never compares equal to itself, so the
    // round-trip test would fail at each precision. "%g" also keeps the sign of a negative zero.
    if (std::isnan(value) || std::isinf(value) || value == 0) {
        char buffer[16];
        const int n = std::snprintf(buffer, sizeof buffer, "%g", value);
        return copyOut(first, last, buffer, std::size_t(n));
    }
    if (format == std::chars_format::hex) {
        char buffer[64];
        const int n = std::snprintf(buffer, sizeof buffer, "%a", value);
        const char* text = buffer;
        std::size_t size = std::size_t(n);
        std::string unprefixed;
        unprefixed.assign(text, size);
        // printf writes 1.0 as "0x1p+0" but to_chars must give "1p+0". Searching for the prefix
        // instead of cutting at the start keeps a leading minus.
        const std::size_t x = unprefixed.find("0x");
        unprefixed.erase(x, 2);
        return copyOut(first, last, unprefixed.data(), unprefixed.size());
    }
    const std::string scientific = shortestScientific(value);
    std::string text = scientific;
    if (format == std::chars_format::fixed) {
        text = scientificToFixed(scientific);
    } else if (format == std::chars_format::general) {
        const std::string fixed = scientificToFixed(scientific);
        // The general form takes the shorter text and prefers fixed on a tie: 10000 stays "10000"
        // against "1e+04", while 100000 becomes "1e+05".
        if (fixed.size() <= scientific.size())
            text = fixed;
    }
    return copyOut(first, last, text.data(), text.size());
}

// This overload rounds to the requested precision instead of looking for the shortest digits.
inline std::to_chars_result toChars(char* first, char* last, double value, std::chars_format format,
                                    int precision) {
    const char* conversion = format == std::chars_format::scientific ? "%.*e"
                             : format == std::chars_format::fixed    ? "%.*f"
                             : format == std::chars_format::hex      ? "%.*a"
                                                                     : "%.*g";
    // The first call only measures, since a large value in fixed form can need hundreds of
    // characters. The second needs room for the terminating zero, which is then cut off again.
    const int n = std::snprintf(nullptr, 0, conversion, precision, value);
    std::string text(std::size_t(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), conversion, precision, value);
    text.resize(std::size_t(n));
    if (format == std::chars_format::hex) {
        const std::size_t x = text.find("0x");
        // Infinity and NaN come out of "%a" as words without a prefix, so there may be nothing to
        // erase.
        if (x != std::string::npos)
            text.erase(x, 2);
    }
    return copyOut(first, last, text.data(), text.size());
}

// Parses through strtod and translates its end position back into the caller's range. On any error
// value is left untouched.
inline std::from_chars_result fromChars(const char* first, const char* last, double& value,
                                        std::chars_format format) {
    // std::from_chars takes no leading blank, no plus sign and, for hex, no "0x".
    if (first == last || *first == '+' || std::isspace(static_cast<unsigned char>(*first)))
        return {first, std::errc::invalid_argument};
    // strtod needs a terminated string and the caller's range may have none, so the text is
    // copied.
    std::string text(first, last);
    std::size_t skipped = 0;
    if (format == std::chars_format::hex) {
        const bool negative = text[0] == '-';
        // strtod reads hex only after a prefix, so one is put in behind any minus sign. "-1.8p1"
        // becomes "-0x1.8p1"; strtod uses 8 characters, and taking off the 2 inserted ones leaves
        // the 6 that the caller passed.
        text.insert(negative ? 1 : 0, "0x");
        skipped = 2;
    } else if (text.size() > 1 && (text[text[0] == '-' ? 1 : 0] == '0') &&
               text.find_first_of("xX") == std::size_t(text[0] == '-' ? 2 : 1)) {
        // Without the cut strtod would take "0x10" as hex and return 16; now it sees "0" and the
        // result points at the x.
        text.resize(std::size_t(text[0] == '-' ? 2 : 1)); // "0x..." reads as 0 followed by other text
    }
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // be mistaken for a new one.
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    const std::size_t used = std::size_t(end - text.c_str());
    // For hex text without a digit, such as "g", strtod reads just the zero of the inserted
    // prefix. That uses no more than the 2 skipped characters, so it counts as no number.
    if (used == 0 || used <= skipped)
        return {first, std::errc::invalid_argument};
    const char* stop = first + (used - skipped);
    // strtod may also report ERANGE for a subnormal result, which is still a usable value, so only
    // zero and infinity are refused.
    if (errno == ERANGE && (parsed == 0 || std::isinf(parsed)))
        return {stop, std::errc::result_out_of_range};
    value = parsed;
    return {stop, std::errc()};
}

} // namespace tack_libcxx_gaps

namespace std {
// Placed in std so that ordinary std::to_chars calls find it. The format has no default here,
// unlike in from_chars below.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format) {
    return tack_libcxx_gaps::toChars(first, last, value, format);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
    return tack_libcxx_gaps::toChars(first, last, value, format, precision);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format format = chars_format::general) {
    return tack_libcxx_gaps::fromChars(first, last, value, format);
}
} // namespace std
#endif
