/*
 * Looks up headers and query values, builds answers and turns refusals into text answers. Header
 * lookups walk the stored pairs in order and compare names without regard to case, so the first
 * match wins. The query stays undecoded in the request and is split and decoded on each call. An
 * answer holds either text or an open file, whose descriptor has one owner that closes it.
 */
#include "server/HttpMessage.h"
#include "server/HeaderText.h"

#include <algorithm>
#include <unistd.h>

namespace server {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// Percent-decodes a query key or value ('+' is a blank); a malformed escape is kept as it is.
std::string decodeQueryPart(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            // Both digits were checked, so neither is -1: "%41" gives 4 * 16 + 1 = 65, the letter
            // A.
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

std::string_view Request::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (equalsIgnoringCase(k, name))
            return v;
    return {};
}

bool Request::hasHeader(std::string_view name) const {
    for (const auto& h : headers)
        if (equalsIgnoringCase(h.first, name))
            return true;
    return false;
}

std::vector<std::string> Request::queryValues(std::string_view key) const {
    std::vector<std::string> out;
    std::string_view rest = query;
    while (!rest.empty()) {
        // Split before decoding, so an escaped '&' or '=' stays part of its key or value. For the
        // key "a", "a=1&a&b=2" gives "1" and an empty text.
        const auto amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        const auto eq = pair.find('=');
        if (decodeQueryPart(pair.substr(0, eq)) != key)
            continue;
        out.push_back(eq == std::string_view::npos ? std::string() : decodeQueryPart(pair.substr(eq + 1)));
    }
    return out;
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (_fd >= 0)
            ::close(_fd);
        // The source gives up the descriptor, so it is closed once.
        _fd = std::exchange(other._fd, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (_fd >= 0)
        ::close(_fd);
}

void Response::setHeader(std::string name, std::string value) {
    for (auto& [k, v] : headers) {
        if (equalsIgnoringCase(k, name)) {
            v = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
}

std::string_view Response::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (equalsIgnoringCase(k, name))
            return v;
    return {};
}

void Response::setContent(std::string text, std::string contentType) {
    body = std::move(text);
    // Closes a file set earlier; otherwise bodyBytes() would still count the file and not the
    // text.
    file = UniqueFd();
    setHeader("Content-Type", std::move(contentType));
}

Response Refusal::toResponse() const {
    Response r;
    r.status = status;
    r.setContent("Error: " + reason + "\n", "text/plain; charset=utf-8");
    // A wait of 0 seconds goes out as 1.
    if (retryAfter)
        r.setHeader("Retry-After", std::to_string(std::max<long long>(1, retryAfter->count())));
    return r;
}

} // namespace server
