// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/RemoteConfigFile.h"
#include "support/ServicesWorld.h"

namespace gorlanth {
namespace {

using nlohmann::json;
using server::Fault;
using server::FaultKind;
using server::Service;
using testing::ServicesWorld;

// gtest builds a new fixture for each test, so each one starts with its own server, without
// accounts, forms or events from another test.
class ServicesServerTest : public ::testing::Test {
  protected:
    ServicesWorld world;

    // For answers that should succeed. Neither a bad status nor a bad body stops the test here:
    // the first is a non-fatal failure, and the second gives a discarded value because exceptions
    // are switched off. Refusals are checked on the response's status instead.
    json Parse(const WebResponse& r) {
        EXPECT_TRUE(r.Ok()) << r.status << " " << r.error << " " << r.body;
        return json::parse(r.body, nullptr, false);
    }
    // Makes a new account with each call, and two calls give two ids. idKey is the name of the id
    // in the answer, "player_id" for the services and "user_id" for the cloud. A missing token or
    // id comes back as an empty string.
    std::string SignIn(const char* path, const char* idKey, std::string* id = nullptr) {
        json j = Parse(world.Send("POST", world.Main(path), ""));
        if (id) *id = j.value(idKey, "");
        return j.value("token", "");
    }
};

TEST_F(ServicesServerTest, EachGeolocationServiceAnswersInItsOwnFormat) {
    world.server->SetGeo("Kazakhstan", "198.51.100.4");
    const json one = Parse(world.Get(world.Geo(1)));
    EXPECT_EQ(one["ip"], "198.51.100.4");
    EXPECT_EQ(one["country_name"], "Kazakhstan");
    EXPECT_FALSE(one.contains("country"));
    const json two = Parse(world.Get(world.Geo(2)));
    EXPECT_EQ(two["query"], "198.51.100.4");
    EXPECT_EQ(two["country"], "Kazakhstan");
    EXPECT_FALSE(two.contains("ip"));
    const json three = Parse(world.Get(world.Geo(3)));
    EXPECT_EQ(three["ip"], "198.51.100.4");
    EXPECT_EQ(three["country"], "Kazakhstan");
    EXPECT_EQ(world.Get("http://" + world.server->GeoHost(3) + "/json/").status, 404)
        << "service 3 is at the root";
    // The same three under the main port's paths, as one public address behind a proxy has them.
    const char* const paths[] = {"/geo1/json/", "/geo2/json/", "/geo3/"};
    for (int service = 1; service <= 3; ++service) {
        SCOPED_TRACE(paths[service - 1]);
        EXPECT_EQ(Parse(world.Get(world.Main(paths[service - 1]))), Parse(world.Get(world.Geo(service))));
    }
    EXPECT_EQ(world.Get(world.Main("/geo3/json/")).status, 404);
}

TEST_F(ServicesServerTest, TheSelfSignedCertificateIsTrustedForTheLocalTlsHostOnly) {
    // The same server under another name is another origin: its certificate is not trusted there.
    const std::string port = world.server->GeoHost(1).substr(world.server->GeoHost(1).rfind(':') + 1);
    const WebResponse other = world.Get("https://localhost:" + port + "/json/");
    EXPECT_TRUE(other.IsNetworkError());
    // A client that was not told to trust it refuses the peer.
    WebClient plain(std::make_unique<CurlTransport>());
    WebRequest r = plain.Get(world.Geo(1));
    plain.Settle(std::chrono::seconds(10));
    EXPECT_TRUE(r.Response().IsNetworkError());
    // A refused connection is a network error as well, so the text has to show that the
    // certificate was the reason.
    EXPECT_NE(r.Response().error.find("certificate"), std::string::npos) << r.Response().error;
}

TEST_F(ServicesServerTest, TimeIsTheClockUntilFixedAndTheProbeAnswers) {
    // Taken once and used for both clock checks, so the tolerance of five seconds also covers the
    // requests made in between.
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const json real = Parse(world.Get(world.Main("/time")));
    EXPECT_NEAR(real["UnixTimeStamp"].get<double>(), static_cast<double>(now), 5);
    world.server->SetTime(1640995200);
    EXPECT_EQ(Parse(world.Get(world.Main("/time"))), (json{{"UnixTimeStamp", 1640995200}}));
    // An empty value takes the fixed time away and brings the real clock back.
    world.server->SetTime(std::nullopt);
    EXPECT_NEAR(Parse(world.Get(world.Main("/time")))["UnixTimeStamp"].get<double>(),
                static_cast<double>(now), 5);
    EXPECT_TRUE(world.Get(world.Main("/probe")).Ok());
    // Every other way of asking is still routed in full.
    struct Ask {
        const char* method;
        const char* path;
        const char* body;
        long status;
    };
    // The path has to match exactly, in case and without a slash at the end, or the answer is 404.
    // A query does not matter, and a known path with the wrong method gives 405, with or without a
    // body.
    for (const Ask& a :
         {Ask{"POST", "/time", "", 405}, Ask{"POST", "/time", "x", 405}, Ask{"GET", "/time?zone=x", "", 200},
          Ask{"GET", "/time/", "", 404}, Ask{"GET", "/Time", "", 404}}) {
        SCOPED_TRACE(std::string(a.method) + " " + a.path);
        WebRequestInfo info;
        info.method = a.method;
        info.url = world.Main(a.path);
        info.body = a.body;
        WebRequest r = world.web->Send(info);
        ASSERT_TRUE(world.web->Settle(std::chrono::seconds(10)));
        EXPECT_EQ(r.Response().status, a.status);
    }
}

/// One request that reaches each service, for the fault table.
WebRequestInfo ToService(ServicesWorld& w, Service s) {
    // None of these requests carries a token, and the form has no fields. They serve the fault
    // test because a fault answers before such checks; without one, some would be refused.
    WebRequestInfo info;
    switch (s) {
        case Service::Probe:
            info.url = w.Main("/probe");
            break;
        case Service::Geo1:
        case Service::Geo2:
        case Service::Geo3:
            // Relies on Geo1 to Geo3 having the values 1 to 3, which are the numbers Geo takes.
            info.url = w.Geo(static_cast<int>(s));
            break;
        case Service::Time:
            info.url = w.Main("/time");
            break;
        case Service::Config:
            info.url = w.Main("/services/config");
            break;
        case Service::Auth:
            info.method = "POST";
            info.url = w.Main("/cloud/auth/anonymous");
            break;
        case Service::Cloud:
            info.method = "PUT";
            info.url = w.Main("/cloud/db/users/x/a");
            info.body = "1";
            break;
        case Service::Form:
            info.method = "POST";
            info.url = w.Main("/forms/payout/formResponse");
            break;
        case Service::Analytics:
            info.method = "POST";
            info.url = w.Main("/analytics/batch");
            break;
    }
    return info;
}

struct FaultCase {
    const char* name;
    Fault fault;
    WebResult result;
    // 0 where the connection ended without an HTTP answer.
    long status;
    const char* body;  // nullptr: not looked at
};

TEST_F(ServicesServerTest, EveryServiceTakesEveryFaultKind) {
    // The client's result judges the transport and not the content: an empty or garbage body with
    // status 200 is still a Success, and it is for the caller to notice when parsing.
    const FaultCase cases[] = {
        {"http500", {FaultKind::Http500, ""}, WebResult::HttpError, 500, nullptr},
        {"refuse", {FaultKind::Refuse, ""}, WebResult::ConnectionError, 0, ""},
        {"empty", {FaultKind::Empty, ""}, WebResult::Success, 200, ""},
        {"garbage", {FaultKind::Garbage, ""}, WebResult::Success, 200, nullptr},
        {"json", {FaultKind::Json, R"({"status":"fail"})"}, WebResult::Success, 200, R"({"status":"fail"})"},
        {"timeout", {FaultKind::Timeout, ""}, WebResult::ConnectionError, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All services at once, so the held ones wait out one time-out together.
        std::vector<WebRequest> requests;
        // Relies on the services being numbered from 0 without gaps. Each fault is set before its
        // request goes out, or the request could still get the normal answer. requests keeps the
        // same order, so index i is the service again in the checks below.
        for (std::size_t i = 0; i < server::kServiceCount; ++i) {
            world.server->SetFault(static_cast<Service>(i), c.fault);
            requests.push_back(world.web->Send(ToService(world, static_cast<Service>(i))));
        }
        const auto start = std::chrono::steady_clock::now();
        // The ten seconds have to stay longer than the client's own request time-out, or the
        // timeout row would fail here.
        ASSERT_TRUE(world.web->Settle(std::chrono::seconds(10)));
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (std::size_t i = 0; i < requests.size(); ++i) {
            SCOPED_TRACE(std::string(server::ServiceName(static_cast<Service>(i))));
            const WebResponse& r = requests[i].Response();
            EXPECT_EQ(r.result, c.result) << r.error;
            EXPECT_EQ(r.status, c.status);
            if (c.body) {
                EXPECT_EQ(r.body, c.body);
            }
            if (c.fault.kind == FaultKind::Garbage) {
                // Garbage has to be something a JSON parser refuses, or it would not differ from
                // the json row.
                EXPECT_TRUE(json::parse(r.body, nullptr, false).is_discarded());
            }
            if (c.fault.kind == FaultKind::Timeout) {
                // Refuse and Timeout both end as a ConnectionError with status 0; only the error
                // text tells them apart.
                EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;
            }
        }
        if (c.fault.kind == FaultKind::Timeout) {
            // The clock was started after the last Send, when the first requests may already have
            // been under way, so a tenth less than the full time-out is accepted.
            EXPECT_GE(took, ServicesWorld::kRequestTimeout * 0.9);
            // The client gave up and closed them: the server holds nothing for a client gone.
            EXPECT_EQ(world.server->HeldRequests(), 0u);
        }
    }
    // "none" puts every service back.
    for (std::size_t i = 0; i < server::kServiceCount; ++i)
        world.server->SetFault(std::string(server::ServiceName(static_cast<Service>(i))), "none");
    EXPECT_TRUE(world.Get(world.Geo(1)).Ok());
    EXPECT_TRUE(world.Get(world.Main("/time")).Ok());
    // Both names are checked: "clock" is no service, and "slow" is no kind of fault.
    EXPECT_THROW(world.server->SetFault("clock", "none"), std::invalid_argument);
    EXPECT_THROW(world.server->SetFault("time", "slow"), std::invalid_argument);
}

TEST_F(ServicesServerTest, RemoteConfigurationNeedsTheServicesSignInAndServesTheDefaultContent) {
    // The init call needs no token, while the configuration is refused until a sign-in has given
    // one.
    EXPECT_TRUE(world.Send("POST", world.Main("/services/init"), "").Ok());
    EXPECT_EQ(world.Get(world.Main("/services/config")).status, 401);
    std::string playerId;
    const std::string token = SignIn("/services/signin", "player_id", &playerId);
    EXPECT_EQ(playerId.size(), 28u);
    const json values = Parse(world.Get(world.Main("/services/config"), token))["values"];
    ASSERT_TRUE(values["game_promocode"].is_string()) << "the lists travel as JSON texts";
    // The value is a string that holds JSON, so it needs a second parse. The ASSERT above stops
    // the test before get would throw on another type.
    const json promo = json::parse(values["game_promocode"].get<std::string>());
    ASSERT_FALSE(promo["promocode"].empty());
    for (const auto& row : promo["promocode"]) EXPECT_EQ(row["Type"], "Hype");
    const json payout = json::parse(values["game_payout_data"].get<std::string>())["payout_country"];
    ASSERT_GE(payout.size(), 3u);
    EXPECT_EQ(payout.back()["Country"], "Other");
    // Ties two defaults together: the country the server reports by default must have its own row
    // in the payout list, so changing one of them alone fails here.
    bool geoCountryPriced = false;
    for (const auto& row : payout)
        geoCountryPriced = geoCountryPriced || row["Country"] == world.server->Router().Geo().country;
    EXPECT_TRUE(geoCountryPriced) << "the default geolocation answer names a priced country";
    // Without its dots 0.1.0 reads 010, which is the number 10.
    EXPECT_EQ(values["game_version_Android"], 10) << "version 0.1.0 read as digits";
    // A cloud token is another account: it does not open the configuration.
    EXPECT_EQ(world.Get(world.Main("/services/config"), SignIn("/cloud/auth/anonymous", "user_id")).status,
              401);
}

TEST_F(ServicesServerTest, AnEditedConfigurationFileIsReloadedAndABrokenOneKeepsTheLastGoodContent) {
    const auto file = world.folder.Path() / "services" / "remote-config.json";
    auto edit = [&](const std::string& text) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ofstream(file, std::ios::trunc) << text;
        std::this_thread::sleep_for(std::chrono::milliseconds(120));  // past the reload check interval
    };
    edit(R"({"game_version_Android": 300, "game_promocode": "{\"promocode\":[]}"})");
    EXPECT_EQ(world.server->ConfigContent()["game_version_Android"], 300);
    EXPECT_EQ(world.server->ConfigContent()["game_promocode"], "{\"promocode\":[]}");
    EXPECT_FALSE(world.server->ConfigContent().contains("game_payout_data"));

    edit(R"({"game_version_Android": "301"})");
    EXPECT_EQ(world.server->ConfigContent()["game_version_Android"], 300) << "kept";
    edit("{\"game_version_Android\": 302");
    EXPECT_EQ(world.server->ConfigContent()["game_version_Android"], 300) << "kept";
    bool explained = false;
    for (const auto& line : world.Log())
        explained = explained || (line.find("not used: key \"game_version_Android\"") != std::string::npos &&
                                  line.find("keeping the last good content") != std::string::npos);
    EXPECT_TRUE(explained);

    world.server->SetConfig(R"({"game_version_Android": 303, "game_payout_data": {"payout_country": []}})");
    EXPECT_EQ(world.server->ConfigContent()["game_payout_data"], "{\"payout_country\":[]}");
    EXPECT_THROW(world.server->SetConfig("[]"), std::invalid_argument);
    EXPECT_EQ(world.server->ConfigContent()["game_version_Android"], 303);

    // The operator's endpoint replaces the file the same way, after the same check.
    const auto put = [&](const std::string& text, const std::string& token) {
        return world.Send("PUT", world.Main("/operator/config"), text, token);
    };
    // A whole configuration, as the game reads it: the price table and the promo codes are required.
    const auto whole = [](int version) {
        return R"({"game_version_Android": )" + std::to_string(version) +
               R"(, "game_promocode": {"promocode": []}, "game_payout_data": {"payout_country": [{"Country": "Other", "Min": 1, "Max": 10, "ToUSD": 0.2, "NeedWatch": 4}]}})";
    };
    EXPECT_EQ(put(whole(304), "").status, 401);
    const WebResponse bad = put(R"({"game_version_Android": -1})", world.OperatorToken());
    EXPECT_EQ(bad.status, 400);
    EXPECT_NE(bad.body.find("the last good content stays"), std::string::npos) << bad.body;
    EXPECT_EQ(put(std::string(server::RemoteConfigFile::kMaxBytes + 1, ' '), world.OperatorToken()).status,
              413);
    EXPECT_EQ(world.server->ConfigContent()["game_version_Android"], 303);
    const WebResponse partial = put(R"({"game_version_Android": 304})", world.OperatorToken());
    EXPECT_EQ(partial.status, 400) << "it would leave the game without a price table";
    const WebResponse good = put(whole(304), world.OperatorToken());
    EXPECT_EQ(good.status, 200) << good.body;
    EXPECT_EQ(world.server->ConfigContent()["game_version_Android"], 304);
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), whole(304));
}

TEST_F(ServicesServerTest, ACloudWriteIsAcceptedOnlyWithTheTokenOfTheUserThePathNames) {
    EXPECT_EQ(Parse(world.Get(world.Main("/cloud/status")))["status"], "Available");
    std::string me, other;
    const std::string myToken = SignIn("/cloud/auth/anonymous", "user_id", &me);
    const std::string otherToken = SignIn("/cloud/auth/anonymous", "user_id", &other);
    ASSERT_NE(me, other);
    const std::string mine = world.Main("/cloud/db/users/" + me);
    EXPECT_TRUE(world.Send("PUT", mine + "/DataUser/Nickname", "\"Tapper\"", myToken).Ok());
    EXPECT_TRUE(world.Send("PUT", mine + "/User/CurrencyStar", "0", myToken).Ok());
    // The second write to the same path replaces the 0, so the tree below holds only 1234567.
    EXPECT_TRUE(world.Send("PUT", mine + "/User/CurrencyStar", "1234567", myToken).Ok());

    struct Refusal {
        const char* what;
        std::string url, body, token;
        long status;
    };
    // The statuses follow a pattern: 401 when the token is missing or unknown, 403 when it is
    // valid but the path belongs to someone else or lies outside users/, and 400 when the owner
    // sends a bad path or value. A decimal and an object are both refused as values.
    const Refusal refusals[] = {
        {"another user's token", mine + "/User/CurrencyStar", "5", otherToken, 403},
        {"no token", mine + "/User/CurrencyStar", "5", "", 401},
        {"a made-up token", mine + "/User/CurrencyStar", "5", std::string(64, 'a'), 401},
        {"outside users/", world.Main("/cloud/db/admin/" + me), "5", myToken, 403},
        {"a path segment with a dot", mine + "/a.b", "5", myToken, 400},
        {"an empty segment", mine + "//a", "5", myToken, 400},
        {"a decimal", mine + "/User/CurrencyStar", "1.5", myToken, 400},
        {"an object", mine + "/User", "{\"CurrencyStar\":5}", myToken, 400},
        {"not JSON", mine + "/User/CurrencyStar", "five", myToken, 400},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(world.Send("PUT", r.url, r.body, r.token).status, r.status);
    }
    // The whole tree is compared, so a refused write that had left anything behind, or had made a
    // node for the second user, would show here.
    const json tree = world.server->CloudTree();
    EXPECT_EQ(
        tree,
        (json{{"users",
               {{me, {{"DataUser", {{"Nickname", "Tapper"}}}, {"User", {{"CurrencyStar", 1234567}}}}}}}}));

    // A deleted account's token stops working; its record stays.
    EXPECT_TRUE(world.Send("POST", world.Main("/cloud/auth/delete"), "", myToken).Ok());
    // The same token wrote to this path before, so the 401 comes from the deletion alone.
    EXPECT_EQ(world.Send("PUT", mine + "/User/CurrencyStar", "1", myToken).status, 401);
    EXPECT_EQ(world.server->CloudTree(), tree);
}

TEST_F(ServicesServerTest, AKeptTokenSignsInAgainAsItsOwnAccountOnly) {
    std::string player, user, deleted;
    const std::string playerToken = SignIn("/services/signin", "player_id", &player);
    const std::string userToken = SignIn("/cloud/auth/anonymous", "user_id", &user);
    const std::string deletedToken = SignIn("/cloud/auth/anonymous", "user_id", &deleted);
    // The account is deleted before the table is run, so its token was valid once and is refused
    // only for that reason.
    ASSERT_TRUE(world.Send("POST", world.Main("/cloud/auth/delete"), "", deletedToken).Ok());

    struct Case {
        const char* what;
        const char* path;
        std::string token;
        long status;
        const char* idKey;
        std::string id;
    };
    // Player and user tokens each appear at both addresses: accepted at their own and refused at
    // the other. So the two kinds of account do not open each other, though both tokens are valid.
    const Case cases[] = {
        {"the services player", "/services/signin/token", playerToken, 200, "player_id", player},
        {"the cloud user", "/cloud/auth/token", userToken, 200, "user_id", user},
        {"a cloud token at the services", "/services/signin/token", userToken, 401, "", ""},
        {"a services token at the cloud", "/cloud/auth/token", playerToken, 401, "", ""},
        {"a deleted account", "/cloud/auth/token", deletedToken, 401, "", ""},
        {"a made-up token", "/cloud/auth/token", std::string(64, 'a'), 401, "", ""},
        {"no token", "/services/signin/token", "", 401, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WebResponse r = world.Send("POST", world.Main(c.path), "", c.token);
        EXPECT_EQ(r.status, c.status) << r.body;
        // A refusal has no account to compare, so those rows end here.
        if (c.status != 200) continue;
        const json j = json::parse(r.body);
        EXPECT_EQ(j[c.idKey], c.id);
        // Signing in with a token hands the same token back and does not replace it, so a client
        // can go on using the one it kept.
        EXPECT_EQ(j["token"], c.token);
    }
    // Signing in again makes no account: the same token still writes the same record.
    EXPECT_TRUE(
        world.Send("PUT", world.Main("/cloud/db/users/" + user + "/DataUser/Nickname"), "\"A\"", userToken)
            .Ok());
    // The token is valid, so only the method can be the reason for the refusal.
    EXPECT_EQ(world.Send("GET", world.Main("/cloud/auth/token"), "", userToken).status, 405);
}

TEST_F(ServicesServerTest, WritingANodeReplacesWhatWasBelowAndAboveIt) {
    std::string me;
    const std::string token = SignIn("/cloud/auth/anonymous", "user_id", &me);
    const std::string base = world.Main("/cloud/db/users/" + me);
    ASSERT_TRUE(world.Send("PUT", base + "/User/A", "1", token).Ok());
    ASSERT_TRUE(world.Send("PUT", base + "/User/B", "2", token).Ok());
    ASSERT_TRUE(world.Send("PUT", base + "/UserX", "3", token).Ok());  // shares a prefix, not a parent
    // Putting a plain value on User removes A and B, which were stored below it.
    ASSERT_TRUE(world.Send("PUT", base + "/User", "\"flat\"", token).Ok());
    EXPECT_EQ(world.server->CloudTree()["users"][me], (json{{"User", "flat"}, {"UserX", 3}}));
    // The other direction: a write below User turns it from a value into a node again, so "flat"
    // has to go.
    ASSERT_TRUE(world.Send("PUT", base + "/User/C", "4", token).Ok());
    EXPECT_EQ(world.server->CloudTree()["users"][me], (json{{"User", {{"C", 4}}}, {"UserX", 3}}));
}

TEST_F(ServicesServerTest, OperatorEndpointsNeedTheOperatorTokenKeptInAnOwnerOnlyFile) {
    struct stat st {};
    ASSERT_EQ(::stat(world.server->OperatorTokenFile().c_str(), &st), 0);
    // The mask keeps only the permission bits; st_mode also holds the file type.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string token = world.OperatorToken();
    ASSERT_EQ(token.size(), 64u);
    for (const char* what : {"forms", "cloud", "analytics", "config"}) {
        SCOPED_TRACE(what);
        const std::string url = world.Main(std::string("/operator/") + what);
        EXPECT_EQ(world.Get(url).status, 401);
        // One character off (never the token itself, whatever its last character).
        EXPECT_EQ(world.Get(url, token.substr(0, 63) + (token.back() == '0' ? "1" : "0")).status, 401);
        // A valid player token is still not an operator's.
        EXPECT_EQ(world.Get(url, SignIn("/cloud/auth/anonymous", "user_id")).status, 401);
        EXPECT_TRUE(world.Get(url, token).Ok());
    }
}

TEST_F(ServicesServerTest, APayoutFormIsStoredWithItsFourFieldsInOrder) {
    // The plus, slash and equals signs and the space have a meaning in form encoding or need
    // escaping there, so the comparison below shows that they survive the trip.
    const WebForm form{{"emailAddress", "player@example.org"},
                       {"entry.785109500", "q83v+/="},
                       {"entry.1417047358", "PayPal"},
                       {"entry.1143269957", "4111 1111"}};
    WebRequest r = world.web->Post(world.Main("/forms/payout/formResponse"), form);
    world.web->Settle(std::chrono::seconds(10));
    ASSERT_TRUE(r.Response().Ok()) << r.Response().body;
    const auto forms = world.server->Forms();
    ASSERT_EQ(forms.size(), 1u);
    // Compared as a list of pairs, so the order of the fields counts as well as their values.
    EXPECT_EQ(forms[0].fields, (std::vector<std::pair<std::string, std::string>>(form.begin(), form.end())));

    const std::string url = world.Main("/forms/payout/formResponse");
    const std::string formType = "application/x-www-form-urlencoded";
    EXPECT_EQ(world.Send("POST", url, "emailAddress=a%40b.c", "", formType).status, 400) << "fields missing";
    // The form itself is complete. Only the added escape is wrong, since G is not a hexadecimal
    // digit.
    EXPECT_EQ(world.Send("POST", url, EncodeForm(form) + "&x=%G1", "", formType).status, 400) << "bad escape";
    // The body is the valid one, so the content type alone is refused.
    EXPECT_EQ(world.Send("POST", url, EncodeForm(form), "", "application/json").status, 415);
    EXPECT_EQ(world.server->Forms().size(), 1u);
    const json listed = Parse(world.Get(world.Main("/operator/forms"), world.OperatorToken()));
    // Fields are listed as name and value pairs in an array, which keeps their order; index 2 is
    // the third field sent.
    EXPECT_EQ(listed["forms"][0]["fields"][2], (json{{"name", "entry.1417047358"}, {"value", "PayPal"}}));
}

TEST_F(ServicesServerTest, AnalyticsSentTwiceAreCountedOnce) {
    // Builds the body of one batch. The device is the same each time, so here the ids alone decide
    // what is a duplicate.
    auto batch = [](std::vector<std::pair<std::string, std::string>> events) {
        json e = json::array();
        for (auto& [id, name] : events) e.push_back({{"id", id}, {"name", name}, {"params", {{"Value", 1}}}});
        return json{{"device", "dev-1"}, {"events", e}}.dump();
    };
    const std::string url = world.Main("/analytics/batch");
    const std::string first =
        batch({{"1", "DataUser_EnemyKill"}, {"2", "DataUser_EnemyKill"}, {"3", "PayOutTotal"}});
    EXPECT_EQ(Parse(world.Send("POST", url, first)), (json{{"accepted", 3}, {"duplicates", 0}}));
    // The answer was lost, say, and the client sends the batch again with one more event.
    const std::string again = batch({{"1", "DataUser_EnemyKill"},
                                     {"2", "DataUser_EnemyKill"},
                                     {"3", "PayOutTotal"},
                                     {"4", "DataUser_EnemyKill"}});
    // Ids 1 to 3 are known and only 4 is new, so one is accepted and three are duplicates. A
    // repeated event does not make the batch fail.
    EXPECT_EQ(Parse(world.Send("POST", url, again)), (json{{"accepted", 1}, {"duplicates", 3}}));
    EXPECT_EQ(world.server->AnalyticsEvents().size(), 4u);
    const json counts = Parse(world.Get(world.Main("/operator/analytics"), world.OperatorToken()));
    // Ids 1, 2 and 4 are the three kills and id 3 is the payout, four events in all. Had the
    // repeated batch been counted again, there would be seven.
    EXPECT_EQ(counts, (json{{"events", 4}, {"counts", {{"DataUser_EnemyKill", 3}, {"PayOutTotal", 1}}}}));

    // In turn: no body, an array instead of an object, no device, an event without an id, a
    // parameter that is a list, and a name that is a number.
    for (const char* bad : {"", "[]", R"({"events": []})", R"({"device": "d", "events": [{"name": "x"}]})",
                            R"({"device": "d", "events": [{"id": "9", "name": "x", "params": {"v": [1]}}]})",
                            R"({"device": "d", "events": [{"id": "9", "name": 5}]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(world.Send("POST", url, bad).status, 400);
    }
    // Still the four from before, so none of the refused batches was stored.
    EXPECT_EQ(world.server->AnalyticsEvents().size(), 4u);
}

TEST_F(ServicesServerTest, MalformedRequestsGetA4xxAndTheServerGoesOn) {
    EXPECT_EQ(world.Get(world.Main("/nowhere")).status, 404);
    EXPECT_EQ(world.Send("POST", world.Main("/time"), "").status, 405);
    EXPECT_EQ(world.Send("DELETE", world.Main("/cloud/db/users/x"), "").status, 405);
    // 1 << 20 is 1,048,576, so this body is one byte larger than 1 MiB.
    EXPECT_EQ(world.Send("POST", world.Main("/analytics/batch"), std::string((1 << 20) + 1, 'x')).status,
              413);
    // A token of an odd length is answered like any other unknown one.
    EXPECT_EQ(world.Get(world.Main("/services/config"), std::string(300, 'a')).status, 401);
    WebRequestInfo huge;
    huge.url = world.Main("/time");
    huge.headers.push_back("X-Filler: " + std::string(100000, 'x'));
    const WebResponse hugeHeaders = world.Fetch(huge);
    // Any 4xx will do: the test asks for a refusal and does not fix which status the server picks
    // for oversized headers.
    EXPECT_GE(hugeHeaders.status, 400);
    EXPECT_LT(hugeHeaders.status, 500);
    EXPECT_TRUE(world.Get(world.Main("/time")).Ok()) << "still answering";
}

}  // namespace
}  // namespace gorlanth

namespace gorlanth {
namespace {

/// A raw connection to a loopback port; returns the first bytes answered to a GET of /time, "" if closed.
class RawConnection {
  public:
    explicit RawConnection(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // Two seconds is the longest that recv waits, so a silent server cannot hang the test.
        timeval tv{2, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~RawConnection() { ::close(fd_); }
    std::string AskTime() {
        // An HTTP/1.1 connection stays open after the answer unless one side asks to close it, so
        // a connection that has asked still counts against the limit.
        const std::string request = "GET /time HTTP/1.1\r\nHost: x\r\n\r\n";
        // Without MSG_NOSIGNAL, sending on a connection that the server has closed could raise
        // SIGPIPE and end the test program.
        if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) < 0) return "";
        char buffer[256];
        // A single read is enough, as the callers only look at the status line or for no answer at
        // all; the rest of the response may be cut off.
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        // 0 means the server closed the connection and -1 is an error or the time-out. All of
        // these give an empty string, so the caller cannot tell them apart.
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
    }

  private:
    int fd_ = -1;
};

TEST(ServicesLimitsTest, ConnectionsFromOneClientAreBounded) {
    server::ServicesServerOptions options;
    options.connectionsPerClient = 2;
    testing::ServicesWorld world(options);
    const int port = world.server->Port(server::Listener::Main);
    RawConnection a(port), b(port);
    // Both answers come before the third connection is opened, which shows that the server has
    // taken the first two and that the limit of 2 is used up.
    EXPECT_EQ(a.AskTime().rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_EQ(b.AskTime().rfind("HTTP/1.1 200", 0), 0u);
    // a and b are still open here, since they close only at the end of the test; otherwise a place
    // would be free.
    RawConnection c(port);
    EXPECT_EQ(c.AskTime(), "") << "a third connection from the same address is closed";
}

TEST(ServicesServingTest, ACallerThatTakesTheServingOverIsTheOnlyOneToAnswer) {
    server::ServicesServerOptions options;
    // Has to be set before the server is made, as the options go into the world's constructor.
    options.callerMayServe = true;
    ServicesWorld world(options);
    // Until then the server's own thread answers every listener, TLS included.
    EXPECT_TRUE(world.Get(world.Main("/time")).Ok());
    EXPECT_TRUE(world.Get(world.Geo(1)).Ok());

    // From here on requests are answered only while this thread calls Serve.
    world.server->TakeOverServing();
    // 0 stands for the main address, 1 for a geolocation service over TLS and 3 for one over plain
    // HTTP, so different kinds of listener are covered.
    for (int service : {0, 1, 3}) {
        SCOPED_TRACE(service);
        WebRequest r = world.web->Get(service == 0 ? world.Main("/time") : world.Geo(service));
        // This is meant to run out: the client gets 100 ms in which an answer from any other
        // thread would arrive.
        world.web->Settle(std::chrono::milliseconds(100));
        EXPECT_FALSE(r.Done()) << "answered although nobody served the server";
        // Client and server turned in turn on this thread, as the virtual clock does.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Both sides need their turns: the client has to send before the server can answer and
        // then has to read the answer, and a TLS handshake goes back and forth several times.
        // Settle alone would not finish, as it does not run the server. The deadline ends the loop
        // if no answer comes.
        while (!r.Done() && std::chrono::steady_clock::now() < end) {
            world.server->Serve();
            world.web->Poll();
        }
        ASSERT_TRUE(r.Done());
        EXPECT_TRUE(r.Response().Ok()) << r.Response().error;
    }
}

}  // namespace
}  // namespace gorlanth
