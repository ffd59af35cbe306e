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
#include "server/OperatorSecrets.h"
#include "server/RemoteConfigFile.h"
#include "server/ServicesRouter.h"
#include "server/SqliteStorage.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

using nlohmann::json;
using server::HttpReply;
using server::HttpRequest;

// One phrase serves both ends: the router receives it at construction and Form enciphers reports
// with a key derived from it. If the two differed, the decoded amounts, rows and checks expected
// below would not come out. The request page test also searches replies and log lines for this
// text.
constexpr const char* kPhrase = "Gorlanth-local-1";
// The parentheses matter: they make sixty-four copies of 'a', where braces would make a
// two-character string. The console sign-in sends it in the JSON body, and the operator endpoint
// takes it as a bearer token.
const std::string kOperatorToken(64, 'a');

/// The router with its console on a fresh database, called without sockets, and a clock the test moves.
class ConsoleTest : public ::testing::Test {
  protected:
    // Members are built in the order they are declared and destroyed in reverse. The folder comes
    // before config, which takes its path from it, and so it also outlives config.
    testing::TempFolder folder;
    // Declared ahead of config and router because both hold callbacks that append here. Lines from
    // the two are mixed in the order they are written, and one test below relies on the position
    // of a line counted from the end.
    std::vector<std::string> log;
    // An in-memory SQLite database vanishes with its connection, and GoogleTest builds a new
    // fixture for each test. That is why tests can name requests by literal ids: the first form
    // filed is 1, the next 2.
    server::SqliteStorage storage{":memory:"};
    server::RemoteConfigFile config{folder.Path() / "remote-config.json",
                                    [this](const std::string& l) { log.push_back(l); }};
    // Holds the storage and config declared above, so it must stay after them. Its log callback
    // takes two strings and keeps just the second.
    server::ServicesRouter router{storage,
                                  config,
                                  kOperatorToken,
                                  [this](const std::string&, const std::string& l) { log.push_back(l); },
                                  server::RouterLimits{},
                                  kPhrase};
    // Starts at the real time and then moves only when a test adds to it, so waits, session ends
    // and one-time codes can be checked to the millisecond without sleeping.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    // Each body returned through Call is kept, so that a test can look back over all of them at
    // its end. A request handed straight to router.Handle is not recorded here.
    std::vector<std::string> bodies;
    // The address Call puts on a request. Tests assign to it to act from another machine, and the
    // new value holds for later calls until it is changed back.
    std::string client = "127.0.0.1";

    void SetUp() override {
        // The lambda captures the fixture, not a copy of the time, so a later "now +=" is seen by
        // the sessions at once and the clock need not be set again.
        router.Console().Sessions().SetClock([this] { return now; });
    }

    // Turns a method and a target into an HttpRequest and hands it to the router in the same
    // thread. Header names are passed on as written, which is why callers spell them in lower
    // case. Query values are not percent-decoded, so a target has to hold plain text.
    HttpReply Call(const std::string& method, const std::string& target, const std::string& body = "",
                   std::vector<std::pair<std::string, std::string>> headers = {}, bool secure = false) {
        HttpRequest r;
        r.method = method;
        const auto q = target.find('?');
        // Without a '?' q is npos, and substr(0, npos) takes the whole target as the path.
        r.path = target.substr(0, q);
        if (q != std::string::npos) {
            std::string rest = target.substr(q + 1);
            // Takes one pair off the front per pass. For "who=ana&action=status" the first pass
            // stores who and leaves "action=status"; the second stores action and leaves an empty
            // string, which ends the loop. A name given twice keeps its last value.
            while (!rest.empty()) {
                const auto amp = rest.find('&');
                const std::string pair = rest.substr(0, amp);
                const auto eq = pair.find('=');
                // A name without '=' gets an empty value. The test for npos is needed because npos
                // + 1 wraps to 0, and substr(0) would then store the name as its own value.
                r.query[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
                // The same wrap would matter here: without the check, the last pair would give
                // substr(0), leaving rest unchanged, and the loop would not end.
                rest = amp == std::string::npos ? "" : rest.substr(amp + 1);
            }
        }
        for (auto& [k, v] : headers) r.headers[k] = v;
        r.body = body;
        r.client = client;
        r.secure = secure;
        HttpReply reply = router.Handle(r);
        // A streamed answer is read whole, as a client would.
        reply.body = reply.Drained();
        // Dropped only after Drained() has put the whole text into body. From here on the returned
        // reply has its content in one place, for streamed and plain answers alike.
        reply.stream = nullptr;
        bodies.push_back(reply.body);
        return reply;
    }
    // Compares names exactly, case included, and returns the first match. A missing header and an
    // empty one both give "", so a test that needs the header present has to check its content.
    static std::string HeaderOf(const HttpReply& r, const std::string& name) {
        for (const auto& [k, v] : r.headers)
            if (k == name) return v;
        return "";
    }

    // What a browser would hold after signing in: the cookie as a "name=value" pair ready for a
    // Cookie header, and the token that changes must carry in x-csrf-token.
    struct Session {
        std::string cookie;
        std::string csrf;
    };
    // Signs in with the operator token, which the server accepts only while no named account
    // exists; OperatorConsoleTest uses SignInAs instead. The check inside is an EXPECT because
    // GoogleTest's ASSERT macros cannot be used in a function that returns a value.
    Session SignIn(bool secure = false) {
        const HttpReply r = Call("POST", "/console/api/signin", json{{"token", kOperatorToken}}.dump(),
                                 {{"content-type", "application/json"}}, secure);
        EXPECT_EQ(r.status, 200) << r.body;
        const std::string setCookie = HeaderOf(r, "Set-Cookie");
        // Cuts the header at the first ';', so "gorlanth_console=...; Path=/console; ..." becomes
        // just the pair. A reply without csrf gives an empty token rather than an exception.
        return {setCookie.substr(0, setCookie.find(';')), json::parse(r.body).value("csrf", "")};
    }
    // Sends the cookie alone, so each test that reads through it also shows that a GET needs no
    // CSRF token.
    HttpReply Get(const Session& s, const std::string& target) {
        return Call("GET", target, "", {{"cookie", s.cookie}});
    }
    // Puts an unrelated cookie in front of the session's, so the server has to pick its own out of
    // a list rather than take the header as a whole.
    HttpReply Post(const Session& s, const std::string& target, const json& body) {
        return Call("POST", target, body.dump(),
                    {{"cookie", "other=1; " + s.cookie},
                     {"content-type", "application/json"},
                     {"x-csrf-token", s.csrf}});
    }
    // Files a payout request the way a player's game does and returns its id. The report is
    // enciphered here, so callers pass plain text. With an empty bearer no authorization header is
    // sent and the request belongs to no player, which the console later counts as a warning sign.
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
        // The id is read from the last row in storage, not from the reply. This holds because the
        // call above has just added that row and nothing else writes at the same time.
        return storage.Forms().back().id;
    }
};

// A request for 2.5 EUR that the console counts as covered. In the revenue line the second figure,
// 3.000, is the one the check reports as revenue since the last payout; reports below that must
// fail the check lower that figure and raise the amount.
const std::string kReport = "ID - 5$ - 2.5(EUR/EUR)\n$Profit - [1*1]\n$Revenue - 4.000*3.000";

// Runs the same sign-in twice, with the request marked plain and then secure, because the only
// expected difference is the Secure attribute at the end of the cookie.
TEST_F(ConsoleTest, SignInOpensASessionInAStrictHttpOnlyCookieSecureOverTls) {
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "over TLS" : "plain");
        const HttpReply r = Call("POST", "/console/api/signin", json{{"token", kOperatorToken}}.dump(),
                                 {{"content-type", "application/json"}}, tls);
        ASSERT_EQ(r.status, 200);
        const std::string cookie = HeaderOf(r, "Set-Cookie");
        // regex_match must match the whole header, so an extra, missing or reordered attribute
        // fails the test as surely as a wrong value does.
        EXPECT_TRUE(
            std::regex_match(cookie, std::regex("gorlanth_console=[0-9a-f]{64}; Path=/console; HttpOnly; "
                                                "SameSite=Strict" +
                                                std::string(tls ? "; Secure" : ""))))
            << cookie;
        const Session s{cookie.substr(0, cookie.find(';')), json::parse(r.body)["csrf"]};
        // Get leaves secure at false, so the session opened over TLS is read back by a plain
        // request as well. The Secure attribute is an instruction to the browser; the router
        // itself does not tie the session to the connection.
        const HttpReply session = Get(s, "/console/api/session");
        ASSERT_EQ(session.status, 200);
        EXPECT_EQ(json::parse(session.body)["csrf"], s.csrf);
        EXPECT_EQ(json::parse(session.body)["decoding"], true);
    }
    // No cookie at all and a well-formed cookie that names no session are answered alike, with
    // 401.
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
    // The paths are called without signing in, so the list covers the page, its script and style,
    // an API call that is refused with 401, and a path chosen to match nothing. The headers have
    // to be on refusals too, not just on the page.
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
    // Operators' notes come back from the API exactly as typed, markup included, as the request
    // page test shows with "<b>no</b>". The script therefore must not hand text to innerHTML,
    // which would turn it into elements.
    EXPECT_EQ(Call("GET", "/console/console.js").body.find("innerHTML"), std::string::npos);
}

// Two sessions are opened with the same token so that one can offer the other's CSRF token. Each
// refused call carries a good cookie, which is why the answer is 403 and not the 401 of a missing
// session.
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
        // The headers of the last case equal those of the first; only the name sends it to the
        // sign-out address. Renaming that case so that it no longer begins with "sign-out" would
        // quietly turn it into a repeat.
        const bool signOut = std::string(name).find("sign-out") == 0;
        EXPECT_EQ(Call("POST", signOut ? "/console/api/signout" : target, body, headers).status, 403);
    }
    EXPECT_EQ(storage.FormById(id)->status, server::PayoutStatus::Received);
    EXPECT_EQ(Get(s, "/console/api/session").status, 200) << "still signed in";
    // The same change goes through once the right token is sent. It needs confirm because the form
    // came without a player's sign-in; approving such a request unconfirmed is answered 428, as a
    // later test shows.
    EXPECT_EQ(Post(s, target, {{"status", "approved"}, {"expected", "received"}, {"confirm", true}}).status,
              200);
    EXPECT_EQ(storage.FormById(id)->status, server::PayoutStatus::Approved);
    // A session opened with the operator token has no account name, so the history identifies it
    // as "console session ...". rfind with position 0 tests for a prefix: it can match only at the
    // start.
    EXPECT_EQ(storage.History(id).at(0).session.rfind("console session ", 0), 0u);
}

// The wait doubles with each failure: 1, 2, then 4 seconds. Each step is probed one millisecond
// before its end, answered 429, and exactly at its end, when the token is looked at again. Tries
// made during a wait neither count as failures nor lengthen it; otherwise the next probe would
// still get 429.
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
    // One millisecond is left of the two seconds, and the header counts whole seconds, so it is
    // rounded up to 1. Rounding down would tell the client to retry at once and be refused again.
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
    // The lambda wraps the text in JSON, so the request itself is well formed. This is simply a
    // wrong token of another length, and it gets the same 401.
    EXPECT_EQ(signIn("not json"), 401);
}

// Two stretches of 11 hours 59 minutes add up to almost a day since signing in, yet the session
// lives, so the limit counts from the last use. Then exactly twelve idle hours end it: the
// boundary itself is already too late.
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
    // Max-Age=0 makes the browser drop the cookie. The next check sends the old cookie anyway and
    // gets 401, so the session has ended on the server as well.
    EXPECT_NE(HeaderOf(out, "Set-Cookie").find("Max-Age=0"), std::string::npos);
    EXPECT_EQ(Get(again, "/console/api/session").status, 401);
}

// Files 27 requests with ids 1 to 27 and refuses number 5. At 25 a page the first page runs from
// 27 down to 3 and the second holds 2 and 1.
TEST_F(ConsoleTest, TheQueueIsNewestFirstFilteredByStatusAndPaged) {
    for (int i = 1; i <= 27; ++i) Form("p" + std::to_string(i) + "@example.com", kReport);
    const Session s = SignIn();
    ASSERT_EQ(Post(s, "/console/api/requests/5/status",
                   {{"status", "refused"}, {"note", "no"}, {"expected", "received"}})
                  .status,
              200);
    // Returns the ids in the order of the reply, together with the page count. It does not check
    // the status, so it suits only queries that are expected to succeed.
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
    // A page past the end is a valid question with an empty answer, unlike page 0, -1 or x below,
    // which are refused with 400.
    EXPECT_EQ(ids("?page=3").first, std::vector<int>{});
    EXPECT_EQ(ids("?status=refused").first, std::vector<int>{5});
    // With request 5 refused, the received ones are 27 down to 1 without 5, which is 26. The first
    // 25 end at 2, so only 1 is left for the second page.
    EXPECT_EQ(ids("?status=received&page=2").first, std::vector<int>{1}) << "26 received, 25 a page";
    for (const char* bad : {"?status=lost", "?page=0", "?page=x", "?page=-1"})
        EXPECT_EQ(Get(s, std::string("/console/api/requests") + bad).status, 400) << bad;
    const json row = json::parse(Get(s, "/console/api/requests?status=refused").body)["requests"][0];
    EXPECT_EQ(row["email"], "p5@example.com");
    // The amount is given twice: as a number to calculate and sort with, and as asked_text, the
    // characters to show.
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
    ASSERT_EQ(Post(s, "/console/api/requests/2/status",
                   {{"status", "refused"}, {"note", "=1+1"}, {"expected", "received"}})
                  .status,
              200);
    const HttpReply all = Get(s, "/console/api/export.csv?status=all");
    ASSERT_EQ(all.status, 200);
    EXPECT_EQ(all.contentType, "text/csv; charset=utf-8");
    for (const char* cell : {"\"'=HYPERLINK(\"\"http://x\"\")@example.com\"", "\"'+cmd|' /C calc'!A0\"",
                             "\"'@SUM(1)\"", "\"'\tTab\"", "\"'=1+1\""})
        EXPECT_NE(all.body.find(cell), std::string::npos) << cell << "\n" << all.body;
    // Every cell is quoted, so no cell of ours starts with a bare formula character.
    EXPECT_FALSE(std::regex_search(all.body, std::regex("(^|,|\\n)[=+\\-@]")));
    // Only request 2 was refused, so its @SUM address must be there and the HYPERLINK address of
    // request 1 must not.
    const HttpReply refused = Get(s, "/console/api/export.csv?status=refused");
    EXPECT_NE(refused.body.find("@SUM"), std::string::npos);
    EXPECT_EQ(refused.body.find("HYPERLINK"), std::string::npos) << "the filter applies to the export";
}

// The note holds markup on purpose: the API must return it unchanged, both in the history and as
// the reason, and leave escaping to whoever displays it.
TEST_F(ConsoleTest, ARequestPageHasTheFieldsTheDecodedReportAndTheHistoryButNeverThePassPhrase) {
    const auto id = Form("pat@example.com", kReport, "PayPal", "DE44500105175407324931");
    const Session s = SignIn();
    const std::string base = "/console/api/requests/" + std::to_string(id);
    ASSERT_EQ(
        Post(s, base + "/status", {{"status", "refused"}, {"note", "<b>no</b>"}, {"expected", "received"}})
            .status,
        200);
    const json d = json::parse(Get(s, base).body);
    EXPECT_EQ(d["email"], "pat@example.com");
    // The last four characters stay readable. Here twelve stars stand for eighteen hidden
    // characters, so the number of stars does not tell the length.
    EXPECT_EQ(d["account_masked"], "************4931");
    EXPECT_EQ(d.dump().find("DE44500105175407324931"), std::string::npos) << "shown only when asked";
    // The full number has an address of its own, which lets the server restrict and record its
    // reading apart from the rest; the role test and the audit test rely on that.
    EXPECT_EQ(json::parse(Get(s, base + "/account").body)["account"], "DE44500105175407324931");
    EXPECT_EQ(d["report"]["rows"][0], (json{{"line", 1},
                                            {"label", "Asked: units$ - money(currency/currency)"},
                                            {"text", "5$ - 2.5(EUR/EUR)"}}));
    EXPECT_EQ(d["check"]["covered"], true);
    ASSERT_EQ(d["history"].size(), 1u);
    EXPECT_EQ(d["history"][0]["to"], "refused");
    EXPECT_EQ(d["history"][0]["note"], "<b>no</b>");
    EXPECT_EQ(d["reason"], "<b>no</b>");
    // An unknown status, no status, a body that is not an object and a status that is not text
    // must each give 400, not an exception out of the JSON library.
    for (const json& bad :
         {json{{"status", "lost"}}, json{{"note", "x"}}, json::array(), json{{"status", 1}}})
        EXPECT_EQ(Post(s, base + "/status", bad).status, 400) << bad;
    // Request 1 exists, yet "+1" is not found, so an id has to be written in plain digits. The
    // last number has twenty digits and does not fit in 64 bits; it must count as unknown rather
    // than wrap round to some real id.
    for (const char* missing :
         {"/console/api/requests/99", "/console/api/requests/0", "/console/api/requests/x",
          "/console/api/requests/+1", "/console/api/requests/99999999999999999999"})
        EXPECT_EQ(Get(s, missing).status, 404) << missing;
    // Looks through the replies and log lines of the whole test, the sign-in included, so this
    // check has to stay at the end.
    for (const auto& b : bodies) EXPECT_EQ(b.find(kPhrase), std::string::npos) << b;
    for (const auto& l : log) EXPECT_EQ(l.find(kPhrase), std::string::npos) << l;
}

// Ownership follows the bearer token sent with the form, not the e-mail address. Two players, one
// request without a token and one with an unknown token are filed, and each player must then see
// just their own.
TEST_F(ConsoleTest, APlayerSeesOnlyTheirOwnRequestsNewestFirst) {
    auto signIn = [&] {
        return json::parse(Call("POST", "/services/signin").body)["token"].get<std::string>();
    };
    const std::string pat = signIn();
    const std::string kim = signIn();
    const auto first = Form("pat@example.com", kReport, "PayPal", "1111", pat);
    Form("kim@example.com", "ID - 1$ - 0,75(RUB/RUB)\n$Profit - [1*1]\n$Revenue - 1*1", "QIWI", "2222", kim);
    // Form enciphers this text like any other report. What it lacks is the "ID - ..." line that
    // carries the amount, so the player's list gives null for it.
    const auto second = Form("pat@example.com", "not base64!", "PayPal", "1111", pat);
    Form("nobody@example.com", kReport);
    Form("forged@example.com", kReport, "PayPal", "3333", std::string(64, 'c'));
    EXPECT_EQ(storage.Forms().back().owner, "") << "a token that is no player's is kept without owner";
    // The index -2 is the line before the last: the remark about the token is expected just ahead
    // of one more line written for the same request. Logging another line after it would move it
    // out of this place.
    EXPECT_NE(log.end()[-2].find("a token that is no player's"), std::string::npos) << log.end()[-2];

    const Session s = SignIn();
    ASSERT_EQ(Post(s, "/console/api/requests/1/status",
                   {{"status", "refused"}, {"note", "Too few adverts."}, {"expected", "received"}})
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
    // Comparing the whole object also proves that nothing more is sent, such as the account
    // number. The currency is a single "EUR" here, although the report writes "EUR/EUR".
    EXPECT_EQ(mine[1], (json{{"id", first},
                             {"received", storage.FormById(first)->received},
                             {"amount", 2.5},
                             {"currency", "EUR"},
                             {"status", "refused"},
                             {"reason", "Too few adverts."}}));
    const json theirs = json::parse(payouts(kim).body)["payouts"];
    ASSERT_EQ(theirs.size(), 1u);
    // The report says "0,75": a decimal comma is read like a point.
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
    // The event's owner is compared with that of the form sent with the same token, so the test
    // does not depend on how owners are named.
    EXPECT_EQ(events[0].owner, storage.FormById(first)->owner);
}

namespace secrets = server::operator_secrets;

TEST(OperatorSecretsTest, CodesAreThoseOfTheTimeBasedOneTimePasswordStandard) {
    // The standard's own test vectors for HMAC-SHA-1, eight digits, 30-second steps.
    const std::string seed = "12345678901234567890";
    const std::vector<std::uint8_t> secret(seed.begin(), seed.end());
    // Each pair is a time in seconds and its code. The last time is beyond 32 bits, so the type
    // has to be 64 bits wide.
    const std::pair<std::int64_t, const char*> vectors[] = {
        {59, "94287082"},         {1111111109, "07081804"}, {1111111111, "14050471"},
        {1234567890, "89005924"}, {2000000000, "69279037"}, {20000000000, "65353130"},
    };
    // The code depends on the step, not the second: 59 / 30 is step 1, and any time from 30 to 59
    // gives the same code.
    for (const auto& [time, code] : vectors) EXPECT_EQ(secrets::CodeAt(secret, time / 30, 8), code) << time;
    // Six digits are the last six of the same number; one step either side is accepted, two are not.
    EXPECT_EQ(secrets::CodeAt(secret, 59 / 30), "287082");
    // The result is the step the code belongs to, not the current one. At 59 the current step is
    // 1, at 89 it is 2, so the code is one step old and still accepted; at 119 it is 3, two steps
    // on, and the answer is nullopt.
    EXPECT_EQ(secrets::StepOfCode(secret, "287082", 59), 1);
    EXPECT_EQ(secrets::StepOfCode(secret, "287082", 59 + 30), 1);
    EXPECT_EQ(secrets::StepOfCode(secret, "287082", 59 + 60), std::nullopt);
    for (const char* bad : {"", "28708", "2870822", "28708x", " 87082"})
        EXPECT_EQ(secrets::StepOfCode(secret, bad, 59), std::nullopt) << bad;
    // Without the '=' padding that Base32 usually adds to fill a group of eight.
    EXPECT_EQ(secrets::Base32({'f', 'o', 'o', 'b', 'a', 'r'}), "MZXW6YTBOI");
    EXPECT_EQ(secrets::FromHex(secrets::Hex(secret)), secret);
    const std::string uri = secrets::OtpAuthUri("ana b", secret);
    // The space in the name becomes %20. The twenty-byte secret is 160 bits, which at five bits a
    // character makes exactly 32 characters.
    EXPECT_EQ(uri,
              "otpauth://totp/Gorlanth:ana%20b?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&issuer=Gorlanth&"
              "algorithm=SHA1&digits=6&period=30");
    const std::string svg = secrets::QrSvg(uri);
    EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\"")) << svg.substr(0, 80);
    EXPECT_EQ(svg.find("<script"), std::string::npos);
}

// A fresh salt makes two hashes of one password differ, so a password cannot be checked by hashing
// it again and comparing the strings. PasswordMatches needs only the stored text, because the salt
// and settings are part of it.
TEST(OperatorSecretsTest, APasswordIsKeptAsASaltedArgon2idHashThatOnlyItMatches) {
    const std::string a = secrets::HashPassword("correct horse battery");
    const std::string b = secrets::HashPassword("correct horse battery");
    EXPECT_TRUE(a.starts_with("$argon2id$")) << a;
    EXPECT_NE(a, b) << "salted";
    EXPECT_EQ(a.find("correct"), std::string::npos);
    EXPECT_TRUE(secrets::PasswordMatches("correct horse battery", a));
    EXPECT_FALSE(secrets::PasswordMatches("correct horse batterY", a));
    EXPECT_FALSE(secrets::PasswordMatches("", a));
    // An account with an empty or damaged hash matches no password; it does not raise an error.
    EXPECT_FALSE(secrets::PasswordMatches("correct horse battery", ""));
    EXPECT_FALSE(secrets::PasswordMatches("correct horse battery", "not a hash"));
}

/// The console with named operators: accounts made in the storage as the command line makes them.
class OperatorConsoleTest : public ConsoleTest {
  protected:
    // Twenty bytes of value 7; the parentheses choose count and value. Accounts made with a second
    // factor share this secret, so Code() fits any of them.
    const std::vector<std::uint8_t> seed = std::vector<std::uint8_t>(20, 7);
    static constexpr const char* kPassword = "a long enough password";

    // Writes the account straight to storage, past the checks of the console's own address. The
    // audit entry goes in with it, which is why "(test) operator-add" lines appear in the audit
    // log. Without withTotp the secret stays empty, and a payer must then set one up before doing
    // anything else.
    void Make(const std::string& name, const std::string& role, bool withTotp = true) {
        server::OperatorAccount a;
        a.name = name;
        a.role = role;
        a.passwordHash = secrets::HashPassword(kPassword);
        if (withTotp) a.totpSecret = secrets::Hex(seed);
        ASSERT_TRUE(storage.AddOperator(a, {0, "", "(test)", "", "operator-add", name, "{}"}));
    }
    // Reads the test's clock, the same one the console sessions use, so that codes made here are
    // current for the server too.
    std::int64_t Seconds() const {
        return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    }
    std::string Code(int stepsAhead = 0) const { return secrets::CodeAt(seed, Seconds() / 30 + stepsAhead); }
    // Makes no check of its own, so it serves both sign-ins that should succeed and those that
    // should fail.
    HttpReply TrySignIn(const std::string& name, const std::string& password, const std::string& code) {
        return Call("POST", "/console/api/signin",
                    json{{"name", name}, {"password", password}, {"code", code}}.dump(),
                    {{"content-type", "application/json"}});
    }
    /// Signs in, each time with the code of a later step (a code is taken once).
    Session SignInAs(const std::string& name, bool withCode = true) {
        // One whole step later, so Code() gives a code not yet spent. Each call therefore moves
        // the clock that all sessions share by 30 seconds, which a test that measures time has to
        // allow for.
        now += std::chrono::seconds(30);
        const HttpReply r = TrySignIn(name, kPassword, withCode ? Code() : "");
        EXPECT_EQ(r.status, 200) << r.body;
        const std::string setCookie = HeaderOf(r, "Set-Cookie");
        return {setCookie.substr(0, setCookie.find(';')), json::parse(r.body).value("csrf", "")};
    }
    // Takes the body as raw text, so broken or odd JSON can be sent. The CSRF token goes along
    // with each method, so a 403 from here has another reason.
    HttpReply Send(const Session& s, const std::string& method, const std::string& target,
                   const std::string& body) {
        return Call(method, target, body,
                    {{"cookie", s.cookie}, {"content-type", "application/json"}, {"x-csrf-token", s.csrf}});
    }
    // Needs a "root" admin to exist already. Signing in writes to the log itself, so each call
    // adds a "root signin" line, which is the newest entry in an unfiltered result.
    json Audit(const std::string& query = "") {
        Session admin = SignInAs("root");
        const HttpReply r = Get(admin, "/console/api/audit" + query);
        EXPECT_EQ(r.status, 200) << r.body;
        return json::parse(r.body)["entries"];
    }
    // A complete configuration in which only the version and the payout list vary. The list is
    // pasted in as text, unchecked, so that callers can put mistakes in it.
    static std::string Whole(
        int version, const std::string& payout =
                         R"([{"Country": "Other", "Min": 1, "Max": 10, "ToUSD": 0.2, "NeedWatch": 4}])") {
        return R"({"game_version_Android": )" + std::to_string(version) +
               R"(, "game_promocode": {"promocode": [{"Name": "HYPE", "Reward": 5, "Type": "Hype", "Ads": "No"}]}, "game_payout_data": {"payout_country": )" +
               payout + "}}";
    }
};

TEST_F(OperatorConsoleTest, TheTokenSignsInOnlyUntilTheFirstAccountIsMade) {
    // Works here because no account exists yet. After the next line the same right token gets 401
    // at the console, though /operator/config still takes it, as the audit test shows.
    SignIn();
    Make("root", "admin");
    const HttpReply r = Call("POST", "/console/api/signin", json{{"token", kOperatorToken}}.dump(),
                             {{"content-type", "application/json"}});
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(json::parse(r.body)["error"], "sign in with your name and password");
    const json session = json::parse(Get(SignInAs("root"), "/console/api/session").body);
    EXPECT_EQ(session["operator"], (json{{"name", "root"}, {"role", "admin"}, {"totp", true}}));
    EXPECT_EQ(session["enrol"], false);
    EXPECT_TRUE(session["session"].get<std::string>().starts_with("root (console session ")) << session;
}

// Follows one account through enrolment: signed in by password alone, held back from the rest,
// given a secret that stays pending, and let through once a code proves that the app has it.
TEST_F(OperatorConsoleTest, APayerSetsUpTheSecondFactorBeforeAnythingElseThenEachCodeWorksOnce) {
    Make("pia", "payer", false);
    const Session s = SignInAs("pia", false);
    const json first = json::parse(Get(s, "/console/api/session").body);
    EXPECT_EQ(first["enrol"], true);
    const HttpReply blocked = Get(s, "/console/api/requests");
    EXPECT_EQ(blocked.status, 403);
    EXPECT_EQ(json::parse(blocked.body)["enrol"], true);
    EXPECT_EQ(Get(s, "/console/api/me/totp/qr.svg").status, 404) << "nothing is being set up yet";

    const HttpReply started = Send(s, "POST", "/console/api/me/totp/start", "{}");
    ASSERT_EQ(started.status, 200) << started.body;
    const json enrol = json::parse(started.body);
    EXPECT_EQ(enrol["qr"], "/console/api/me/totp/qr.svg");
    const HttpReply qr = Get(s, "/console/api/me/totp/qr.svg");
    EXPECT_EQ(qr.status, 200);
    EXPECT_EQ(qr.contentType, "image/svg+xml");
    EXPECT_EQ(enrol["otpauth"].get<std::string>().find("secret=" + enrol["secret"].get<std::string>()) !=
                  std::string::npos,
              true);
    // Until it is confirmed the new secret is kept as totpPending, in hex, while the app receives
    // it in Base32. Comparing the two forms shows that both sides hold the same bytes.
    const auto pending = secrets::FromHex(storage.OperatorByName("pia")->totpPending);
    ASSERT_EQ(secrets::Base32(pending), enrol["secret"]) << "the app is given the secret kept";

    // Five steps ahead is outside the one step either side that is accepted, so this code belongs
    // to the right secret but the wrong time.
    const std::string wrong = secrets::CodeAt(pending, Seconds() / 30 + 5);
    EXPECT_EQ(Send(s, "POST", "/console/api/me/totp/confirm", json{{"code", wrong}}.dump()).status, 400);
    const std::string right = secrets::CodeAt(pending, Seconds() / 30);
    const HttpReply confirmed = Send(s, "POST", "/console/api/me/totp/confirm", json{{"code", right}}.dump());
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;
    EXPECT_EQ(json::parse(confirmed.body)["enrol"], false);
    // The session that was blocked above now works as it is; no new sign-in is needed.
    EXPECT_EQ(Get(s, "/console/api/requests").status, 200);

    // From now on a sign-in needs a code, and the code just used is spent.
    const HttpReply noCode = TrySignIn("pia", kPassword, "");
    EXPECT_EQ(noCode.status, 401);
    EXPECT_EQ(json::parse(noCode.body)["need_code"], true);
    // Long enough to be past the one-second wait left by the failed sign-in, short enough that the
    // code is still within its accepted steps. The 401 that follows is thus due to the code being
    // spent.
    now += std::chrono::seconds(2);
    EXPECT_EQ(TrySignIn("pia", kPassword, right).status, 401) << "a code is taken once";
    // More than one step of 30 seconds, so the next code differs from the spent one.
    now += std::chrono::seconds(40);
    EXPECT_EQ(TrySignIn("pia", kPassword, secrets::CodeAt(pending, Seconds() / 30)).status, 200);
}

TEST_F(OperatorConsoleTest, EveryWrongPartGetsOneAnswerAndSlowsDownTheNameFromAnyAddress) {
    Make("ana", "payer");
    // An unknown name and a wrong password, each with a good code, must get the same words.
    // Otherwise the answer would tell which names exist.
    for (const auto& [name, password] :
         {std::pair{"nobody", kPassword}, std::pair{"ana", "wrong password"}}) {
        const HttpReply r = TrySignIn(name, password, Code());
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(json::parse(r.body)["error"], "wrong name, password or code");
        // Lets the wait from this failure run out, so the next try is answered 401 rather than
        // 429.
        now += std::chrono::seconds(60);
    }
    // Another address, the same name: the name's own wait holds.
    client = "10.1.1.1";
    EXPECT_EQ(TrySignIn("ana", "wrong again", Code()).status, 401);
    client = "10.2.2.2";
    // This time name, password and code are right and the address has no failures of its own. Only
    // a wait tied to the name explains the 429.
    const HttpReply waiting = TrySignIn("ana", kPassword, Code());
    EXPECT_EQ(waiting.status, 429) << waiting.body;
    EXPECT_FALSE(HeaderOf(waiting, "Retry-After").empty());
}

TEST_F(OperatorConsoleTest, EachRoleIsHeldByTheServerNotByThePage) {
    Make("vic", "viewer", false);
    Make("pia", "payer");
    Make("root", "admin");
    const auto id = Form("a@example.com", kReport);
    // This local type hides the fixture's Call inside the test, so requests go through Send, which
    // still reaches the method.
    struct Call {
        const char* what;
        const char* method;
        std::string target;
        std::string body;
        int viewer, payer, admin;
    };
    const std::string request = "/console/api/requests/" + std::to_string(id);
    const Call calls[] = {
        {"the queue", "GET", "/console/api/requests", "", 200, 200, 200},
        {"a request", "GET", request, "", 200, 200, 200},
        {"the audit log", "GET", "/console/api/audit", "", 200, 200, 200},
        {"the account number", "GET", request + "/account", "", 403, 200, 200},
        {"refusing", "POST", request + "/status",
         R"({"status": "refused", "note": "no", "expected": "received"})", 403, 200, 409},
        {"the configuration", "GET", "/console/api/config", "", 403, 403, 200},
        {"saving a configuration", "PUT", "/console/api/config", Whole(9), 403, 403, 200},
        {"the accounts", "GET", "/console/api/operators", "", 403, 403, 200},
        {"adding an account", "POST", "/console/api/operators",
         R"({"name": "new", "role": "viewer", "password": "0123456789"})", 403, 403, 201},
    };
    // The order matters. The payer's refusal succeeds, and the admin, who then sends the same
    // request with "received" as the status seen, gets 409 instead of 200. The viewer comes first
    // and must change nothing.
    for (const char* who : {"vic", "pia", "root"}) {
        const Session s = SignInAs(who, std::string(who) != "vic");
        for (const auto& c : calls) {
            SCOPED_TRACE(std::string(who) + ": " + c.what);
            const int expected = std::string(who) == "vic"   ? c.viewer
                                 : std::string(who) == "pia" ? c.payer
                                                             : c.admin;
            const HttpReply r = Send(s, c.method, c.target, c.body);
            EXPECT_EQ(r.status, expected) << r.body;
            // The text tells a refusal by role from the other 403 answers, those for a missing
            // CSRF token and for an unfinished second factor.
            if (expected == 403) {
                EXPECT_NE(r.body.find("may not do this"), std::string::npos) << r.body;
            }
        }
    }
    EXPECT_EQ(storage.FormById(id)->status, server::PayoutStatus::Refused) << "the payer's refusal only";
}

// Both payers sign in before anything is decided. Each decision names the status its sender saw,
// and the server compares that with the present one, so the second writer cannot overwrite the
// first unawares.
TEST_F(OperatorConsoleTest, ADecisionOnAStaleViewChangesNothingAndSaysWhoChangedItAndWhen) {
    Make("ana", "payer");
    Make("bob", "payer");
    const auto id = Form("a@example.com", kReport);
    const std::string target = "/console/api/requests/" + std::to_string(id) + "/status";
    const Session ana = SignInAs("ana");
    const Session bob = SignInAs("bob");
    // Approving a request with warning signs (no sign-in came with it) asks once.
    const HttpReply ask = Send(ana, "POST", target, R"({"status": "approved", "expected": "received"})");
    // A request for confirmation is not a decision: the status must still be received afterwards,
    // and the same call with confirm added goes through.
    EXPECT_EQ(ask.status, 428);
    EXPECT_EQ(json::parse(ask.body)["needs_confirm"], true);
    EXPECT_EQ(storage.FormById(id)->status, server::PayoutStatus::Received);
    EXPECT_EQ(Send(ana, "POST", target, R"({"status": "approved"})").status, 400) << "no status seen";
    ASSERT_EQ(Send(ana, "POST", target, R"({"status": "approved", "expected": "received", "confirm": true})")
                  .status,
              200);

    // Bob's page still shows it received; approved -> refused is a move, but not the one he saw.
    const HttpReply stale =
        Send(bob, "POST", target, R"({"status": "refused", "note": "no", "expected": "received"})");
    ASSERT_EQ(stale.status, 409) << stale.body;
    const json j = json::parse(stale.body);
    EXPECT_EQ(j["conflict"], true);
    EXPECT_EQ(j["current"]["status"], "approved");
    EXPECT_EQ(j["current"]["by"], "ana");
    EXPECT_TRUE(
        j["error"].get<std::string>().starts_with("changed since you opened it: now approved by ana at "))
        << j["error"];
    EXPECT_EQ(j["current"]["at"], storage.History(id).back().at);
    EXPECT_EQ(storage.FormById(id)->status, server::PayoutStatus::Approved);
    // Seen as approved, the same refusal is his to make.
    EXPECT_EQ(
        Send(bob, "POST", target, R"({"status": "refused", "note": "no", "expected": "approved"})").status,
        200);
    const json detail = json::parse(Get(bob, "/console/api/requests/" + std::to_string(id)).body);
    EXPECT_EQ(detail["changed_by"], "bob");
    // The history runs from oldest to newest: ana's approval is first, and bob's refusal, named in
    // changed_by, comes after it.
    EXPECT_EQ(detail["history"][0]["by"], "ana");
}

TEST_F(OperatorConsoleTest, ADisabledAccountIsSignedOutAtOnceAndAnAdminCannotLockThemselvesOut) {
    Make("root", "admin");
    Make("pia", "payer");
    const Session pia = SignInAs("pia");
    const Session root = SignInAs("root");
    ASSERT_EQ(Get(pia, "/console/api/requests").status, 200);
    // An admin may neither disable nor demote the account they are using, since with a single
    // admin nobody would be left to undo it.
    EXPECT_EQ(Send(root, "POST", "/console/api/operators/root", R"({"disabled": true})").status, 400);
    EXPECT_EQ(Send(root, "POST", "/console/api/operators/root", R"({"role": "viewer"})").status, 400);
    EXPECT_EQ(Send(root, "POST", "/console/api/operators/nobody", R"({"disabled": true})").status, 404);
    ASSERT_EQ(Send(root, "POST", "/console/api/operators/pia", R"({"disabled": true})").status, 200);
    // pia's cookie was good a moment ago. It fails on the very next request, without waiting for
    // the idle limit.
    EXPECT_EQ(Get(pia, "/console/api/requests").status, 401);
    // The password is right and the code, one step ahead, is inside the accepted window and
    // unspent, so the refusal comes from the account being disabled.
    EXPECT_EQ(TrySignIn("pia", kPassword, Code(1)).status, 401);
    // A reset gives a new password and, asked, a new second factor to set up.
    ASSERT_EQ(Send(root, "POST", "/console/api/operators/pia", R"({"disabled": false})").status, 200);
    ASSERT_EQ(Send(root, "POST", "/console/api/operators/pia/reset",
                   R"({"password": "another password", "totp": true})")
                  .status,
              200);
    // Gets past the wait that the refused sign-in above left on the name.
    now += std::chrono::seconds(60);
    const HttpReply back = TrySignIn("pia", "another password", "");
    ASSERT_EQ(back.status, 200) << back.body;
    // The reset took away the old second factor, so the password alone signs in, but the account
    // is sent back to set up a new one, just like a fresh payer.
    EXPECT_EQ(json::parse(back.body)["enrol"], true);
    const json listed = json::parse(Get(root, "/console/api/operators").body)["operators"];
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["name"], "pia");
    EXPECT_EQ(listed[0]["totp"], false);
    EXPECT_EQ(listed.dump().find("argon2"), std::string::npos) << "no hash ever leaves the server";
}

TEST_F(OperatorConsoleTest, TheAuditLogNamesWhoDidWhatFromWhereAndCannotBeChanged) {
    Make("root", "admin");
    Make("ana", "payer");
    const auto id = Form("a@example.com", kReport);
    const std::string request = "/console/api/requests/" + std::to_string(id);
    client = "10.9.9.9";
    EXPECT_EQ(TrySignIn("ana", "not it", Code()).status, 401);
    now += std::chrono::seconds(60);
    const Session ana = SignInAs("ana");
    ASSERT_EQ(Get(ana, request + "/account").status, 200);
    ASSERT_EQ(Send(ana, "POST", request + "/status",
                   R"({"status": "refused", "note": "Too few adverts.", "expected": "received"})")
                  .status,
              200);
    ASSERT_EQ(Get(ana, "/console/api/export.csv?status=refused").status, 200);
    // The operator token's uses are named as such.
    ASSERT_EQ(router
                  .Handle([&] {
                      // Built by hand because this use has another address and a bearer token
                      // instead of a cookie. Changing client for Call would disturb the address
                      // expected on the other lines.
                      HttpRequest r;
                      r.method = "PUT";
                      r.path = "/operator/config";
                      r.body = Whole(3);
                      r.client = "10.7.7.7";
                      r.headers["authorization"] = "Bearer " + kOperatorToken;
                      return r;
                  }())
                  .status,
              200);
    // Set back before Audit signs root in, as that sign-in is itself the first line expected
    // below.
    client = "127.0.0.1";
    const json entries = Audit();
    std::vector<std::string> lines;
    for (const auto& e : entries)
        lines.push_back(e["who"].get<std::string>() + " " + e["action"].get<std::string>() + " " +
                        e["target"].get<std::string>() + " " + e["from"].get<std::string>());
    // Newest first, as who, action, target and address. An empty target leaves two spaces in a
    // row, and the accounts made straight in storage have no address, so their lines end in a
    // space. The configuration is version 2 because the content found at the start counts as
    // version 1.
    const std::vector<std::string> expected = {
        "root signin  127.0.0.1",
        "operator token config 2 10.7.7.7",
        "ana export  10.9.9.9",
        "ana status " + std::to_string(id) + " 10.9.9.9",
        "ana reveal-account " + std::to_string(id) + " 10.9.9.9",
        "ana signin  10.9.9.9",
        "ana signin-failed  10.9.9.9",
        "(test) operator-add ana ",
        "(test) operator-add root ",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(entries[3]["detail"],
              (json{{"from", "received"}, {"to", "refused"}, {"note", "Too few adverts."}}));
    EXPECT_NE(entries[1]["detail"]["after"].get<std::string>().find("HYPE"), std::string::npos);
    EXPECT_EQ(Audit("?who=ana&action=status").size(), 1u);
    // Only the status change and the revealed account number concern this request; sign-ins and
    // the export are left out.
    EXPECT_EQ(Audit("?request=" + std::to_string(id)).size(), 2u);
    EXPECT_EQ(Get(SignInAs("root"), "/console/api/audit?size=7").status, 400);
    // Nothing edits or removes a line.
    const Session root = SignInAs("root");
    // Sent by an admin with a valid CSRF token, so neither role nor token can be what stops the
    // change.
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH"})
        EXPECT_NE(Send(root, method, "/console/api/audit", "{}").status, 200) << method;
    EXPECT_EQ(Audit("?action=status").size(), 1u);
}

TEST_F(OperatorConsoleTest, AConfigurationIsCheckedByFieldShownAsADiffKeptAsVersionsAndRolledBack) {
    Make("root", "admin");
    const Session s = SignInAs("root");
    struct Bad {
        std::string text;
        const char* field;
    };
    // Each row breaks one rule and names the field to blame as a path, with list positions from
    // zero: in the row with Min 5 and Max 4 the second country is at fault, hence
    // payout_country[1].Max. Unknown keys are errors too, so a misspelt name is reported instead
    // of being ignored.
    const Bad bad[] = {
        {R"({"game_version_Android": 5})", "game_payout_data"},
        {R"({"game_payout_data": {"payout_country": [{"Country": "Other", "Min": 1, "Max": 10, "ToUSD": 0.2, "NeedWatch": 4}]}})",
         "game_promocode"},
        {Whole(1, R"([{"Country": "Other", "Min": 1, "Max": 10, "ToUSD": 0.2, "NeedWatch": "four"}])"),
         "game_payout_data.payout_country[0].NeedWatch"},
        {Whole(
             1,
             R"([{"Country": "A", "Min": 1, "Max": 10, "ToUSD": 0.2, "NeedWatch": 1}, {"Country": "B", "Min": 5, "Max": 4, "ToUSD": 0.2, "NeedWatch": 1}])"),
         "game_payout_data.payout_country[1].Max"},
        {Whole(1, R"([{"Country": "Other", "Min": 1, "Max": 10, "ToUSD": 0, "NeedWatch": 4}])"),
         "game_payout_data.payout_country[0].ToUSD"},
        {Whole(1, R"([{"Country": "Other", "Min": 1, "Max": 10, "ToUSD": 0.2}])"),
         "game_payout_data.payout_country[0].NeedWatch"},
        {Whole(1,
               R"([{"Country": "Other", "Min": 1, "Max": 10, "ToUSD": 0.2, "NeedWatch": 4, "NeedWach": 4}])"),
         "game_payout_data.payout_country[0].NeedWach"},
        {Whole(1, "[]"), "game_payout_data.payout_country"},
        {Whole(1).substr(0, Whole(1).size() - 1) + R"(, "game_versoin_Android": 2})", "game_versoin_Android"},
        {R"({"game_version_Android": 1, "game_promocode": "not json", "game_payout_data": {}})",
         "game_payout_data.payout_country"},
        {R"({"game_promocode": "not json", "game_payout_data": {"payout_country": [{"Country": "Other", "Min": 1, "Max": 10, "ToUSD": 0.2, "NeedWatch": 4}]}})",
         "game_promocode"},
        {R"({"game_promocode": {"promocode": [{"Reward": 5}]}, "game_payout_data": {"payout_country": [{"Country": "Other", "Min": 1, "Max": 10, "ToUSD": 0.2, "NeedWatch": 4}]}})",
         "game_promocode.promocode[0].Name"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        // Checking and saving must reject the same text for the same field; otherwise a
        // configuration could pass the preview and then fail, or be saved though the preview
        // refused it.
        for (const char* target : {"/console/api/config/check", "/console/api/config"}) {
            const HttpReply r =
                Send(s, std::string(target).ends_with("check") ? "POST" : "PUT", target, b.text);
            EXPECT_EQ(r.status, 400) << r.body;
            EXPECT_EQ(json::parse(r.body)["field"], b.field) << r.body;
        }
    }
    // Kept as text, to prove later that the preview changed nothing and that the last rollback
    // restores precisely this content.
    const std::string before = json::parse(Get(s, "/console/api/config").body)["values"].dump();
    const HttpReply preview = Send(s, "POST", "/console/api/config/check", Whole(7));
    ASSERT_EQ(preview.status, 200) << preview.body;
    const json diff = json::parse(preview.body)["diff"];
    ASSERT_FALSE(diff.empty());
    EXPECT_EQ(diff.back(), (json{{"key", "game_version_Android"},
                                 {"before", json::parse(before)["game_version_Android"]},
                                 {"after", 7}}));
    EXPECT_EQ(json::parse(Get(s, "/console/api/config").body)["values"].dump(), before)
        << "a preview saves nothing";

    ASSERT_EQ(Send(s, "PUT", "/console/api/config", Whole(7)).status, 200);
    ASSERT_EQ(Send(s, "PUT", "/console/api/config", Whole(8)).status, 200);
    const json versions = json::parse(Get(s, "/console/api/config/versions").body);
    ASSERT_EQ(versions["total"], 3) << "the content found first, then the two saved";
    EXPECT_EQ(versions["versions"][0]["saved_by"], "root");
    EXPECT_EQ(json::parse(Get(s, "/console/api/config").body)["values"]["game_version_Android"], 8);
    // The list is newest first: index 0 is the save of 8, index 1 the save of 7 and index 2 the
    // content from before. Version numbers are read from the reply, not assumed.
    const int seven = versions["versions"][1]["version"];
    EXPECT_NE(json::parse(Get(s, "/console/api/config/versions/" + std::to_string(seven)).body)["text"]
                  .get<std::string>()
                  .find("7"),
              std::string::npos);
    const HttpReply back = Send(s, "POST", "/console/api/config/rollback", json{{"version", seven}}.dump());
    ASSERT_EQ(back.status, 200) << back.body;
    EXPECT_EQ(json::parse(Get(s, "/console/api/config").body)["values"]["game_version_Android"], 7);
    const int first = versions["versions"][2]["version"];
    // Uses a number from the list fetched before the first rollback, so rolling back must leave
    // older versions and their numbers in place.
    ASSERT_EQ(Send(s, "POST", "/console/api/config/rollback", json{{"version", first}}.dump()).status, 200);
    EXPECT_EQ(json::parse(Get(s, "/console/api/config").body)["values"].dump(), before)
        << "back to how it began";
    EXPECT_EQ(Send(s, "POST", "/console/api/config/rollback", R"({"version": 999})").status, 404);
    // The failed attempt on version 999 leaves no line; only the two that took effect are
    // recorded.
    EXPECT_EQ(Audit("?action=config-rollback").size(), 2u);
}

TEST_F(OperatorConsoleTest, TheRequestCarriesThePlayersLanguageAndASummaryInOneCurrency) {
    Make("root", "admin");
    const std::string report =
        "ID - 1$ - 2.5(EUR/EUR)\n$Profit - [1*1]\n$Revenue - 4.000*3.000\n4\n5\n6\n7\n8\n9\n10\n11\n"
        "GameData - Germany*Germany*de*1.0.5*(105)";
    const auto id = Form("a@example.com", report);
    const json d = json::parse(Get(SignInAs("root"), "/console/api/requests/" + std::to_string(id)).body);
    EXPECT_EQ(d["language"], "de");
    EXPECT_EQ(d["check"]["summary"],
              "Asked 2.5 EUR for 1 unit; the report's advert revenue since the last payout is 3.000 USD.");
    EXPECT_EQ(d["asked_display"], "2.5 EUR");
    EXPECT_EQ(d["currency_code"], "EUR");
}

// Sixty-two requests: ana is 1, bob is 2, and the loop fills 3 to 62 with accounts 990 to 9959.
// The expected counts below depend on these numbers, so adding a form here changes several of
// them.
TEST_F(ConsoleTest, TheQueueIsSearchedFilteredSortedAndSizedWithEveryBadParameterNamed) {
    const std::string covered = "ID - 1$ - 2.5(EUR/EUR)\n$Profit - [1*1]\n$Revenue - 4.000*3.000";
    const std::string short_ = "ID - 2$ - 9.5(EUR/EUR)\n$Profit - [1*1]\n$Revenue - 4.000*0.100";
    Form("ana@example.com", covered, "PayPal", "DE44 5001 0517 5407 3249 31");
    Form("bob@example.com", short_, "Bank", "12345678");
    for (int i = 0; i < 60; ++i)
        Form("p" + std::to_string(i) + "@x.org", covered, "PayPal", "99" + std::to_string(i));
    const Session s = SignIn();
    auto ids = [&](const std::string& query) {
        const HttpReply r = Get(s, "/console/api/requests" + query);
        EXPECT_EQ(r.status, 200) << query << " " << r.body;
        std::vector<std::int64_t> out;
        const json j = json::parse(r.body);
        for (const auto& row : j["requests"]) out.push_back(row["id"]);
        return out;
    };
    EXPECT_EQ(ids("?q=ANA@"), std::vector<std::int64_t>{1});
    // The account was typed with spaces and ends in "3249 31"; the search still finds 4931, so
    // spaces do not count.
    EXPECT_EQ(ids("?q=4931"), std::vector<std::int64_t>{1}) << "the account's last digits";
    EXPECT_EQ(ids("?q=62"), (std::vector<std::int64_t>{62})) << "an id is a whole match";
    EXPECT_EQ(ids("?q=2").size(), 7u) << "request 2 and the accounts that end in 2";
    EXPECT_EQ(ids("?covered=no"), std::vector<std::int64_t>{2});
    EXPECT_EQ(ids("?min=5"), std::vector<std::int64_t>{2});
    // No order is given, and the largest amount, bob's 9.5, comes first: sorting by amount goes
    // downwards unless asked otherwise.
    EXPECT_EQ(ids("?sort=asked&size=25").front(), 2);
    EXPECT_EQ(ids("?sort=email&order=asc").front(), 1);
    EXPECT_EQ(ids("?size=50").size(), 50u);
    EXPECT_EQ(ids("?size=100").size(), 62u);
    // Two full pages take 50 of the 62, which leaves 12.
    EXPECT_EQ(ids("?size=25&page=3").size(), 12u);
    const json page = json::parse(Get(s, "/console/api/requests?size=50").body);
    EXPECT_EQ(page["pages"], 2);
    EXPECT_EQ(page["size"], 50);
    // Every request came without a sign-in: each has the no-player sign, and the two that share an account
    // number with no other do not share one.
    EXPECT_EQ(ids("?signs=no").size(), 0u);
    for (const char* bad : {"?size=30", "?page=0", "?sort=account", "?order=up", "?signs=maybe", "?covered=1",
                            "?min=lots", "?from=2027-1-1", "?status=lost"}) {
        const HttpReply r = Get(s, std::string("/console/api/requests") + bad);
        EXPECT_EQ(r.status, 400) << bad;
        // Cuts the parameter's name out of the query: in "?size=30" the '=' is at 5, so four
        // characters from position 1 give "size". The error must contain that name, so the
        // operator learns which filter to correct.
        const std::string name = std::string(bad).substr(1, std::string(bad).find('=') - 1);
        EXPECT_NE(json::parse(r.body)["error"].get<std::string>().find(name), std::string::npos) << r.body;
    }
    const HttpReply csv = Get(s, "/console/api/export.csv?covered=no");
    // Two line ends: the header row and bob's, the only request not covered.
    EXPECT_EQ(std::count(csv.body.begin(), csv.body.end(), '\n'), 2) << csv.body;
    EXPECT_NE(csv.body.find("bob@example.com"), std::string::npos);
}

TEST_F(ConsoleTest, ANewRequestThatSharesAnEmailGivesTheOlderOneTheSignInTheQueue) {
    const auto first = Form("same@example.com", kReport, "PayPal", "111");
    const Session s = SignIn();
    // Reads the queue anew on each call, so it shows the count as it is at that moment. An id not
    // on the first page gives -1.
    auto signsOf = [&](std::int64_t id) {
        const json j = json::parse(Get(s, "/console/api/requests").body);
        for (const auto& row : j["requests"])
            if (row["id"] == id) return row["signs"].get<int>();
        return -1;
    };
    // Measured rather than written as a number, because the request already has a sign for coming
    // without a player.
    const int before = signsOf(first);
    // Differs in capitals and outer spaces, yet counts as the same address. The account number is
    // different, so the e-mail is the only new thing the two share, and each count goes up by
    // exactly one.
    const auto second = Form(" SAME@example.com ", kReport, "PayPal", "222");
    EXPECT_EQ(signsOf(first), before + 1) << "weighed again when the second was filed";
    EXPECT_EQ(signsOf(second), before + 1);
    const HttpReply filtered = Get(s, "/console/api/export.csv");
    // This text can stand only on the older row, since it names the second request's id: the sign
    // added later points to the newcomer.
    EXPECT_NE(filtered.body.find("Same e-mail as request " + std::to_string(second)), std::string::npos)
        << filtered.body;
}

}  // namespace
}  // namespace gorlanth
