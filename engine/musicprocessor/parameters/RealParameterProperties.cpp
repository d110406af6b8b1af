#include "engine/musicprocessor/parameters/RealParameterProperties.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

namespace engine {

namespace {

constexpr int SIGNIFICANT_DIGITS = 21;

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isWhiteSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isWhiteSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

/// The decimal exponent of the first significant digit of a decimal real without sign (digits, an optional
/// fraction, an optional exponent). Used to tell overflow from underflow; only its sign matters there.
long decimalMagnitude(std::string_view number) {
    long digitsBeforePoint = 0;
    long leadingFractionZeros = 0;
    bool seenPoint = false;
    bool seenSignificant = false;
    size_t i = 0;
    for (; i < number.size() && (isDigit(number[i]) || number[i] == '.'); ++i) {
        const char c = number[i];
        if (c == '.') {
            seenPoint = true;
        } else if (!seenSignificant && c == '0') {
            if (seenPoint) {
                ++leadingFractionZeros;
            }
        } else {
            if (!seenSignificant && !seenPoint) {
                digitsBeforePoint = 1;
            } else if (!seenPoint) {
                ++digitsBeforePoint;
            }
            seenSignificant = true;
        }
    }
    long exponent = 0;
    if (i < number.size()) { // 'e' or 'E', then an optional sign and digits
        ++i;
        bool negative = false;
        if (number[i] == '+' || number[i] == '-') {
            negative = number[i] == '-';
            ++i;
        }
        for (; i < number.size(); ++i) {
            exponent = std::min(exponent * 10 + (number[i] - '0'), 100000L);
        }
        if (negative) {
            exponent = -exponent;
        }
    }
    const long position = digitsBeforePoint > 0 ? digitsBeforePoint - 1 : -leadingFractionZeros - 1;
    return position + exponent;
}

/// Reads a decimal real (without sign) or returns nothing when the text is not one. Numbers beyond the
/// 64-bit range become infinity, numbers too close to 0 become 0.
std::optional<double> readUnsignedDecimal(std::string_view number) {
    size_t i = 0;
    size_t intDigits = 0;
    size_t fractionDigits = 0;
    while (i < number.size() && isDigit(number[i])) {
        ++i;
        ++intDigits;
    }
    if (i < number.size() && number[i] == '.') {
        ++i;
        while (i < number.size() && isDigit(number[i])) {
            ++i;
            ++fractionDigits;
        }
    }
    if (intDigits + fractionDigits == 0) {
        return std::nullopt;
    }
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
            ++i;
        }
        size_t exponentDigits = 0;
        while (i < number.size() && isDigit(number[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return std::nullopt;
        }
    }
    if (i != number.size()) {
        return std::nullopt;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        return decimalMagnitude(number) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (error != std::errc() || end != number.data() + number.size()) {
        return std::nullopt;
    }
    return value;
}

/// Reads the hexadecimal digits after "0x", or returns nothing when there are none or others follow.
std::optional<double> readHexDigits(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    for (char c : digits) {
        if (!isHexDigit(c)) {
            return std::nullopt;
        }
    }
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::hex);
    if (error == std::errc::result_out_of_range) {
        return std::numeric_limits<double>::infinity();
    }
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> readReal(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) {
        return 0.0;
    }
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return readHexDigits(text.substr(2));
    }
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::optional<double> magnitude = readUnsignedDecimal(text);
    if (!magnitude) {
        return std::nullopt;
    }
    return negative ? -*magnitude : *magnitude;
}

} // namespace

RealParameterProperties::RealParameterProperties(const std::string& id, const std::string& name,
                                                 const std::string& shortName, const std::string& description,
                                                 const std::string& shortDescription, const std::string& unit,
                                                 bool realTimeFlag, int32_t ioDirection, double initialValue,
                                                 double defaultValue, double minimumValue,
                                                 double maximumValue,
                                                 std::unique_ptr<ParameterNormalizer> normalizer,
                                                 bool smoothingFlag, bool randomizationFlag, bool save)
    : RangedParameterProperties("RealParameterProperties", id, name, shortName, description, shortDescription,
                                unit, realTimeFlag, ioDirection, initialValue, defaultValue, minimumValue,
                                maximumValue, std::move(normalizer), smoothingFlag, randomizationFlag, save) {
}

std::string RealParameterProperties::convertToString(double value) const {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    // d.dddddddddddddddddddde+X, correctly rounded to 21 significant digits.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                            std::chars_format::scientific, SIGNIFICANT_DIGITS - 1);
    (void)error; // 64 characters always hold 21 digits, a sign and a three-digit exponent
    const std::string_view scientific(buffer, size_t(end - buffer));

    std::string sign;
    std::string_view body = scientific;
    if (body.front() == '-') {
        sign = "-";
        body.remove_prefix(1);
    }
    const size_t ePos = body.find('e');
    std::string digits;
    digits.reserve(SIGNIFICANT_DIGITS);
    digits += body[0];
    digits += body.substr(2, ePos - 2);
    const int exponent = std::atoi(std::string(body.substr(ePos + 1)).c_str());

    if (exponent < -6 || exponent > 20) {
        const std::string exponentDigits = std::to_string(std::abs(exponent));
        return sign + digits.substr(0, 1) + "." + digits.substr(1) + "e" + (exponent < 0 ? "-" : "+") +
               exponentDigits;
    }
    if (exponent < 0) {
        return sign + "0." + std::string(size_t(-exponent - 1), '0') + digits;
    }
    const size_t before = size_t(exponent) + 1;
    if (before == digits.size()) {
        return sign + digits;
    }
    return sign + digits.substr(0, before) + "." + digits.substr(before);
}

double RealParameterProperties::convertFromString(const std::string& text) const {
    const std::optional<double> value = readReal(text);
    if (!value || !(*value >= getMinimumValue() && *value <= getMaximumValue())) {
        throw MusicProcessorError("RealParameterProperties.convertFromString failed");
    }
    return *value;
}

} // namespace engine
