/*
 * Holds a list of networks, tells whether an address lies in one of them, and uses that to walk
 * X-Forwarded-For back to the client. Configured, asked and forwarded addresses are all read by
 * parseAddress, so an IPv4-mapped IPv6 address compares as IPv4 everywhere. The constructor does
 * the parsing of networks once, and contains then only compares leading bits. clientOf does not
 * test the peer itself, so its caller asks contains about the peer first.
 */
#include "server/TrustedProxies.h"

#include "server/HeaderText.h"
#include "server/HttpMessage.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <charconv>
#include <optional>
#include <stdexcept>

namespace server {

namespace {

namespace ip = boost::asio::ip;

std::optional<ip::address> parseAddress(std::string_view text) {
    boost::system::error_code ec;
    auto a = ip::make_address(std::string(text), ec);
    if (ec)
        return std::nullopt;
    if (a.is_v6() && a.to_v6().is_v4_mapped())
        a = ip::make_address_v4(ip::v4_mapped, a.to_v6());
    return a;
}

// An IPv4 address fills the first 4 bytes and leaves the rest zero. The bytes alone do not tell
// the families apart, so callers must compare those too.
std::array<unsigned char, 16> bytesOf(const ip::address& a) {
    std::array<unsigned char, 16> out{};
    if (a.is_v6()) {
        const auto b = a.to_v6().to_bytes();
        std::copy(b.begin(), b.end(), out.begin());
    } else {
        const auto b = a.to_v4().to_bytes();
        std::copy(b.begin(), b.end(), out.begin());
    }
    return out;
}

} // namespace

std::string normalAddress(std::string_view text) {
    auto a = parseAddress(text);
    return a ? a->to_string() : std::string();
}

TrustedProxies::TrustedProxies(const std::vector<std::string>& proxies) {
    for (const std::string& text : proxies) {
        const auto slash = text.find('/');
        // Without a slash the position is npos and substr takes the whole text.
        auto a = parseAddress(std::string_view(text).substr(0, slash));
        if (!a)
            throw std::invalid_argument("\"" + text + "\" is not an address or a network");
        Network n;
        n.v6 = a->is_v6();
        n.bytes = bytesOf(*a);
        // The family is the one after unmapping, so a mapped IPv4 address takes a length of at
        // most 32.
        const unsigned maxBits = n.v6 ? 128 : 32;
        n.prefix = maxBits;
        if (slash != std::string::npos) {
            unsigned bits = 0;
            const char *first = text.data() + slash + 1, *last = text.data() + text.size();
            auto [end, ec] = std::from_chars(first, last, bits);
            if (ec != std::errc() || end != last || first == last || bits > maxBits)
                throw std::invalid_argument("\"" + text + "\" has a bad network length");
            n.prefix = bits;
        }
        _networks.push_back(n);
    }
}

bool TrustedProxies::contains(std::string_view address) const {
    if (_networks.empty())
        return false;
    auto a = parseAddress(address);
    if (!a)
        return false;
    const auto b = bytesOf(*a);
    for (const Network& n : _networks) {
        if (a->is_v6() != n.v6)
            continue;
        unsigned bits = n.prefix;
        bool same = true;
        // Compares byte by byte: a length of 12 takes 8 bits with mask 0xFF, then 4 with mask
        // 0xF0. Both sides are masked, so host bits in a configured network do no harm. Length 0
        // skips the loop and matches the whole family.
        for (std::size_t i = 0; bits > 0 && same; ++i) {
            const unsigned take = std::min(bits, 8u);
            const auto mask = static_cast<unsigned char>(0xFF << (8 - take));
            same = (n.bytes[i] & mask) == (b[i] & mask);
            bits -= take;
        }
        if (same)
            return true;
    }
    return false;
}

std::string TrustedProxies::clientOf(const Request& req) const {
    // Several X-Forwarded-For lines are one list in their order; the proxy's own hop is at its right end.
    std::string list;
    for (const auto& [name, value] : req.headers) {
        if (!equalsIgnoringCase(name, "X-Forwarded-For"))
            continue;
        if (!list.empty())
            list += ',';
        list += value;
    }
    std::string client = req.peerAddress;
    std::string_view rest = list;
    while (!rest.empty()) {
        const auto comma = rest.rfind(',');
        const std::string_view item =
            trimBlanks(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
        auto a = parseAddress(item);
        // An empty or unreadable item ends the walk and keeps the last address that could be read,
        // or the peer if there was none.
        if (!a)
            break;
        client = a->to_string();
        // The first address that is not a trusted proxy is the client; what stands left of it is
        // only that client's own claim. If all are trusted, the leftmost is returned.
        if (!contains(client))
            break;
    }
    return client;
}

} // namespace server
