/*
 * Turns a Range header and a file size into the bytes to send. Text it cannot use falls back to
 * the whole file, while a well-formed range that lies outside the file is unsatisfiable.
 */
#include "server/ByteRange.h"
#include "server/HeaderText.h"

#include <charconv>
#include <optional>

namespace server {

namespace {

std::optional<std::uint64_t> number(std::string_view s) {
    if (s.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be digits: a sign, a trailing letter or a number past 64 bits gives
    // nullopt.
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

} // namespace

ByteRange ByteRange::parse(std::string_view header, std::uint64_t fileSize) {
    ByteRange whole;
    header = trimBlanks(header);
    constexpr std::string_view UNIT = "bytes=";
    if (header.substr(0, UNIT.size()) != UNIT)
        return whole;
    std::string_view rangeSet = trimBlanks(header.substr(UNIT.size()));
    if (rangeSet.find(',') != std::string_view::npos)
        return whole;
    auto dash = rangeSet.find('-');
    if (dash == std::string_view::npos)
        return whole;
    std::string_view from = trimBlanks(rangeSet.substr(0, dash)), to = trimBlanks(rangeSet.substr(dash + 1));

    ByteRange out;
    out.kind = Kind::Part;
    if (from.empty()) { // the last N bytes
        auto n = number(to);
        if (!n)
            return whole;
        if (*n == 0 || fileSize == 0)
            return {Kind::Unsatisfiable, 0, 0};
        // Of 1000 bytes, the last 200 are 800 to 999, and the last 5000 are 0 to 999. An empty
        // file has returned above, so fileSize - 1 cannot wrap.
        out.first = *n >= fileSize ? 0 : fileSize - *n;
        out.last = fileSize - 1;
        return out;
    }
    auto first = number(from);
    if (!first)
        return whole;
    std::optional<std::uint64_t> last;
    if (!to.empty()) {
        last = number(to);
        if (!last || *last < *first)
            return whole;
    }
    if (*first >= fileSize)
        return {Kind::Unsatisfiable, 0, 0};
    out.first = *first;
    // Of 1000 bytes, "900-2000" is cut to 900 to 999 and "500-" runs to 999.
    out.last = last && *last < fileSize ? *last : fileSize - 1;
    return out;
}

} // namespace server
