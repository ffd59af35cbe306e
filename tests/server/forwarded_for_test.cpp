// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/ForwardedFor.h"
#include "support/RawHttp.h"
#include "support/ServicesWorld.h"

namespace gorlanth {
namespace {

using server::ClientBehindProxy;

TEST(ForwardedForTest, TheHeaderCountsOnlyFromANamedProxy) {
    const std::vector<std::string> proxies = {"127.0.0.1", "::1", "10.0.0.2"};
    struct Case {
        const char* what;
        const char* peer;
        const char* header;  // nullptr: none
        const char* client;
    };
    const Case cases[] = {
        {"a named proxy's client", "127.0.0.1", "203.0.113.7", "203.0.113.7"},
        {"what the client itself wrote is left of what the proxy appended", "127.0.0.1",
         "198.51.100.1, 203.0.113.7", "203.0.113.7"},
        {"a chain of named proxies is walked past", "127.0.0.1", "203.0.113.7, 10.0.0.2", "203.0.113.7"},
        {"an IPv6 client, written the one way", "::1", " 2001:DB8:0:0::5 ", "2001:db8::5"},
        {"anyone else's header is ignored", "127.0.0.9", "203.0.113.7", "127.0.0.9"},
        {"no header", "127.0.0.1", nullptr, "127.0.0.1"},
        {"a malformed entry leaves the peer", "127.0.0.1", "203.0.113.7, unknown", "127.0.0.1"},
        {"an empty entry leaves the peer", "127.0.0.1", "203.0.113.7,", "127.0.0.1"},
        {"a port is no address", "127.0.0.1", "203.0.113.7:443", "127.0.0.1"},
        {"only proxies: the peer", "127.0.0.1", "10.0.0.2", "127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string header = c.header ? c.header : "";
        EXPECT_EQ(ClientBehindProxy(c.peer, c.header ? &header : nullptr, proxies), c.client);
    }
    const std::string huge = std::string(5000, ' ') + "203.0.113.7";
    EXPECT_EQ(ClientBehindProxy("127.0.0.1", &huge, proxies), "127.0.0.1")
        << "a long header is not a proxy's";
    const std::string one = "203.0.113.7";
    EXPECT_EQ(ClientBehindProxy("127.0.0.1", &one, {}), "127.0.0.1") << "no proxy named: never";
}

TEST(ForwardedForTest, BehindANamedProxyEachClientHasItsOwnAllowance) {
    server::ServicesServerOptions options;
    options.limits.accountsPerMinute = 1;
    options.trustedProxies = {"127.0.0.1"};
    testing::ServicesWorld world(options);
    const int port = world.server->Port(server::Listener::Main);
    const auto signIn = [&](const char* from, const std::string& forwarded) {
        testing::RawHttp raw(port, from);
        EXPECT_TRUE(raw.Send("POST /cloud/auth/anonymous HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n" +
                             (forwarded.empty() ? "" : "X-Forwarded-For: " + forwarded + "\r\n") + "\r\n"));
        return testing::RawHttp::Status(raw.ReadAnswer(1));
    };
    EXPECT_EQ(signIn("127.0.0.1", "203.0.113.1"), 200);
    EXPECT_EQ(signIn("127.0.0.1", "203.0.113.1"), 429) << "the same client behind the proxy";
    EXPECT_EQ(signIn("127.0.0.1", "203.0.113.2"), 200) << "another client behind the same proxy";
    // Not a named proxy: its header is its own word and does not buy another allowance.
    EXPECT_EQ(signIn("127.0.0.3", "203.0.113.3"), 200);
    EXPECT_EQ(signIn("127.0.0.3", "203.0.113.4"), 429);
}

TEST(ForwardedForTest, TheConsoleCookieIsSecureOnlyWhenANamedProxySaysTheClientCameOverTls) {
    server::ServicesServerOptions options;
    options.trustedProxies = {"127.0.0.1"};
    testing::ServicesWorld world(options);
    const int port = world.server->Port(server::Listener::Main);
    const std::string body = "{\"token\":\"" + world.OperatorToken() + "\"}";
    struct Case {
        const char* what;
        const char* peer;
        const char* proto;  // nullptr: no header
        bool secure;
    };
    const Case cases[] = {
        {"the named proxy took the page over TLS", "127.0.0.1", "https", true},
        {"the proxy's value in other letters and spaces", "127.0.0.1", " HTTPS ", true},
        {"the named proxy took it over plain HTTP", "127.0.0.1", "http", false},
        {"a list is not what our proxy sends", "127.0.0.1", "https, http", false},
        {"plain loopback HTTP with no proxy header", "127.0.0.1", nullptr, false},
        {"anyone else's word for it", "127.0.0.4", "https", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::RawHttp raw(port, c.peer);
        ASSERT_TRUE(
            raw.Send("POST /console/api/signin HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n" +
                     (c.proto ? "X-Forwarded-Proto: " + std::string(c.proto) + "\r\n" : std::string()) +
                     "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
        const std::string answer = raw.ReadAnswer(2);
        ASSERT_EQ(testing::RawHttp::Status(answer), 200) << answer;
        const auto at = answer.find("Set-Cookie: ");
        ASSERT_NE(at, std::string::npos) << answer;
        const std::string cookie = answer.substr(at, answer.find("\r\n", at) - at);
        EXPECT_EQ(cookie.find("; Secure") != std::string::npos, c.secure) << cookie;
    }
}

}  // namespace
}  // namespace gorlanth
