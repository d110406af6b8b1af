#include "engine/util/XmlUtils.h"

#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/util/NumberText.h"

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
    return trimWhiteSpace(text).empty();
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
    return formatReal(value, RealTextForm::Shortest);
}

double XmlUtils::textToNumber(std::string_view text) {
    return readReal(text, InfinityWord::Accepted).value_or(std::numeric_limits<double>::quiet_NaN());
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
