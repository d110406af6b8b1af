#include "engine/util/XmlUtils.h"

#include "engine/musicprocessor/MusicProcessorError.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace engine {

namespace {

bool isNull(const XmlElement* element) {
    return element == nullptr || element->isNull();
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double INFINITE = std::numeric_limits<double>::infinity();

// An unsigned decimal literal: digits, an optional fraction, an optional exponent; at least one digit before
// the exponent. Returns not-a-number when the text is anything else.
double readUnsignedDecimal(std::string_view text) {
    std::size_t i = 0;
    std::size_t mantissaDigits = 0;
    long long digitsBeforePoint = 0; // significant digits before the point, for the size of an overflow
    bool seenNonZero = false;
    long long leadingFractionZeros = 0;
    while (i < text.size() && isDigit(text[i])) {
        seenNonZero = seenNonZero || text[i] != '0';
        digitsBeforePoint += seenNonZero ? 1 : 0;
        ++mantissaDigits;
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            if (!seenNonZero && text[i] == '0') {
                ++leadingFractionZeros;
            }
            seenNonZero = seenNonZero || text[i] != '0';
            ++mantissaDigits;
            ++i;
        }
    }
    if (mantissaDigits == 0) {
        return NOT_A_NUMBER;
    }
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            ++i;
        }
        const std::size_t exponentStart = i;
        while (i < text.size() && isDigit(text[i])) {
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000'000LL);
            ++i;
        }
        if (i == exponentStart) {
            return NOT_A_NUMBER;
        }
        exponent = negative ? -exponent : exponent;
    }
    if (i != text.size()) {
        return NOT_A_NUMBER;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a double: the magnitude of the first significant digit decides which.
        const long long magnitude =
            digitsBeforePoint > 0 ? digitsBeforePoint + exponent : exponent - leadingFractionZeros;
        return magnitude > 0 ? INFINITE : 0.0;
    }
    if (error != std::errc() || end != text.data() + text.size()) {
        return NOT_A_NUMBER;
    }
    return value;
}

double readHexadecimal(std::string_view digits) {
    if (digits.empty()) {
        return NOT_A_NUMBER;
    }
    for (char c : digits) {
        if (!isHexDigit(c)) {
            return NOT_A_NUMBER;
        }
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::hex);
    if (error == std::errc::result_out_of_range) {
        return INFINITE;
    }
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return NOT_A_NUMBER;
    }
    return value;
}

// Truncates toward zero and wraps into 32 bits; not-a-number and the infinities give 0.
std::uint32_t wrapTo32Bits(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    constexpr double TWO_TO_32 = 4294967296.0;
    double wrapped = std::fmod(std::trunc(value), TWO_TO_32);
    if (wrapped < 0) {
        wrapped += TWO_TO_32;
    }
    return static_cast<std::uint32_t>(wrapped);
}

// Escapes what XML requires, and writes carriage returns and other control characters as character
// references so that a reader's line-end normalization cannot change them.
void appendEscaped(std::string& out, std::string_view text, bool inAttribute) {
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += inAttribute ? "&quot;" : "\"";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 && (inAttribute || (c != '\n' && c != '\t'))) {
                out += "&#" + std::to_string(static_cast<int>(c)) + ";";
            } else {
                out += c;
            }
        }
    }
}

bool isAllSpace(std::string_view text) {
    return trim(text).empty();
}

// Leaves and containers are written one element a line, indented. An element with both text and children
// (only foreign documents have them) is written without added white space, its text first, and white-space
// text as character references, so that reading gives back exactly the same tree.
void writeElement(std::string& out, const XmlElement& element, int depth, bool indented) {
    XmlUtils::requireDepth(depth);
    const std::string indent = indented ? std::string(static_cast<std::size_t>(2 * (depth - 1)), ' ') : "";
    const char* lineEnd = indented ? "\n" : "";
    out += indent + "<" + element.getName();
    for (const auto& [name, value] : element.getAttributes()) {
        out += " " + name + "=\"";
        appendEscaped(out, value, true);
        out += "\"";
    }
    const std::string& text = element.getText();
    const std::vector<XmlElement>& children = element.getChildren();
    if (text.empty() && children.empty()) {
        out += " />";
        out += lineEnd;
        return;
    }
    out += ">";
    if (!children.empty() && !text.empty()) {
        if (isAllSpace(text)) {
            for (char c : text) {
                out += "&#" + std::to_string(static_cast<int>(c)) + ";";
            }
        } else {
            appendEscaped(out, text, false);
        }
        for (const XmlElement& child : children) {
            writeElement(out, child, depth + 1, false);
        }
    } else if (!children.empty()) {
        out += lineEnd;
        for (const XmlElement& child : children) {
            writeElement(out, child, depth + 1, indented);
        }
        out += indent;
    } else {
        appendEscaped(out, text, false);
    }
    out += "</" + element.getName() + ">";
    out += lineEnd;
}

} // namespace

std::vector<const XmlElement*> XmlUtils::getXmlValue(const XmlElement* element, std::string_view name) {
    std::vector<const XmlElement*> found;
    if (!isNull(element)) {
        for (const XmlElement& child : element->getChildren()) {
            if (child.getName() == name) {
                found.push_back(&child);
            }
        }
    }
    if (found.empty()) {
        throw std::runtime_error("Failed finding xml value");
    }
    return found;
}

std::string XmlUtils::getXmlAttributeValue(const XmlElement* element, std::string_view name) {
    if (!isNull(element)) {
        for (const auto& [attributeName, value] : element->getAttributes()) {
            if (attributeName == name) {
                return value;
            }
        }
    }
    throw std::runtime_error("Failed finding xml attribute");
}

std::string XmlUtils::getXmlValueDefault(const XmlElement* element, std::string_view name,
                                         std::string defaultText) {
    const XmlElement* child = isNull(element) ? nullptr : element->findChild(name);
    return child != nullptr ? child->getText() : defaultText;
}

std::string XmlUtils::getXmlAttributeValueDefault(const XmlElement* element, std::string_view name,
                                                  std::string defaultValue) {
    try {
        return getXmlAttributeValue(element, name);
    } catch (const std::runtime_error&) {
        return defaultValue;
    }
}

std::string XmlUtils::flagToText(bool flag) {
    return flag ? "true" : "false";
}

bool XmlUtils::textToFlag(std::string_view text) {
    return text == "true";
}

std::string XmlUtils::integerToText(std::int64_t value) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::int32_t XmlUtils::textToInt32(std::string_view text) {
    return static_cast<std::int32_t>(wrapTo32Bits(textToNumber(text)));
}

std::uint32_t XmlUtils::textToUint32(std::string_view text) {
    return wrapTo32Bits(textToNumber(text));
}

std::string XmlUtils::realToText(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    if (value == 0) {
        // Keeps the sign of a negative zero, so the text reads back to the very same value.
        return std::signbit(value) ? "-0" : "0";
    }
    // The shortest digits that read back to the value, as d.ddde[+-]x.
    std::array<char, 40> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    std::string_view scientific(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    std::string sign;
    if (scientific.front() == '-') {
        sign = "-";
        scientific.remove_prefix(1);
    }
    const std::size_t ePosition = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, ePosition)) {
        if (c != '.') {
            digits += c;
        }
    }
    int exponent = 0;
    const std::string_view exponentText = scientific.substr(ePosition + 1);
    std::from_chars(exponentText.data() + (exponentText.front() == '+' ? 1 : 0),
                    exponentText.data() + exponentText.size(), exponent);
    const int digitCount = static_cast<int>(digits.size());
    const int pointPosition = exponent + 1; // digits before the decimal point
    if (digitCount <= pointPosition && pointPosition <= 21) {
        return sign + digits + std::string(static_cast<std::size_t>(pointPosition - digitCount), '0');
    }
    if (0 < pointPosition && pointPosition <= 21) {
        return sign + digits.substr(0, static_cast<std::size_t>(pointPosition)) + "." +
               digits.substr(static_cast<std::size_t>(pointPosition));
    }
    if (-6 < pointPosition && pointPosition <= 0) {
        return sign + "0." + std::string(static_cast<std::size_t>(-pointPosition), '0') + digits;
    }
    std::string text = sign + digits.substr(0, 1);
    if (digitCount > 1) {
        text += "." + digits.substr(1);
    }
    return text + "e" + (exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
}

double XmlUtils::textToNumber(std::string_view text) {
    text = trim(text);
    if (text.empty()) {
        return 0.0;
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return readHexadecimal(text.substr(2));
    }
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const double magnitude = text == "Infinity" ? INFINITE : readUnsignedDecimal(text);
    return negative ? -magnitude : magnitude;
}

void XmlUtils::requireDepth(int depth) {
    if (depth > XmlUtils::MAX_DOCUMENT_DEPTH) {
        throw MusicProcessorError("XML document nests elements deeper than " +
                                  std::to_string(XmlUtils::MAX_DOCUMENT_DEPTH) + " levels");
    }
}

std::string XmlUtils::writeDocument(const XmlElement& root) {
    std::string out = "<?xml version=\"1.0\"?>\n";
    if (!root.isNull()) {
        writeElement(out, root, 1, true);
    }
    return out;
}

} // namespace engine
