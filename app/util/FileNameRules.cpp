#include "app/util/FileNameRules.h"

namespace app::FileNameRules {

namespace {
// The code point that starts at `at` (advanced past it); U+FFFD for a byte that starts none.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const int length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
    if (length == 0 || at + length > text.size()) {
        ++at;
        return 0xFFFD;
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i)
        c = (c << 6) | (byte(at + i) & 0x3F);
    at += length;
    return c;
}

// Unicode's white space, which shows as nothing in a name.
bool isBlank(char32_t c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

bool isAllBlank(std::string_view text) {
    for (std::size_t at = 0; at < text.size();)
        if (!isBlank(nextCodePoint(text, at)))
            return false;
    return true;
}

// Characters, not bytes: a UTF-8 continuation byte does not start one.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}
} // namespace

std::string fileNameOf(std::string_view name, std::string_view extension) {
    std::string file(name);
    file += '.';
    file += extension;
    return file;
}

std::string checkFileName(std::string_view name, std::string_view extension) {
    // Blanks alone would name a file that the library lists without a name.
    if (isAllBlank(name))
        return "Please type a name for the recording.";
    if (name == "." || name == "..")
        return "\"" + std::string(name) + "\" cannot be used as a name. Please type another name.";
    if (name.find_first_of("/\\") != std::string_view::npos)
        return "The name cannot contain / or \\. Please type another name.";
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f)
            return "The name contains a control character. Please type another name.";
        if (std::string_view(":*?\"<>|").find(ch) != std::string_view::npos)
            return "The name cannot contain any of : * ? \" < > |. Please type another name.";
    }
    const std::size_t bytes = name.size() + 1 + extension.size();
    if (bytes > MAX_FILE_NAME_BYTES) {
        const std::size_t room = MAX_FILE_NAME_BYTES - (bytes - name.size());
        // In plain letters a byte is a character the user can count; other letters take 2 to 4 bytes.
        if (characterCount(name) == name.size())
            return "The name is too long: it has " + std::to_string(name.size()) +
                   " characters, and with \"." + std::string(extension) + "\" a name can have at most " +
                   std::to_string(room) + ". Please type a shorter name.";
        return "The name is too long: with \"." + std::string(extension) +
               "\" a file name can take at most " + std::to_string(MAX_FILE_NAME_BYTES) +
               " bytes, and this one takes " + std::to_string(bytes) +
               " (letters such as \xC3\xA9 or \xE6\x97\xA5 take 2 to 4 bytes each). Please type a shorter "
               "name.";
    }
    return {};
}

} // namespace app::FileNameRules
