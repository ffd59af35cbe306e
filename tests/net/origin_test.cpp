// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/net/Origin.h"

namespace gorlanth {
namespace {

TEST(OriginTest, AnAddressHasTheOriginOfItsSchemeHostAndPort) {
    struct Case {
        const char* url;
        std::optional<std::string> origin;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/services", "http://127.0.0.1:8080"},
        {"HTTP://LocalHost:8080/forms/payout?x=1#y", "http://localhost:8080"},
        {"http://127.0.0.1/forms", "http://127.0.0.1:80"},
        {"https://127.0.0.1/forms", "https://127.0.0.1:443"},
        {"http://127.0.0.1:080?q", "http://127.0.0.1:80"},
        {"http://[::1]:9000/x", "http://[::1]:9000"},
        {"http://[::1]/x", "http://[::1]:80"},
        {"http://127.0.0.1:", "http://127.0.0.1:80"},
        // A host a reader could take for another: the part before "@" looks like one.
        {"http://127.0.0.1:8080@127.0.0.2:8080/forms", std::nullopt},
        {"ftp://127.0.0.1/forms", std::nullopt},
        {"127.0.0.1:8080/forms", std::nullopt},
        {"http:///forms", std::nullopt},
        {"http://127.0.0.1:80a/", std::nullopt},
        {"http://127.0.0.1:65536/", std::nullopt},
        {"http://127.0.0.1:0/", std::nullopt},
        {"http://[::1/", std::nullopt},
        {"http://[::1]x/", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(OriginOf(c.url), c.origin);
    }
}

TEST(OriginTest, OnlyTheSameSchemeHostAndPortAreTheSameOrigin) {
    const std::string services = "http://127.0.0.1:8080/services";
    struct Case {
        const char* url;
        bool same;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/forms/payout/formResponse", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.0.0.1:8081/forms/payout/formResponse", false},
        {"https://127.0.0.1:8080/forms/payout/formResponse", false},
        {"http://127.0.0.2:8080/forms/payout/formResponse", false},
        {"http://localhost:8080/forms/payout/formResponse", false},
        {"http://127.0.0.1:8080.example/forms", false},
        {"http://127.0.0.1:8080@evil:8080/forms", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(SameOrigin(c.url, services), c.same);
        EXPECT_EQ(SameOrigin(services, c.url), c.same);
    }
    EXPECT_FALSE(SameOrigin("not an address", "not an address")) << "no origin is no one's";
}

}  // namespace
}  // namespace gorlanth
