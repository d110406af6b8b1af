// XmlUtils's reading of XML text: the engine's one use of pugixml, in a file of its own so that a build
// without pugixml (the WebAssembly one) leaves just this file out.
#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/util/XmlUtils.h"

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace engine {

namespace {

const std::string NOT_WELL_FORMED = "XML document is not well-formed: ";

void appendUtf8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | codePoint >> 6);
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | codePoint >> 12);
        out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | codePoint >> 18);
        out += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

/// The value of the character reference at the start of `text` ("&#65;", "&#x41;") and its length, or a
/// length of 0 when the text does not start with one.
std::pair<std::uint32_t, std::size_t> characterReference(std::string_view text) {
    if (text.size() < 4 || text[1] != '#') {
        return {0, 0};
    }
    const bool hexadecimal = text[2] == 'x';
    std::size_t i = hexadecimal ? 3 : 2;
    const std::size_t digitsStart = i;
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] != ';'; ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hexadecimal && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hexadecimal && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return {0, 0};
        }
        // Past U+10FFFF every value is refused alike; stop growing before it can wrap.
        value =
            value > 0x10FFFF ? value : value * (hexadecimal ? 16 : 10) + static_cast<std::uint32_t>(digit);
    }
    if (i == digitsStart || i == text.size()) {
        return {0, 0};
    }
    return {value, i + 1};
}

/// Text and attribute values with their references replaced: the five named ones and the character
/// references. pugixml is given the text with references left as they are, because it writes what a
/// reference to NUL stands for as the end of the value, silently cutting it short. Anything else after
/// an "&" stays as written, as pugixml leaves it.
std::string unescaped(std::string_view text) {
    static constexpr std::pair<std::string_view, char> NAMED[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t amp = text.find('&', at);
        out.append(text.substr(at, amp - at));
        if (amp == std::string_view::npos) {
            break;
        }
        const std::string_view rest = text.substr(amp);
        at = amp + 1;
        bool replaced = false;
        for (const auto& [name, character] : NAMED) {
            if (rest.starts_with(name)) {
                out += character;
                at = amp + name.size();
                replaced = true;
                break;
            }
        }
        if (replaced) {
            continue;
        }
        const auto [codePoint, length] = characterReference(rest);
        if (length == 0) {
            out += '&';
            continue;
        }
        if (!XmlUtils::isXmlCharacter(
                static_cast<std::int32_t>(std::min<std::uint32_t>(codePoint, 0x110000)))) {
            throw MusicProcessorError(NOT_WELL_FORMED +
                                      std::string(rest.substr(0, std::min<std::size_t>(length, 16))) +
                                      " refers to a character XML 1.0 does not allow");
        }
        appendUtf8(out, codePoint);
        at = amp + length;
    }
    return out;
}

XmlElement fromPugi(const pugi::xml_node& node, int depth) {
    XmlUtils::requireDepth(depth);
    XmlElement element(node.name());
    std::string text;
    for (const pugi::xml_attribute& attribute : node.attributes()) {
        element.appendAttribute(attribute.name(), unescaped(attribute.value()));
    }
    for (const pugi::xml_node& child : node.children()) {
        switch (child.type()) {
        case pugi::node_pcdata:
            text += unescaped(child.value());
            break;
        case pugi::node_cdata:
            text += child.value();
            break;
        case pugi::node_element:
            element.appendChild(fromPugi(child, depth + 1));
            break;
        default:
            break;
        }
    }
    element.setText(std::move(text));
    return element;
}

} // namespace

XmlElement XmlUtils::parseDocument(std::string_view text) {
    // pugixml would stop at a NUL and take what comes before it for the whole document, and it passes other
    // characters XML forbids through: the document is checked whole first.
    if (const auto fault = findCharacterFault(text)) {
        throw MusicProcessorError(NOT_WELL_FORMED + (fault->codePoint < 0
                                                         ? "not UTF-8 at byte " + std::to_string(fault->byte)
                                                         : characterName(fault->codePoint) + " at byte " +
                                                               std::to_string(fault->byte) +
                                                               ", a character XML 1.0 does not allow"));
    }
    pugi::xml_document document;
    // As a fragment, text and elements outside the root stay in the tree, so they can be refused below.
    const unsigned options =
        (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_ws_pcdata_single | pugi::parse_fragment;
    const pugi::xml_parse_result parsed =
        document.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
    if (!parsed) {
        const bool cutShort = parsed.status == pugi::status_end_element_mismatch &&
                              parsed.offset + 1 >= static_cast<std::ptrdiff_t>(text.size());
        throw MusicProcessorError(NOT_WELL_FORMED + parsed.description() + " at byte " +
                                  std::to_string(parsed.offset) +
                                  (cutShort ? " (the document ends before its elements are closed)" : ""));
    }
    pugi::xml_node root;
    for (const pugi::xml_node& node : document.children()) {
        if (node.type() == pugi::node_element) {
            if (root) {
                throw MusicProcessorError(NOT_WELL_FORMED + "more than one root element");
            }
            root = node;
        } else if ((node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) &&
                   std::string_view(node.value()).find_first_not_of(" \t\n\r\f\v") !=
                       std::string_view::npos) {
            throw MusicProcessorError(NOT_WELL_FORMED + "text outside the root element");
        }
    }
    if (!root) {
        throw MusicProcessorError(NOT_WELL_FORMED + "no root element");
    }
    return fromPugi(root, 1);
}

} // namespace engine
