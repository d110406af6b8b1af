/*
 * Writes an element tree out as XML text, and gives lookups and number conversions for reading
 * values back out of such a tree. Writing starts in writeDocument, which hands the root to a
 * recursive writer; that checks the depth, names and texts of an element before appending any of
 * its markup to one shared string. The character checks rest on a single UTF-8 decoder, and the
 * parser calls the same fault search and depth check, so both directions accept the same
 * characters and nesting. No state is kept between calls. Lookups treat nullptr and an element
 * with an empty name alike.
 */
#include "engine/util/XmlUtils.h"

#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/util/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace engine {

namespace {

bool isNull(const XmlElement* element) {
    return element == nullptr || element->isNull();
}

// Truncates toward zero and wraps into 32 bits; not-a-number and the infinities give 0.
std::uint32_t wrapTo32Bits(double value) {
    // Must come first: fmod of an infinity is not-a-number, and converting that to an integer is
    // undefined.
    if (!std::isfinite(value)) {
        return 0;
    }
    constexpr double TWO_TO_32 = 4294967296.0;
    double wrapped = std::fmod(std::trunc(value), TWO_TO_32);
    // fmod keeps the sign of its first argument, so a negative remainder is moved up into the
    // unsigned range: -1 becomes 4294967295, while 4294967301 has already become 5.
    if (wrapped < 0) {
        wrapped += TWO_TO_32;
    }
    return static_cast<std::uint32_t>(wrapped);
}

// Escapes what XML requires, and writes carriage returns, tabs and line feeds in attributes as character
// references so that a reader's normalization cannot change them (the text is checked before).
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
            // Attribute values are written between double quotes, so a quote would end one early;
            // in element text it is harmless and stays as it is.
            out += inAttribute ? "&quot;" : "\"";
            break;
        default:
            // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
            // negative there, compare below 0x20 and be written as bogus references. Only values
            // under 0x20 get to the reference, so its number is never negative.
            if (static_cast<unsigned char>(c) < 0x20 && (inAttribute || (c != '\n' && c != '\t'))) {
                out += "&#" + std::to_string(static_cast<int>(c)) + ";";
            } else {
                out += c;
            }
        }
    }
}

// The next UTF-8 code point of `text` from `at`, moving `at` past it; -1 for bytes that are not UTF-8
// (overlong forms and surrogates included).
std::int32_t nextCodePoint(std::string_view text, std::size_t& at) {
    // Reads without a bounds check, so callers must pass `at` below the size of the text.
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) {
        return lead;
    }
    int length = 0;
    std::int32_t codePoint = 0;
    // The lead byte's high bits tell how many continuation bytes follow, and its low bits start
    // the value. For C3 A9, one byte follows and 0x03 is kept; the loop then makes 0x03 << 6 |
    // 0x29 = 0xE9.
    if ((lead & 0xE0) == 0xC0) {
        length = 1;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3;
        codePoint = lead & 0x07;
    } else {
        // A continuation byte without a lead (0x80 to 0xBF), or a lead of 0xF8 and up.
        return -1;
    }
    for (int i = 0; i < length; ++i) {
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            return -1;
        }
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    // Indexed by the number of continuation bytes: the least value that needs that many. C0 80
    // decodes to 0, below 0x80, and is refused as overlong.
    constexpr std::int32_t SMALLEST[] = {0, 0x80, 0x800, 0x10000};
    if (codePoint < SMALLEST[length] || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return -1;
    }
    return codePoint;
}

// The characters XML 1.0 allows in a document, as themselves or as character references.
bool isXmlChar(std::int32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool isNameStartChar(std::int32_t c) {
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(std::int32_t c) {
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The text with every byte outside printable ASCII as \xNN, for messages.
std::string printable(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            // The two hexadecimal digits are the byte's high and low halves, so byte 0xC3 shows as
            // \xC3.
            out += std::string("\\x") + HEX[byte >> 4] + HEX[byte & 0xF];
        }
    }
    return out;
}

// Refuses, before anything is written, a text that no conforming parser would read back: XML 1.0 has no
// form at all, not even a character reference, for most control characters.
void requireXmlText(std::string_view text, const std::string& where) {
    if (const auto fault = XmlUtils::findCharacterFault(text)) {
        throw MusicProcessorError("Cannot write XML: " + where +
                                  (fault->codePoint < 0
                                       ? " is not UTF-8 at byte " + std::to_string(fault->byte)
                                       : " holds " + XmlUtils::characterName(fault->codePoint) +
                                             ", a character XML 1.0 does not allow"));
    }
}

void requireXmlName(std::string_view name) {
    bool first = true;
    // `first` is cleared in the loop's step, after the body has run, so only the first code point
    // faces the stricter test: "a1" passes and "1a" is refused.
    for (std::size_t at = 0; at < name.size(); first = false) {
        const std::int32_t c = nextCodePoint(name, at);
        if (c < 0 || !(first ? isNameStartChar(c) : isNameChar(c))) {
            throw MusicProcessorError("Cannot write XML: \"" + printable(name) + "\" is not an XML name");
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
    // Checked before the recursion below can go further, which bounds the stack used. A child is
    // written at depth + 1, so the element at level 257 is the one that throws.
    XmlUtils::requireDepth(depth);
    requireXmlName(element.getName());
    for (const auto& [name, value] : element.getAttributes()) {
        requireXmlName(name);
        requireXmlText(value, "the attribute " + name + " of <" + element.getName() + ">");
    }
    requireXmlText(element.getText(), "the text of <" + element.getName() + ">");
    // Two spaces a level, none for the root: depth 3 gives four.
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
        // A parser may drop white space standing alone beside elements, as parseDocument's options
        // do. As a reference, a single space becomes "&#32;", which is not taken for white space
        // and is turned back afterwards.
        if (isAllSpace(text)) {
            for (char c : text) {
                out += "&#" + std::to_string(static_cast<int>(c)) + ";";
            }
        } else {
            appendEscaped(out, text, false);
        }
        for (const XmlElement& child : children) {
            // Passing false switches indentation off for the whole subtree, since any line break
            // added inside would count as content to a reader.
            writeElement(out, child, depth + 1, false);
        }
    } else if (!children.empty()) {
        out += lineEnd;
        for (const XmlElement& child : children) {
            writeElement(out, child, depth + 1, indented);
        }
        out += indent;
    } else {
        // A leaf's text sits directly between its tags, because white space added there would
        // become part of it.
        appendEscaped(out, text, false);
    }
    out += "</" + element.getName() + ">";
    out += lineEnd;
}

} // namespace

// The pointers lead into the element's own child list, so they hold only while that tree lives and
// its children are not changed. A returned list is never empty.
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
    // The default stands in for a missing child only: a child that is there with empty text gives
    // the empty text.
    const XmlElement* child = isNull(element) ? nullptr : element->findChild(name);
    return child != nullptr ? child->getText() : defaultText;
}

std::string XmlUtils::getXmlAttributeValueDefault(const XmlElement* element, std::string_view name,
                                                  std::string defaultValue) {
    // The throwing lookup does the search, and its failure selects the default. An attribute
    // present with an empty value is returned empty.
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
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room and its error code needs no check.
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::int32_t XmlUtils::textToInt32(std::string_view text) {
    // The unsigned result is reinterpreted as two's complement: "-1" wraps to 4294967295 and comes
    // back as -1, and "2147483648" gives -2147483648.
    return static_cast<std::int32_t>(wrapTo32Bits(textToNumber(text)));
}

std::uint32_t XmlUtils::textToUint32(std::string_view text) {
    return wrapTo32Bits(textToNumber(text));
}

std::string XmlUtils::realToText(double value) {
    return formatReal(value, RealTextForm::Shortest);
}

double XmlUtils::textToNumber(std::string_view text) {
    // Unreadable text becomes not-a-number here, which the integer readers above then turn into 0.
    return readReal(text, InfinityWord::Accepted).value_or(std::numeric_limits<double>::quiet_NaN());
}

std::optional<XmlUtils::CharacterFault> XmlUtils::findCharacterFault(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        // Kept because decoding moves `at` past the character, while the fault must name its first
        // byte. In C3 A9 01 the fault is at byte 2, with code point 1.
        const std::size_t start = at;
        const std::int32_t c = nextCodePoint(text, at);
        if (c < 0 || !isXmlChar(c)) {
            return CharacterFault{start, c};
        }
    }
    return std::nullopt;
}

bool XmlUtils::isXmlCharacter(std::int32_t codePoint) {
    return isXmlChar(codePoint);
}

std::string XmlUtils::characterName(std::int32_t codePoint) {
    // Room for "U+", the eight digits a 32-bit value can need, and the terminator. Code point 1
    // gives "U+0001".
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(codePoint));
    return code;
}

void XmlUtils::requireDepth(int depth) {
    if (depth > XmlUtils::MAX_DOCUMENT_DEPTH) {
        throw MusicProcessorError("XML document nests elements deeper than " +
                                  std::to_string(XmlUtils::MAX_DOCUMENT_DEPTH) + " levels");
    }
}

std::string XmlUtils::writeDocument(const XmlElement& root) {
    if (root.isNull()) {
        throw MusicProcessorError("Cannot write XML: a document needs a root element");
    }
    // The text is built in a local string, so when an element deep in the tree is refused, the
    // part already written is discarded with it and the caller gets only the exception.
    std::string out = "<?xml version=\"1.0\"?>\n";
    writeElement(out, root, 1, true);
    return out;
}

} // namespace engine
