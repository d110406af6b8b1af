/*
 * Builds the sharing server's addresses and reads the stored name out of an upload's answer. The
 * page addresses start from originOf, so a path or query in a server address with a scheme does
 * not carry over. storedNameFrom yields the bare name, and sharePageUrl percent-encodes the name
 * it is given.
 */
#include "app/util/UploadProtocol.h"

namespace app::UploadProtocol {

namespace {
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
} // namespace

std::string originOf(std::string_view serverUrl) {
    const auto scheme = serverUrl.find("://");
    if (scheme == std::string_view::npos)
        return std::string(serverUrl);
    // The search starts behind "://", whose slashes would end the origin at once. With no path,
    // find_first_of gives npos and substr keeps the whole address.
    const auto end = serverUrl.find_first_of("/?#", scheme + 3);
    return std::string(serverUrl.substr(0, end));
}

std::string homePageUrl(std::string_view serverUrl) {
    return originOf(serverUrl) + "/";
}

std::string uploadUrl(std::string_view serverUrl) {
    return originOf(serverUrl) + std::string(UPLOAD_PATH);
}

std::string sharePageUrl(std::string_view serverUrl, std::string_view storedName) {
    return originOf(serverUrl) + std::string(SHARE_PATH) + "?" + std::string(AUDIO_KEY) + "=" +
           percentEncode(storedName);
}

std::string percentEncode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Unsigned, so that c >> 4 stays within HEX for bytes above 127: 0xE9 becomes "%E9".
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0xf];
        }
    }
    return out;
}

std::optional<std::string> storedNameFrom(std::string_view answer) {
    if (!answer.starts_with(ANSWER_OK))
        return std::nullopt;
    std::string_view name = answer.substr(ANSWER_OK.size());
    while (!name.empty() && isBlank(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && isBlank(name.back()))
        name.remove_suffix(1);
    if (name.empty())
        return std::nullopt;
    return std::string(name);
}

} // namespace app::UploadProtocol
