#pragma once

// Reading UTF-8 text one character at a time, for the checks and the names the server makes of titles.
#include <cstdint>
#include <string_view>

namespace server {

struct Utf8Character {
    std::size_t length; ///< bytes taken: the character's, or 1 for a byte that starts no valid character
    std::uint32_t codePoint;
    bool valid; ///< false for a stray byte, a cut sequence, an overlong form, a surrogate or beyond U+10FFFF
};

/// The character that starts at byte `at` of `text` (which must be inside it).
inline Utf8Character utf8CharacterAt(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    const std::size_t len = c < 0x80             ? 1
                            : (c & 0xE0) == 0xC0 ? 2
                            : (c & 0xF0) == 0xE0 ? 3
                            : (c & 0xF8) == 0xF0 ? 4
                                                 : 0;
    if (len == 0 || at + len > text.size())
        return {1, c, false};
    std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(text[at + k]);
        if ((cc & 0xC0) != 0x80)
            return {1, c, false};
        cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr std::uint32_t MIN_FOR_LENGTH[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < MIN_FOR_LENGTH[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {1, c, false};
    return {len, cp, true};
}

} // namespace server
