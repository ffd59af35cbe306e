// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cashout/ReportCipher.h"
#include "cashout/ReportPassPhrase.h"
#include "platform/net/WebRequestInfo.h"
#include "server/RemoteConfigFile.h"
#include "server/ServicesRouter.h"
#include "server/SqliteStorage.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

using nlohmann::json;
using server::HttpReply;
using server::HttpRequest;

constexpr const char* kPhrase = "Gorlanth-local-1";
const std::string kOperatorToken(64, 'a');

/// The router with its console on a fresh database, called without sockets, and a clock the test moves.
class ConsoleTest : public ::testing::Test {
  protected:
    testing::TempFolder folder;
    std::vector<std::string> log;
    server::SqliteStorage storage{":memory:"};
    server::RemoteConfigFile config{folder.Path() / "remote-config.json",
                                    [this](const std::string& l) { log.push_back(l); }};
    server::ServicesRouter router{storage,
                                  config,
                                  kOperatorToken,
                                  [this](const std::string&, const std::string& l) { log.push_back(l); },
                                  server::RouterLimits{},
                                  kPhrase};
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    std::vector<std::string> bodies;

    void SetUp() override {
        router.Console().Sessions().SetClock([this] { return now; });
    }

    HttpReply Call(const std::string& method, const std::string& target, const std::string& body = "",
                   std::vector<std::pair<std::string, std::string>> headers = {}, bool secure = false) {
        HttpRequest r;
        r.method = method;
        const auto q = target.find('?');
        r.path = target.substr(0, q);
        if (q != std::string::npos) {
            std::string rest = target.substr(q + 1);
            while (!rest.empty()) {
                const auto amp = rest.find('&');
                const std::string pair = rest.substr(0, amp);
                const auto eq = pair.find('=');
                r.query[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
                rest = amp == std::string::npos ? "" : rest.substr(amp + 1);
            }
        }
        for (auto& [k, v] : headers) r.headers[k] = v;
        r.body = body;
        r.client = "127.0.0.1";
        r.secure = secure;
        HttpReply reply = router.Handle(r);
        bodies.push_back(reply.body);
        return reply;
    }
    static std::string HeaderOf(const HttpReply& r, const std::string& name) {
        for (const auto& [k, v] : r.headers)
            if (k == name) return v;
        return "";
    }

    struct Session {
        std::string cookie;
        std::string csrf;
    };
    Session SignIn(bool secure = false) {
        const HttpReply r = Call("POST", "/console/api/signin", json{{"token", kOperatorToken}}.dump(),
                                 {{"content-type", "application/json"}}, secure);
        EXPECT_EQ(r.status, 200) << r.body;
        const std::string setCookie = HeaderOf(r, "Set-Cookie");
        return {setCookie.substr(0, setCookie.find(';')), json::parse(r.body).value("csrf", "")};
    }
    HttpReply Get(const Session& s, const std::string& target) {
        return Call("GET", target, "", {{"cookie", s.cookie}});
    }
    HttpReply Post(const Session& s, const std::string& target, const json& body) {
        return Call("POST", target, body.dump(),
                    {{"cookie", "other=1; " + s.cookie},
                     {"content-type", "application/json"},
                     {"x-csrf-token", s.csrf}});
    }
    std::int64_t Form(const std::string& email, const std::string& report,
                      const std::string& system = "PayPal", const std::string& account = "12345678",
                      const std::string& bearer = "") {
        std::vector<std::pair<std::string, std::string>> headers = {
            {"content-type", "application/x-www-form-urlencoded"}};
        if (!bearer.empty()) headers.emplace_back("authorization", "Bearer " + bearer);
        const HttpReply r =
            Call("POST", "/forms/payout/formResponse",
                 EncodeForm({{"emailAddress", email},
                             {"entry.785109500", EncipherReport(PassPhraseKey(kPhrase, "t"), report)},
                             {"entry.1417047358", system},
                             {"entry.1143269957", account}}),
                 headers);
        EXPECT_EQ(r.status, 200) << r.body;
        return storage.Forms().back().id;
    }
};

const std::string kReport = "ID - 5$ - 2.5(EUR/EUR)\n$Profit - [1*1]\n$Revenue - 4.000*3.000";

TEST_F(ConsoleTest, SignInOpensASessionInAStrictHttpOnlyCookieSecureOverTls) {
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "over TLS" : "plain");
        const HttpReply r = Call("POST", "/console/api/signin", json{{"token", kOperatorToken}}.dump(),
                                 {{"content-type", "application/json"}}, tls);
        ASSERT_EQ(r.status, 200);
        const std::string cookie = HeaderOf(r, "Set-Cookie");
        EXPECT_TRUE(
            std::regex_match(cookie, std::regex("gorlanth_console=[0-9a-f]{64}; Path=/console; HttpOnly; "
                                                "SameSite=Strict" +
                                                std::string(tls ? "; Secure" : ""))))
            << cookie;
        const Session s{cookie.substr(0, cookie.find(';')), json::parse(r.body)["csrf"]};
        const HttpReply session = Get(s, "/console/api/session");
        ASSERT_EQ(session.status, 200);
        EXPECT_EQ(json::parse(session.body)["csrf"], s.csrf);
        EXPECT_EQ(json::parse(session.body)["decoding"], true);
    }
    EXPECT_EQ(Call("GET", "/console/api/session").status, 401);
    EXPECT_EQ(
        Call("GET", "/console/api/requests", "", {{"cookie", "gorlanth_console=" + std::string(64, '0')}})
            .status,
        401);
    // Only a JSON body signs in: a form a page elsewhere posts cannot.
    EXPECT_EQ(Call("POST", "/console/api/signin", "token=" + kOperatorToken,
                   {{"content-type", "application/x-www-form-urlencoded"}})
                  .status,
              415);
}

TEST_F(ConsoleTest, EveryAnswerForbidsFramingAndScriptsFromElsewhere) {
    for (const char* path : {"/console", "/console/", "/console/console.js", "/console/console.css",
                             "/console/api/session", "/console/nothing"}) {
        SCOPED_TRACE(path);
        const HttpReply r = Call("GET", path);
        const std::string policy = HeaderOf(r, "Content-Security-Policy");
        EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
        EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos);
        EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
        EXPECT_EQ(HeaderOf(r, "X-Frame-Options"), "DENY");
        EXPECT_EQ(HeaderOf(r, "X-Content-Type-Options"), "nosniff");
    }
    const HttpReply page = Call("GET", "/console");
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    // No inline script or style for the policy to allow.
    EXPECT_FALSE(
        std::regex_search(page.body, std::regex("<script(?![^>]*\\bsrc=)|<style|\\sstyle=|\\son[a-z]+=")));
    EXPECT_EQ(Call("GET", "/console/console.js").contentType, "text/javascript; charset=utf-8");
    EXPECT_EQ(Call("GET", "/console/console.js").body.find("innerHTML"), std::string::npos);
}

TEST_F(ConsoleTest, AChangeWithoutThisSessionsCsrfTokenIsRefused) {
    const auto id = Form("a@example.com", kReport);
    const Session s = SignIn();
    const Session other = SignIn();
    const std::string target = "/console/api/requests/" + std::to_string(id) + "/status";
    const std::string body = json{{"status", "approved"}}.dump();
    const std::pair<const char*, std::vector<std::pair<std::string, std::string>>> cases[] = {
        {"no token", {{"cookie", s.cookie}}},
        {"a wrong token", {{"cookie", s.cookie}, {"x-csrf-token", std::string(64, 'f')}}},
        {"another session's token", {{"cookie", s.cookie}, {"x-csrf-token", other.csrf}}},
        {"sign-out without the token", {{"cookie", s.cookie}}},
    };
    for (const auto& [name, headers] : cases) {
        SCOPED_TRACE(name);
        const bool signOut = std::string(name).find("sign-out") == 0;
        EXPECT_EQ(Call("POST", signOut ? "/console/api/signout" : target, body, headers).status, 403);
    }
    EXPECT_EQ(storage.FormById(id)->status, server::PayoutStatus::Received);
    EXPECT_EQ(Get(s, "/console/api/session").status, 200) << "still signed in";
    EXPECT_EQ(Post(s, target, {{"status", "approved"}}).status, 200);
    EXPECT_EQ(storage.FormById(id)->status, server::PayoutStatus::Approved);
    EXPECT_EQ(storage.History(id).at(0).session.rfind("console session ", 0), 0u);
}

TEST_F(ConsoleTest, FailedSignInsWaitLongerEachTimeAndASuccessForgetsThem) {
    auto signIn = [&](const std::string& token) {
        return Call("POST", "/console/api/signin", json{{"token", token}}.dump(),
                    {{"content-type", "application/json"}})
            .status;
    };
    using std::chrono::milliseconds;
    const std::string wrong(64, 'b');
    EXPECT_EQ(signIn(wrong), 401);
    EXPECT_EQ(signIn(kOperatorToken), 429) << "even the right token waits";
    now += milliseconds(1000);
    EXPECT_EQ(signIn(wrong), 401);
    now += milliseconds(1999);
    const HttpReply waiting = Call("POST", "/console/api/signin", json{{"token", wrong}}.dump(),
                                   {{"content-type", "application/json"}});
    EXPECT_EQ(waiting.status, 429);
    EXPECT_EQ(HeaderOf(waiting, "Retry-After"), "1");
    now += milliseconds(1);
    EXPECT_EQ(signIn(wrong), 401);
    now += milliseconds(3999);
    EXPECT_EQ(signIn(kOperatorToken), 429);
    now += milliseconds(1);
    EXPECT_EQ(signIn(kOperatorToken), 200);
    EXPECT_EQ(signIn(wrong), 401);
    EXPECT_EQ(signIn(wrong), 429) << "after a success the count starts again at one second";
    now += milliseconds(1000);
    EXPECT_EQ(signIn("not json"), 401);
}

TEST_F(ConsoleTest, ASessionEndsTwelveHoursAfterItsLastUseOrAtSignOut) {
    const Session s = SignIn();
    now += std::chrono::hours(11) + std::chrono::minutes(59);
    EXPECT_EQ(Get(s, "/console/api/session").status, 200);
    now += std::chrono::hours(11) + std::chrono::minutes(59);
    EXPECT_EQ(Get(s, "/console/api/requests").status, 200) << "each use starts the idle time again";
    now += std::chrono::hours(12);
    EXPECT_EQ(Get(s, "/console/api/session").status, 401);

    const Session again = SignIn();
    const HttpReply out = Post(again, "/console/api/signout", json::object());
    EXPECT_EQ(out.status, 200);
    EXPECT_NE(HeaderOf(out, "Set-Cookie").find("Max-Age=0"), std::string::npos);
    EXPECT_EQ(Get(again, "/console/api/session").status, 401);
}

TEST_F(ConsoleTest, TheQueueIsNewestFirstFilteredByStatusAndPaged) {
    for (int i = 1; i <= 27; ++i) Form("p" + std::to_string(i) + "@example.com", kReport);
    const Session s = SignIn();
    ASSERT_EQ(Post(s, "/console/api/requests/5/status", {{"status", "refused"}, {"note", "no"}}).status, 200);
    auto ids = [&](const std::string& query) {
        const json j = json::parse(Get(s, "/console/api/requests" + query).body);
        std::vector<int> out;
        for (const auto& r : j["requests"]) out.push_back(r["id"]);
        return std::make_pair(out, j["pages"].get<int>());
    };
    auto [first, pages] = ids("");
    EXPECT_EQ(first.size(), 25u);
    EXPECT_EQ(first.front(), 27);
    EXPECT_EQ(first.back(), 3);
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(ids("?page=2").first, (std::vector<int>{2, 1}));
    EXPECT_EQ(ids("?page=3").first, std::vector<int>{});
    EXPECT_EQ(ids("?status=refused").first, std::vector<int>{5});
    EXPECT_EQ(ids("?status=received&page=2").first, std::vector<int>{1}) << "26 received, 25 a page";
    for (const char* bad : {"?status=lost", "?page=0", "?page=x", "?page=-1"})
        EXPECT_EQ(Get(s, std::string("/console/api/requests") + bad).status, 400) << bad;
    const json row = json::parse(Get(s, "/console/api/requests?status=refused").body)["requests"][0];
    EXPECT_EQ(row["email"], "p5@example.com");
    EXPECT_EQ(row["asked"], 2.5);
    EXPECT_EQ(row["asked_text"], "2.5");
    EXPECT_EQ(row["currency"], "EUR/EUR");
    EXPECT_EQ(row["covered"], true);
    EXPECT_EQ(row["status"], "refused");
}

TEST_F(ConsoleTest, TheCsvExportDefusesEveryCellASpreadsheetWouldRunAsAFormula) {
    Form("=HYPERLINK(\"http://x\")@example.com", kReport, "+cmd|' /C calc'!A0", "-2+3");
    Form("@SUM(1)", kReport, "\tTab", "ok \"quoted\"");
    const Session s = SignIn();
    ASSERT_EQ(Post(s, "/console/api/requests/2/status", {{"status", "refused"}, {"note", "=1+1"}}).status,
              200);
    const HttpReply all = Get(s, "/console/api/export.csv?status=all");
    ASSERT_EQ(all.status, 200);
    EXPECT_EQ(all.contentType, "text/csv; charset=utf-8");
    for (const char* cell : {"\"'=HYPERLINK(\"\"http://x\"\")@example.com\"", "\"'+cmd|' /C calc'!A0\"",
                             "\"'@SUM(1)\"", "\"'\tTab\"", "\"'=1+1\""})
        EXPECT_NE(all.body.find(cell), std::string::npos) << cell << "\n" << all.body;
    // Every cell is quoted, so no cell of ours starts with a bare formula character.
    EXPECT_FALSE(std::regex_search(all.body, std::regex("(^|,|\\n)[=+\\-@]")));
    const HttpReply refused = Get(s, "/console/api/export.csv?status=refused");
    EXPECT_NE(refused.body.find("@SUM"), std::string::npos);
    EXPECT_EQ(refused.body.find("HYPERLINK"), std::string::npos) << "the filter applies to the export";
}

TEST_F(ConsoleTest, ARequestPageHasTheFieldsTheDecodedReportAndTheHistoryButNeverThePassPhrase) {
    const auto id = Form("pat@example.com", kReport, "PayPal", "DE44500105175407324931");
    const Session s = SignIn();
    const std::string base = "/console/api/requests/" + std::to_string(id);
    ASSERT_EQ(Post(s, base + "/status", {{"status", "refused"}, {"note", "<b>no</b>"}}).status, 200);
    const json d = json::parse(Get(s, base).body);
    EXPECT_EQ(d["email"], "pat@example.com");
    EXPECT_EQ(d["account_masked"], "************4931");
    EXPECT_EQ(d.dump().find("DE44500105175407324931"), std::string::npos) << "shown only when asked";
    EXPECT_EQ(json::parse(Get(s, base + "/account").body)["account"], "DE44500105175407324931");
    EXPECT_EQ(d["report"]["rows"][0], (json{{"line", 1},
                                            {"label", "Asked: units$ - money(currency/currency)"},
                                            {"text", "5$ - 2.5(EUR/EUR)"}}));
    EXPECT_EQ(d["check"]["covered"], true);
    ASSERT_EQ(d["history"].size(), 1u);
    EXPECT_EQ(d["history"][0]["to"], "refused");
    EXPECT_EQ(d["history"][0]["note"], "<b>no</b>");
    EXPECT_EQ(d["reason"], "<b>no</b>");
    for (const json& bad :
         {json{{"status", "lost"}}, json{{"note", "x"}}, json::array(), json{{"status", 1}}})
        EXPECT_EQ(Post(s, base + "/status", bad).status, 400) << bad;
    for (const char* missing :
         {"/console/api/requests/99", "/console/api/requests/0", "/console/api/requests/x",
          "/console/api/requests/+1", "/console/api/requests/99999999999999999999"})
        EXPECT_EQ(Get(s, missing).status, 404) << missing;
    for (const auto& b : bodies) EXPECT_EQ(b.find(kPhrase), std::string::npos) << b;
    for (const auto& l : log) EXPECT_EQ(l.find(kPhrase), std::string::npos) << l;
}

TEST_F(ConsoleTest, APlayerSeesOnlyTheirOwnRequestsNewestFirst) {
    auto signIn = [&] {
        return json::parse(Call("POST", "/services/signin").body)["token"].get<std::string>();
    };
    const std::string pat = signIn();
    const std::string kim = signIn();
    const auto first = Form("pat@example.com", kReport, "PayPal", "1111", pat);
    Form("kim@example.com", "ID - 1$ - 0,75(RUB/RUB)\n$Profit - [1*1]\n$Revenue - 1*1", "QIWI", "2222", kim);
    const auto second = Form("pat@example.com", "not base64!", "PayPal", "1111", pat);
    Form("nobody@example.com", kReport);
    Form("forged@example.com", kReport, "PayPal", "3333", std::string(64, 'c'));
    EXPECT_EQ(storage.Forms().back().owner, "") << "a token that is no player's is kept without owner";
    EXPECT_NE(log.end()[-2].find("a token that is no player's"), std::string::npos) << log.end()[-2];

    const Session s = SignIn();
    ASSERT_EQ(Post(s, "/console/api/requests/1/status", {{"status", "refused"}, {"note", "Too few adverts."}})
                  .status,
              200);
    auto payouts = [&](const std::string& token) {
        std::vector<std::pair<std::string, std::string>> h;
        if (!token.empty()) h.emplace_back("authorization", "Bearer " + token);
        return Call("GET", "/services/payouts", "", h);
    };
    const json mine = json::parse(payouts(pat).body)["payouts"];
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0]["id"], second);
    EXPECT_EQ(mine[0]["status"], "received");
    EXPECT_EQ(mine[0]["amount"], nullptr) << "a report that does not decode has no amount";
    EXPECT_EQ(mine[0]["reason"], nullptr);
    EXPECT_EQ(mine[1], (json{{"id", first},
                             {"received", storage.FormById(first)->received},
                             {"amount", 2.5},
                             {"currency", "EUR"},
                             {"status", "refused"},
                             {"reason", "Too few adverts."}}));
    const json theirs = json::parse(payouts(kim).body)["payouts"];
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(theirs[0]["amount"], 0.75);
    EXPECT_EQ(theirs[0]["currency"], "RUB");
    EXPECT_EQ(payouts("").status, 401);
    EXPECT_EQ(payouts(std::string(64, 'c')).status, 401);

    // Analytics sent with the token are the player's.
    const HttpReply batch =
        Call("POST", "/analytics/batch",
             json{{"device", "d"},
                  {"events", {{{"id", "1"}, {"name", "ad_impression"}, {"params", {{"value", 0.2}}}}}}}
                 .dump(),
             {{"content-type", "application/json"}, {"authorization", "Bearer " + pat}});
    ASSERT_EQ(batch.status, 200) << batch.body;
    const auto events = storage.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].owner, storage.FormById(first)->owner);
}

}  // namespace
}  // namespace gorlanth
