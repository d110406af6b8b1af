/*
 * Checks how the client's address is worked out when requests come through proxies. The forwarded
 * addresses are read from the last one backwards, trusted proxies are skipped, and the first other
 * address is the client.
 */
#include "server/TrustedProxies.h"
#include "server/HttpMessage.h"

#include <gtest/gtest.h>
#include <stdexcept>

using server::Request;
using server::TrustedProxies;

namespace {

Request forwarded(std::string peer, std::vector<std::string> lines) {
    Request r;
    // Both addresses start out as the peer's, as for a request without forwarding headers.
    r.peerAddress = r.clientAddress = std::move(peer);
    for (auto& line : lines)
        r.headers.emplace_back("X-Forwarded-For", std::move(line));
    return r;
}

} // namespace

TEST(TrustedProxiesTest, TheClientIsTheLastHopNotATrustedProxyAcrossEveryHeaderLine) {
    const TrustedProxies proxies({"10.0.0.0/8", "::1"});
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* client;
    };
    const Case cases[] = {
        {"no header", {}, "10.1.2.3"},
        {"one hop", {"203.0.113.7"}, "203.0.113.7"},
        {"a client-written address before the proxy's", {"198.51.100.1, 203.0.113.7"}, "203.0.113.7"},
        // A proxy that adds its own line after the client's: the last line holds the real hop.
        {"two lines", {"198.51.100.1", "203.0.113.7"}, "203.0.113.7"},
        {"trusted hops skipped", {"203.0.113.7, 10.9.9.9", "10.0.0.5"}, "203.0.113.7"},
        {"garbage stops the walk", {"203.0.113.7, nonsense"}, "10.1.2.3"},
        {"mapped IPv4 written plainly", {"::ffff:203.0.113.9"}, "203.0.113.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(proxies.clientOf(forwarded("10.1.2.3", c.lines)), c.client);
    }
    EXPECT_TRUE(proxies.contains("10.200.0.1"));
    EXPECT_TRUE(proxies.contains("::1"));
    EXPECT_FALSE(proxies.contains("11.0.0.1"));
    EXPECT_FALSE(proxies.contains("not an address"));
}

TEST(TrustedProxiesTest, ABadAddressOrNetworkIsRefusedByName) {
    // An IPv4 prefix has at most 32 bits and an IPv6 prefix at most 128; an empty length, trailing
    // letters and host names are refused too.
    for (const char* bad : {"10.0.0.0/33", "10.0.0.0/", "example.org", "::1/129", "10.0.0.0/8x"}) {
        SCOPED_TRACE(bad);
        try {
            TrustedProxies proxies({bad});
            ADD_FAILURE() << "taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
        }
    }
}
