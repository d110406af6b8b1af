#pragma once

#include "engine/util/XmlElement.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Lookups in an element tree, the number and flag texts of the XML form, and the XML text of a tree.
class XmlUtils {
public:
    /// The child elements called `name`, in document order. Fails with std::runtime_error "Failed finding xml
    /// value" when the element is null (nullptr or a null element) or has no such child.
    static std::vector<const XmlElement*> getXmlValue(const XmlElement* element, std::string_view name);
    /// The first attribute called `name`. Fails with std::runtime_error "Failed finding xml attribute" when
    /// the element is null or has no such attribute.
    static std::string getXmlAttributeValue(const XmlElement* element, std::string_view name);
    /// The text of the first child called `name`, or `defaultText` when the element is null or has none.
    static std::string getXmlValueDefault(const XmlElement* element, std::string_view name,
                                          std::string defaultText);
    /// The first attribute called `name`, or `defaultValue` when the element is null or has none.
    static std::string getXmlAttributeValueDefault(const XmlElement* element, std::string_view name,
                                                   std::string defaultValue);

    /// "true" or "false".
    static std::string flagToText(bool flag);
    /// True exactly for the text "true": other letter cases and every other text are false.
    static bool textToFlag(std::string_view text);
    /// Plain decimal, with a leading "-" for negative numbers.
    static std::string integerToText(std::int64_t value);
    /// The text read as a number (textToNumber), truncated toward zero and wrapped into 32 bits; a text that
    /// is not a finite number gives 0.
    static std::int32_t textToInt32(std::string_view text);
    static std::uint32_t textToUint32(std::string_view text);
    /// The shortest decimal text that reads back to the same value: whole numbers without a point, exponent
    /// form ("1e+21", "1e-7") from 1e21 up and below 1e-6, and "NaN", "Infinity", "-Infinity".
    static std::string realToText(double value);
    /// The text read as a number: white space around it is ignored, an empty text gives 0, and a text that is
    /// not a decimal number, "0x" with hexadecimal digits, or an infinity ("Infinity", with an optional sign)
    /// gives not-a-number.
    static double textToNumber(std::string_view text);

    /// Reads an XML document in UTF-8 and gives its root element. A document that is not well-formed fails
    /// with MusicProcessorError naming the fault and where it is; so does one that is not UTF-8 or holds a
    /// character XML 1.0 forbids (a NUL, most control characters), as itself or as a character reference
    /// ("&#1;"), which the writer refuses too. (In XmlUtilsParse.cpp, with pugixml.)
    static XmlElement parseDocument(std::string_view text);
    /// The document text of a tree, with a declaration and one element a line, indented. Every conforming
    /// XML 1.0 parser reads it back as the same tree: a tree that cannot be written so (a null root, a name
    /// that is not an XML name, text that is not UTF-8 or holds a character XML forbids, such as most
    /// control characters) is refused with MusicProcessorError saying where, and nothing is written.
    static std::string writeDocument(const XmlElement& root);

    /// Where a text stops being XML 1.0 character data: at bytes that are not UTF-8 (overlong forms and
    /// surrogates included), or at a character XML 1.0 forbids (NUL, most other control characters,
    /// U+FFFE and U+FFFF).
    struct CharacterFault {
        std::size_t byte = 0;       ///< the offset of the fault's first byte
        std::int32_t codePoint = 0; ///< the forbidden character, or -1 where the bytes are not UTF-8
    };
    /// The first fault of the text, or nothing when all of it is character data.
    static std::optional<CharacterFault> findCharacterFault(std::string_view text);
    /// Whether XML 1.0 allows the character in a document, as itself or as a character reference.
    static bool isXmlCharacter(std::int32_t codePoint);
    /// "U+" and at least four hexadecimal digits, for messages.
    static std::string characterName(std::int32_t codePoint);

    /// Throws MusicProcessorError when an element at `depth` (the root is 1) nests deeper than
    /// MAX_DOCUMENT_DEPTH.
    static void requireDepth(int depth);

    /// Documents nesting deeper than this are refused, so that no document can exhaust the stack.
    static constexpr int MAX_DOCUMENT_DEPTH = 256;
};

} // namespace engine
