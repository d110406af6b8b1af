#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct Request;

/// The proxies whose X-Forwarded-For is believed, and the client such a proxy names.
class TrustedProxies {
public:
    TrustedProxies() = default;
    /// Addresses or networks ("10.0.0.0/8", "::1"). Throws std::invalid_argument naming the bad one.
    explicit TrustedProxies(const std::vector<std::string>& proxies);

    bool empty() const { return _networks.empty(); }
    /// Whether the address (as text) is one of the trusted proxies.
    bool contains(std::string_view address) const;
    /// The client a trusted proxy forwards for: X-Forwarded-For read from its right end (every line of it,
    /// in order, as one list: a proxy appends to the last), skipping trusted proxies; the peer when the
    /// header names none.
    std::string clientOf(const Request& req) const;

private:
    struct Network {
        std::array<unsigned char, 16> bytes{};
        bool v6 = false;
        unsigned prefix = 0;
    };
    std::vector<Network> _networks;
};

/// An address as the server writes it: IPv4 for an IPv4-mapped IPv6 address; empty when it is none.
std::string normalAddress(std::string_view text);

} // namespace server
