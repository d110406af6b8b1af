#include "app/util/FileNameRules.h"

namespace app::FileNameRules {

namespace {
bool isBlank(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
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
    bool blank = true;
    for (const char c : name)
        blank = blank && isBlank(static_cast<unsigned char>(c));
    if (blank)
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
