// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "support/PgCluster.h"
#include "support/ServicesWorld.h"

namespace gorlanth {
namespace {

using nlohmann::json;
using testing::PgCluster;
using testing::ServicesWorld;

enum class Backend { Sqlite, Postgres };
void PrintTo(Backend b, std::ostream* os) {
    *os << (b == Backend::Sqlite ? "Sqlite" : "Postgres");
}

/// What the server refuses of a text does not depend on where it keeps it: PostgreSQL cannot keep a NUL
/// or bytes that are not UTF-8, so neither back end takes them.
class ServicesTextTest : public ::testing::TestWithParam<Backend> {
  protected:
    // A skip raised here also keeps the test body from running, so the body may use `world`
    // without a null check. For SQLite `databaseUrl` keeps its default and `cluster` stays null.
    void SetUp() override {
        server::ServicesServerOptions options;
        if (GetParam() == Backend::Postgres) {
            if (PgCluster::BinDir().empty())
                GTEST_SKIP() << "PostgreSQL's initdb and pg_ctl are not installed";
            cluster = std::make_unique<PgCluster>();
            options.databaseUrl = cluster->CreateDatabase("services");
        }
        world = std::make_unique<ServicesWorld>(options);
    }
    // Members are destroyed in reverse order, so keep `cluster` above `world`: the server then
    // goes before the database it is connected to.
    std::unique_ptr<PgCluster> cluster;
    std::unique_ptr<ServicesWorld> world;
};

TEST_P(ServicesTextTest, ATextWithANulIsRefusedWith400AndNothingIsKept) {
    ServicesWorld& w = *world;
    const json cloud = json::parse(w.Send("POST", w.Main("/cloud/auth/anonymous"), "").body);
    const std::string user = cloud.value("user_id", "");
    const std::string token = cloud.value("token", "");
    // The length is needed: built from "\0" alone, the string would stop at the terminator and be
    // empty.
    const std::string nul("\0", 1);
    // The arguments go into the body as they are, so callers must percent-encode them: "123%0045"
    // decodes to "123", a NUL, "45".
    const auto form = [](const std::string& email, const std::string& account) {
        return "emailAddress=" + email +
               "&entry.785109500=UkVQT1JU&entry.1417047358=PayPal&entry.1143269957=" + account;
    };
    const auto batch = [](const json& event, const std::string& device = "dev") {
        return json{{"device", device}, {"events", json::array({event})}}.dump();
    };
    struct Case {
        const char* what;
        std::string path, body, type, error;
    };
    const std::string formType = "application/x-www-form-urlencoded";
    const Case cases[] = {
        {"a cloud text", "/cloud/db/users/" + user + "/User/Nickname", json("a" + nul + "b").dump(),
         "application/json", "may not contain a NUL"},
        {"a form's e-mail", "/forms/payout/formResponse", form("a%00%40b.c", "12345"), formType,
         "emailAddress may not contain a NUL"},
        {"a form's account", "/forms/payout/formResponse", form("a%40b.c", "123%0045"), formType,
         "entry.1143269957 may not contain a NUL"},
        {"a form's bytes that are no UTF-8", "/forms/payout/formResponse", form("a%40b.c", "%FF%FE"),
         formType, "entry.1143269957 is not UTF-8"},
        {"an event's name", "/analytics/batch",
         batch({{"id", "1"}, {"name", "tap" + nul}, {"params", json::object()}}), "application/json",
         "may not contain a NUL"},
        {"an event's id", "/analytics/batch", batch({{"id", nul}, {"name", "tap"}}), "application/json",
         "may not contain a NUL"},
        {"a parameter's text", "/analytics/batch",
         batch({{"id", "1"}, {"name", "ad_impression"}, {"params", {{"ad_source", "x" + nul}}}}),
         "application/json", "may not contain a NUL"},
        {"a parameter's name", "/analytics/batch",
         batch({{"id", "1"}, {"name", "ad_impression"}, {"params", {{nul, 1}}}}), "application/json",
         "may not contain a NUL"},
        {"the device", "/analytics/batch", batch({{"id", "1"}, {"name", "tap"}}, "d" + nul),
         "application/json", "may not contain a NUL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WebResponse r =
            w.Send(c.path.starts_with("/cloud") ? "PUT" : "POST", w.Main(c.path), c.body, token, c.type);
        EXPECT_EQ(r.status, 400) << r.body;
        EXPECT_NE(r.body.find(c.error), std::string::npos) << r.body;
    }
    // A 400 alone would not show that nothing was stored before the refusal.
    EXPECT_TRUE(w.server->CloudTree().empty()) << w.server->CloudTree().dump();
    EXPECT_TRUE(w.server->Forms().empty());
    EXPECT_TRUE(w.server->AnalyticsEvents().empty());

    // The same texts without the NUL are taken, and a NUL written as JSON escapes the text never holds.
    EXPECT_EQ(
        w.Send("PUT", w.Main("/cloud/db/users/" + user + "/User/Nickname"), json("ab").dump(), token).status,
        200);
    // The escapes are eight bytes of valid UTF-8, two for each of four letters: %D0%81 is "Ё".
    EXPECT_EQ(w.Send("POST", w.Main("/forms/payout/formResponse"),
                     form("a%40b.c", "%D0%81%D0%BB%D0%BA%D0%B0"), "", formType)
                  .status,
              200);
    ASSERT_EQ(w.server->Forms().size(), 1u);
    EXPECT_EQ(w.server->Forms()[0].Field("entry.1143269957"), "Ёлка");
}

// The generator's names end each test's name, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Backends, ServicesTextTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace gorlanth
