#include "server/ByteRange.h"

#include <charconv>
#include <optional>

namespace server {

namespace {

std::optional<std::uint64_t> number(std::string_view s) {
    if (s.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

ByteRange ByteRange::parse(std::string_view header, std::uint64_t fileSize) {
    ByteRange whole;
    header = trim(header);
    constexpr std::string_view UNIT = "bytes=";
    if (header.substr(0, UNIT.size()) != UNIT)
        return whole;
    std::string_view rangeSet = trim(header.substr(UNIT.size()));
    if (rangeSet.find(',') != std::string_view::npos)
        return whole;
    auto dash = rangeSet.find('-');
    if (dash == std::string_view::npos)
        return whole;
    std::string_view from = trim(rangeSet.substr(0, dash)), to = trim(rangeSet.substr(dash + 1));

    ByteRange out;
    out.kind = Kind::Part;
    if (from.empty()) { // the last N bytes
        auto n = number(to);
        if (!n)
            return whole;
        if (*n == 0 || fileSize == 0)
            return {Kind::Unsatisfiable, 0, 0};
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
    out.last = last && *last < fileSize ? *last : fileSize - 1;
    return out;
}

} // namespace server
