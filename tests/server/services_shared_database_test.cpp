// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/OperatorSecrets.h"
#include "server/PgStorage.h"
#include "server/SharedRemoteConfig.h"
#include "support/PgCluster.h"
#include "support/RawHttp.h"
#include "support/ServicesWorld.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

using nlohmann::json;
using testing::PgCluster;
using testing::RawHttp;
using testing::ServicesWorld;

/// One answer as the console's browser sees it.
struct Answer {
    int status = 0;
    std::string head;
    std::string body;
    // The name must be spelled as the server sends it, as the search is case-sensitive. The match
    // starts at a line break, so the status line is never taken for a header. The 4 covers the
    // line break before the name and the ": " after it. The last header has no line break behind
    // it, because the head is cut at the blank line; find then gives npos and substr takes all
    // that is left.
    std::string Header(const std::string& name) const {
        const auto at = head.find("\r\n" + name + ": ");
        if (at == std::string::npos) return "";
        const auto from = at + 4 + name.size();
        return head.substr(from, head.find("\r\n", from) - from);
    }
};

/// A request with the headers a browser sends, which the web client of the game does not (a cookie).
Answer Call(ServicesWorld& w, const std::string& method, const std::string& path,
            const std::string& body = "", const std::vector<std::string>& headers = {}) {
    // Each call opens a connection of its own, so nothing carries over from one to the next: a
    // cookie or CSRF token counts only if the caller puts it in `headers`.
    RawHttp raw(w.server->Port(server::Listener::Main));
    std::string request = method + " " + path +
                          " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    for (const auto& h : headers) request += h + "\r\n";
    EXPECT_TRUE(raw.Send(request + "\r\n" + body));
    const std::string text = raw.ReadAnswer(10);
    // Without a blank line in the answer, `end` is npos: the head then takes the whole text and
    // the body stays empty.
    const auto end = text.find("\r\n\r\n");
    Answer a;
    a.status = RawHttp::Status(text);
    a.head = text.substr(0, end);
    // The body is kept as it came over the wire. A chunked answer still has its size lines in it,
    // and the export test takes those out itself.
    a.body = end == std::string::npos ? "" : text.substr(end + 4);
    return a;
}

// Signs in with the operator token alone. A good answer brings the session cookie in Set-Cookie
// and the CSRF token in the JSON body; callers need the first for every console request and the
// second for posts as well.
Answer SignIn(ServicesWorld& w, const std::string& token) {
    return Call(w, "POST", "/console/api/signin", json{{"token", token}}.dump(),
                {"Content-Type: application/json"});
}

/// Two server instances, each with its own data folder, on one PostgreSQL database.
class SharedDatabaseTest : public ::testing::Test {
  protected:
    // The cluster comes first because the options need its URL. `one` is built before `two`, and
    // tests rely on that: the first instance finds the database empty and fills it with its own
    // configuration and operator token, which the second then has to take over.
    void SetUp() override {
        // A skip here leaves the cluster and both instances null. That is harmless to the tests,
        // as GoogleTest does not run a test's body once SetUp has skipped it.
        if (PgCluster::BinDir().empty()) GTEST_SKIP() << "PostgreSQL's initdb and pg_ctl are not installed";
        cluster = std::make_unique<PgCluster>();
        server::ServicesServerOptions options;
        url = cluster->CreateDatabase("services");
        options.databaseUrl = url;
        // Five new accounts a minute from one address, at whichever instance.
        options.limits.accountsPerMinute = 5;
        one = std::make_unique<ServicesWorld>(options);
        two = std::make_unique<ServicesWorld>(options);
    }

    // A failed answer is recorded as a test failure but does not end the test. The last argument
    // makes the parser return a discarded value for text that is not JSON, where it would
    // otherwise throw.
    static json Parse(const WebResponse& r) {
        EXPECT_TRUE(r.Ok()) << r.status << " " << r.error << " " << r.body;
        return json::parse(r.body, nullptr, false);
    }
    static std::string Batch(const std::vector<std::string>& ids) {
        // Starts as an explicit array so that an empty list of ids is written as [] and not as
        // null. The ids are what makes a resent event a duplicate, so tests choose them to say
        // which events are new.
        json e = json::array();
        for (const auto& id : ids)
            e.push_back({{"id", id}, {"name", "DataUser_EnemyKill"}, {"params", json::object()}});
        return json{{"device", "dev-1"}, {"events", e}}.dump();
    }

    /// A server on the fixture's database with the data folder `dir`, which may hold files already.
    server::ServicesServerOptions On(const std::filesystem::path& dir) {
        // Leaves the account limit at its default, unlike the options in SetUp.
        server::ServicesServerOptions options;
        options.databaseUrl = url;
        options.dataDir = dir;
        options.threads = 2;
        // The callback holds `this`, so a server made from these options must end before the
        // fixture does; the tests keep them as locals. The lock is there because the server's own
        // threads may write lines at the same time.
        options.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        };
        return options;
    }

    std::mutex logMutex;
    std::vector<std::string> log;
    // Members are destroyed in reverse order, so `two` and `one` are gone before the cluster whose
    // database they use. Keep the cluster declared above them.
    std::unique_ptr<PgCluster> cluster;
    std::string url;
    std::unique_ptr<ServicesWorld> one;
    std::unique_ptr<ServicesWorld> two;
};

// Runs one player's life across both instances: sign-in, saved data, analytics, payout forms and
// closing the account. Each step writes at one instance and checks at the other, so it passes only
// if the state is in the database and not in an instance's memory.
TEST_F(SharedDatabaseTest, WhatOneInstanceAcknowledgedTheOtherSeesAndNothingIsDoubled) {
    // A token issued by one instance works at the other.
    const json signedIn = Parse(one->Send("POST", one->Main("/cloud/auth/anonymous"), ""));
    const std::string user = signedIn.value("user_id", "");
    const std::string token = signedIn.value("token", "");
    const json again = Parse(two->Send("POST", two->Main("/cloud/auth/token"), "", token));
    EXPECT_EQ(again["user_id"], user);

    // The game's writes, sent to either instance in turn, land in the order they were sent.
    ServicesWorld* worlds[] = {one.get(), two.get()};
    const std::string node = "/cloud/db/users/" + user + "/User";
    for (int i = 0; i < 10; ++i) {
        // Even values of i go to the first instance and odd ones to the second, so each write
        // follows one made at the other.
        ServicesWorld& w = *worlds[i % 2];
        ASSERT_TRUE(w.Send("PUT", w.Main(node + "/CurrencyStar"), std::to_string(i), token).Ok()) << i;
        // Every third write replaces the whole node; the next ones write below it again.
        if (i % 3 == 2) {
            // Happens at i = 2, 5 and 8. The node is then a plain string, and the next write to
            // CurrencyStar has to turn it back into an object.
            ASSERT_TRUE(w.Send("PUT", w.Main(node), "\"flat\"", token).Ok()) << i;
        }
    }
    // The replacement at i = 8 removed all that was there, so only the write of i = 9 is left, and
    // as a number, since the body sent was a bare 9.
    const json expected = {{"users", {{user, {{"User", {{"CurrencyStar", 9}}}}}}}};
    EXPECT_EQ(one->server->CloudTree(), expected);
    EXPECT_EQ(two->server->CloudTree(), expected);

    // A batch whose answer was lost, sent again to the other instance, is counted once.
    EXPECT_EQ(Parse(one->Send("POST", one->Main("/analytics/batch"), Batch({"1", "2", "3"}))),
              (json{{"accepted", 3}, {"duplicates", 0}}));
    // Ids 1 to 3 were stored through the other instance and only 4 is new, hence one accepted and
    // three duplicates. The total checked next is 3 + 1 = 4.
    EXPECT_EQ(Parse(two->Send("POST", two->Main("/analytics/batch"), Batch({"1", "2", "3", "4"}))),
              (json{{"accepted", 1}, {"duplicates", 3}}));
    const json counts = Parse(one->Get(one->Main("/operator/analytics"), one->OperatorToken()));
    EXPECT_EQ(counts, (json{{"events", 4}, {"counts", {{"DataUser_EnemyKill", 4}}}}));

    // Payout forms sent to each are listed by both.
    for (ServicesWorld* w : worlds) {
        const WebForm form{{"emailAddress", "p@example.org"},
                           {"entry.785109500", "id"},
                           {"entry.1417047358", "PayPal"},
                           {"entry.1143269957", w == one.get() ? "first" : "second"}};
        WebRequest r = w->web->Post(w->Main("/forms/payout/formResponse"), form);
        // Each form is settled before the next is posted, which fixes the order the listings are
        // checked for: "first", then "second".
        w->web->Settle(std::chrono::seconds(10));
        ASSERT_TRUE(r.Response().Ok()) << r.Response().body;
    }
    for (ServicesWorld* w : worlds) {
        const auto forms = w->server->Forms();
        ASSERT_EQ(forms.size(), 2u);
        EXPECT_EQ(forms[0].fields[3].second, "first");
        EXPECT_EQ(forms[1].fields[3].second, "second");
    }

    // An account closed at one instance is closed at both.
    ASSERT_TRUE(two->Send("POST", two->Main("/cloud/auth/delete"), "", token).Ok());
    // This instance issued the token and has served it many times, yet it must refuse it once the
    // other has closed the account.
    EXPECT_EQ(one->Send("PUT", one->Main(node + "/CurrencyStar"), "1", token).status, 401);
}

// Takes the database through a restart, a full stop and a new start while both instances keep
// running. What was refused during the stop must leave no trace, and what was acknowledged before
// it must still be there afterwards.
TEST_F(SharedDatabaseTest, TheDatabaseGoneGives503AndItsReturnIsFoundWithoutARestart) {
    const json signedIn = Parse(one->Send("POST", one->Main("/cloud/auth/anonymous"), ""));
    const std::string token = signedIn.value("token", "");
    const std::string path = "/cloud/db/users/" + signedIn.value("user_id", "") + "/User/Level";
    const std::string node = one->Main(path);
    ASSERT_TRUE(one->Send("PUT", node, "1", token).Ok());
    ASSERT_EQ(Parse(one->Send("POST", one->Main("/analytics/batch"), Batch({"a"})))["accepted"], 1);
    const Answer opened = SignIn(*one, one->OperatorToken());
    ASSERT_EQ(opened.status, 200);
    // Keeps only the part of Set-Cookie before the first semicolon. That is the name=value pair a
    // Cookie header takes; the attributes behind it are for the browser.
    const std::string consoleCookie =
        opened.Header("Set-Cookie").substr(0, opened.Header("Set-Cookie").find(';'));

    // A restart ends every pooled connection; the next requests make new ones.
    cluster->Restart();
    for (ServicesWorld* w : {one.get(), two.get()}) {
        EXPECT_TRUE(w->Send("PUT", w->Main(path), "2", token).Ok());
        // "b" is new to the first instance only: the second finds it stored by the first.
        const json answer = Parse(w->Send("POST", w->Main("/analytics/batch"), Batch({"a", "b"})));
        EXPECT_EQ(answer["accepted"], w == one.get() ? 1 : 0);
    }

    // Unlike the restart above, the database now stays away until Start, so a new connection
    // cannot help and the requests have to fail with 503.
    cluster->Stop();
    const WebResponse down = one->Send("PUT", node, "3", token);
    EXPECT_EQ(down.status, 503);
    EXPECT_NE(down.body.find("database"), std::string::npos) << down.body;
    // The event "c" is refused here and must not be remembered as seen, or sending it again after
    // the outage would count as a duplicate and be lost.
    EXPECT_EQ(two->Send("POST", two->Main("/analytics/batch"), Batch({"c"})).status, 503);
    EXPECT_TRUE(one->Get(one->Main("/time")).Ok()) << "what needs no database goes on";
    // Checks that need the database fail closed: the operator token, a console session, a sign-in.
    EXPECT_EQ(one->Get(one->Main("/operator/config"), one->OperatorToken()).status, 503);
    EXPECT_EQ(Call(*two, "GET", "/console/api/session", "", {"Cookie: " + consoleCookie}).status, 503);
    EXPECT_EQ(SignIn(*two, one->OperatorToken()).status, 503);
    EXPECT_EQ(one->Send("POST", one->Main("/services/signin"), "").status, 503)
        << "its limit cannot be counted";
    EXPECT_EQ(Call(*one, "GET", "/console").status, 200) << "the page itself needs none";

    cluster->Start();
    // Sent straight after the start and without a retry: the first request has to find the
    // database again by itself.
    EXPECT_TRUE(one->Send("PUT", node, "4", token).Ok());
    EXPECT_EQ(Call(*two, "GET", "/console/api/session", "", {"Cookie: " + consoleCookie}).status, 200)
        << "the session outlived the outage";
    EXPECT_EQ(Parse(two->Send("POST", two->Main("/analytics/batch"), Batch({"c"})))["accepted"], 1);
    // Level went from 1 to 2 before the stop, the 3 was refused with 503, and 4 was written after
    // the start. Reading it at the second instance shows it was stored.
    EXPECT_EQ(two->server->CloudTree()["users"][signedIn.value("user_id", "")],
              (json{{"User", {{"Level", 4}}}}));
    // Over the test "a" is sent three times, "b" twice and "c" twice, and one of those sendings of
    // "c" was refused.
    EXPECT_EQ(two->server->AnalyticsEvents().size(), 3u) << "a, b and c, each once";
    bool logged = false;
    for (const auto& line : one->Log()) logged |= line.find("get 503") != std::string::npos;
    EXPECT_TRUE(logged) << "the outage is in the log";
}

/// Asks `w` for the configuration until `done` holds of it, for a few seconds at most.
json ServedUntil(ServicesWorld& w, const std::string& token, const std::function<bool(const json&)>& done) {
    json values;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        const WebResponse r = w.Get(w.Main("/services/config"), token);
        EXPECT_EQ(r.status, 200) << r.body;
        // Missing values become an empty object, so `done` can look up a key with a default and
        // simply not hold yet.
        values = json::parse(r.body, nullptr, false).value("values", json::object());
        if (done(values)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return values;
}

// Searches all that the instance has logged so far and does not wait. A caller that expects a line
// to come later has to call it in a loop with a deadline.
bool Said(ServicesWorld& w, const std::string& part) {
    for (const auto& line : w.Log())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// Every replacement goes in through the first instance, so whatever the second serves has reached
// it by way of the database. The later part checks that the last good content outlives an outage,
// but only for players already known to the instance.
TEST_F(SharedDatabaseTest, TheConfigurationReplacedAtOneIsServedByBothAndOutlastsTheDatabase) {
    // The account is made at the second instance, and its token is used at the first as well.
    const std::string token = Parse(two->Send("POST", two->Main("/services/signin"), "")).value("token", "");
    // Builds the condition for ServedUntil. The default 0 stands for a missing version, so
    // incomplete content does not match and does not throw.
    const auto version = [](int v) {
        return [v](const json& values) { return values.value("game_version_Android", 0) == v; };
    };
    const auto put = [&](const std::string& text) {
        return one->Send("PUT", one->Main("/operator/config"), text, one->OperatorToken());
    };
    // The first start gave the empty database the first instance's file; the second's is not read.
    EXPECT_TRUE(Said(*two, "is not read"));
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the wait for the log line begins. Its version 5 must never be served.
    std::ofstream(two->folder.Path() / "services" / "remote-config.json", std::ios::trunc)
        << R"({"game_version_Android": 5})";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Said(*two, "changed, but it is not read") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(Said(*two, "changed, but it is not read")) << "the edit is answered in the log";

    const WebResponse replaced = put(
        R"({"game_version_Android": 777, "game_promocode": {"promocode": []}, "game_payout_data": {"payout_country": [{"Country": "Other", "Min": 1, "Max": 10, "ToUSD": 0.2, "NeedWatch": 4}]}})");
    ASSERT_EQ(replaced.status, 200) << replaced.body;
    // An object put into the configuration is served as a string holding its compact JSON, which
    // is why the expected value has quotes inside and no spaces.
    EXPECT_EQ(ServedUntil(*two, token, version(777))["game_promocode"], "{\"promocode\":[]}");

    // A text that does not check is refused where it is sent and reaches no one.
    const WebResponse bad = put(R"({"game_version_Android": "soon"})");
    EXPECT_EQ(bad.status, 400);
    EXPECT_NE(bad.body.find("game_version_Android"), std::string::npos) << bad.body;
    // Waits three of the periods before looking. Without the pause the next checks could pass
    // merely because refused content had not had the time to spread.
    std::this_thread::sleep_for(server::SharedRemoteConfig::kLookEvery * 3);
    EXPECT_EQ(ServedUntil(*two, token, version(777))["game_version_Android"], 777);
    EXPECT_EQ(ServedUntil(*one, token, version(777))["game_version_Android"], 777);

    // With the database gone (restarting, then stopped) both go on serving the last good content to the
    // player they served it before.
    cluster->Restart();
    EXPECT_EQ(ServedUntil(*two, token, version(777))["game_version_Android"], 777);
    cluster->Stop();
    // Once an instance has found the database away, not only before.
    const auto away = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for the instance to say that it noticed the outage. Serving 777 before that would show
    // nothing about how it behaves without a database.
    while (!Said(*two, "serving the last good content") && std::chrono::steady_clock::now() < away)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(Said(*two, "serving the last good content"));
    for (ServicesWorld* w : {one.get(), two.get()})
        EXPECT_EQ(ServedUntil(*w, token, version(777))["game_version_Android"], 777);
    // Only to players the instance saw live: a made-up token is not let through while none can be checked.
    for (const std::string& made : {std::string(64, 'f'), std::string("not a token at all")}) {
        const WebResponse r = two->Get(two->Main("/services/config"), made);
        EXPECT_EQ(r.status, 503) << made << ": " << r.body;
        EXPECT_EQ(r.body.find("game_version_Android"), std::string::npos) << r.body;
    }
    // Builds a complete configuration that differs from the one in force only in its version, so
    // the version alone tells which replacement is being served.
    const auto whole = [](int v) {
        return R"({"game_version_Android": )" + std::to_string(v) +
               R"(, "game_promocode": {"promocode": []}, "game_payout_data": {"payout_country": [{"Country": "Other", "Min": 1, "Max": 10, "ToUSD": 0.2, "NeedWatch": 4}]}})";
    };
    // The refused text carries 778 and the next one 779, so seeing 779 afterwards can only come
    // from the replacement made once the database was back.
    EXPECT_EQ(put(whole(778)).status, 503) << "a replace that cannot be kept is refused";
    cluster->Start();
    ASSERT_EQ(put(whole(779)).status, 200);
    EXPECT_EQ(ServedUntil(*two, token, version(779))["game_version_Android"], 779);
}

// Covers what an operator and a limited client notice: the token, the console session with its
// CSRF token, the wait after a failed sign-in and the account limit all have to act as if there
// were one server.
TEST_F(SharedDatabaseTest, TheConsoleTheOperatorTokenAndTheLimitsAreTheSameAtEveryInstance) {
    // The second instance made no token file of its own: the first one's token works at both.
    const std::string token = one->OperatorToken();
    ASSERT_EQ(token.size(), 64u);
    EXPECT_FALSE(std::filesystem::exists(two->server->OperatorTokenFile()));
    for (ServicesWorld* w : {one.get(), two.get()}) {
        EXPECT_TRUE(w->Get(w->Main("/operator/forms"), token).Ok());
        EXPECT_EQ(w->Get(w->Main("/operator/forms"), std::string(64, 'f')).status, 401);
    }

    // A session opened at one is used at the other, with the CSRF token the first gave.
    const Answer opened = SignIn(*one, token);
    ASSERT_EQ(opened.status, 200) << opened.body;
    const std::string setCookie = opened.Header("Set-Cookie");
    const std::string cookie = "Cookie: " + setCookie.substr(0, setCookie.find(';'));
    // The CSRF token comes in the body and not in the cookie. Posts have to send it back in a
    // header, while the GET requests below need the cookie alone.
    const std::string csrf = json::parse(opened.body)["csrf"];
    const Answer seen = Call(*two, "GET", "/console/api/session", "", {cookie});
    ASSERT_EQ(seen.status, 200) << seen.body;
    EXPECT_EQ(json::parse(seen.body)["csrf"], csrf);
    EXPECT_EQ(json::parse(seen.body)["session"], json::parse(opened.body)["session"]);
    EXPECT_EQ(Call(*two, "GET", "/console/api/requests", "", {cookie}).status, 200);
    std::string forged = csrf;
    // Changes the first character to one that surely differs: '0' becomes '1' and anything else
    // becomes '0'. The forged token keeps its length and is wrong in a single place.
    forged[0] = forged[0] == '0' ? '1' : '0';
    for (const std::string& wrong : {forged, std::string(64, '0'), std::string()})
        EXPECT_EQ(Call(*two, "POST", "/console/api/signout", "{}",
                       {cookie, "Content-Type: application/json", "X-CSRF-Token: " + wrong})
                      .status,
                  403)
            << "CSRF token \"" << wrong << "\"";
    // The refused attempts came with a valid cookie, so they get 403 and must not end the session.
    EXPECT_EQ(Call(*one, "GET", "/console/api/session", "", {cookie}).status, 200) << "still signed in";
    EXPECT_EQ(Call(*two, "POST", "/console/api/signout", "{}",
                   {cookie, "Content-Type: application/json", "X-CSRF-Token: " + csrf})
                  .status,
              200);
    EXPECT_EQ(Call(*one, "GET", "/console/api/session", "", {cookie}).status, 401) << "signed out everywhere";

    // A failed sign-in at one slows the same address down at the other, even with the right token.
    EXPECT_EQ(SignIn(*one, std::string(64, 'b')).status, 401);
    // Has to follow the failed sign-in at once. The wait is one second, as Retry-After says, so a
    // pause here would let the right token through.
    const Answer waiting = SignIn(*two, token);
    EXPECT_EQ(waiting.status, 429) << waiting.body;
    EXPECT_EQ(waiting.Header("Retry-After"), "1");

    // Five accounts a minute from one address, however they are spread: three at one, two at the other.
    for (int i = 0; i < 6; ++i) {
        // Sign-ins 1 to 3 go to the first instance and 4 to 6 to the second. The sixth is only the
        // third that the second instance sees, so its 429 shows that the count is shared.
        ServicesWorld& w = i < 3 ? *one : *two;
        EXPECT_EQ(w.Send("POST", w.Main("/services/signin"), "").status, i < 5 ? 200 : 429)
            << "sign-in " << i + 1;
    }
    // The other way to get an account draws on the same limit. This instance itself has granted
    // only three.
    EXPECT_EQ(one->Send("POST", one->Main("/cloud/auth/anonymous"), "").status, 429);
}

// Starts further servers on the fixture's database while `one` and `two` keep running: one with a
// different token, one with a copy of the same token, and one told to replace it.
TEST_F(SharedDatabaseTest, AnInstanceWithAnotherTokenIsRefusedUnlessItReplacesTheTokenOfAll) {
    const std::string first = one->OperatorToken();
    const std::string second(64, 'c');
    // Opened with the old token before it is replaced, so that the end of this session can be
    // checked later.
    const Answer opened = SignIn(*two, first);
    ASSERT_EQ(opened.status, 200);
    const std::string setCookie = opened.Header("Set-Cookie");
    const std::string cookie = "Cookie: " + setCookie.substr(0, setCookie.find(';'));

    testing::TempFolder folder;
    // The line break at the end of the file is not part of the token; the requests below send it
    // without one.
    folder.Write("services/operator-token", second + "\n");
    {
        server::ServicesServer third(On(folder.Path() / "services"));
        // Only a runtime_error is accepted as the refusal. Its text has to name both the conflict
        // and the option that resolves it, since this is all the operator gets to see.
        try {
            third.Start();
            FAIL() << "an instance with another operator token started";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(
                std::string(e.what()).find("holds another operator token than the one the database holds"),
                std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find("--replace-operator-token"), std::string::npos) << e.what();
        }
    }
    {
        // The first instance's file copied: the same token, started as any other.
        testing::TempFolder copy;
        copy.Write("services/operator-token", first + "\n");
        server::ServicesServer same(On(copy.Path() / "services"));
        EXPECT_NO_THROW(same.Start());
    }

    // The same folder that was just refused, so the flag is the only difference between this start
    // and the failed one.
    server::ServicesServerOptions replacing = On(folder.Path() / "services");
    replacing.replaceOperatorToken = true;
    server::ServicesServer third(replacing);
    ASSERT_NO_THROW(third.Start());
    // The instances already running take the new token at once, and the old one's sessions are over.
    for (ServicesWorld* w : {one.get(), two.get()}) {
        // There is no wait or retry here: the first request after the replacement must already go
        // by the new token, at both instances.
        EXPECT_TRUE(w->Get(w->Main("/operator/forms"), second).Ok());
        EXPECT_EQ(w->Get(w->Main("/operator/forms"), first).status, 401);
        EXPECT_EQ(Call(*w, "GET", "/console/api/session", "", {cookie}).status, 401);
    }
    EXPECT_EQ(SignIn(*one, second).status, 200);
    // These are the lines of the servers built with On, both the refused start and the replacing
    // one among them. `one` and `two` keep logs of their own.
    for (const auto& line : log) EXPECT_EQ(line.find(second), std::string::npos) << "never logged: " << line;
}

// Named operators act on the same request through different instances at the same moment. The
// database has to let one of them win, and the loser has to learn who did.
TEST_F(SharedDatabaseTest, DecisionsAtTwoInstancesOnOneRequestHaveOneWinnerAndADisabledAccountEndsAtBoth) {
    namespace secrets = server::operator_secrets;
    const std::vector<std::uint8_t> seed(20, 9);
    // Works on the same database without going through a server. It creates the operators and
    // forms and reads the history, so the checks do not depend on the instances under test.
    server::PgStorage direct(url, 1);
    for (const auto& [name, role] :
         {std::pair{"ana", "payer"}, std::pair{"bob", "payer"}, std::pair{"root", "admin"}}) {
        server::OperatorAccount a;
        a.name = name;
        a.role = role;
        a.passwordHash = secrets::HashPassword("a long enough password");
        // The account stores the secret as hex text, while CodeAt below takes the raw bytes; both
        // come from the same seed.
        a.totpSecret = secrets::Hex(seed);
        ASSERT_TRUE(direct.AddOperator(a, {0, "", "(test)", "", "operator-add", name, "{}"}));
    }
    // Taken after the slow password hashing, so that work does not age the code. Dividing by 30
    // gives the time step of the one-time code: second 59 is in step 1, second 60 in step 2.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // What a signed-in operator needs to go on: the cookie for every request and the CSRF token
    // for posts.
    struct Signed {
        std::string cookie, csrf;
    };
    auto signIn = [&](ServicesWorld& w, const std::string& name) {
        const Answer a = Call(w, "POST", "/console/api/signin",
                              json{{"name", name},
                                   {"password", "a long enough password"},
                                   {"code", secrets::CodeAt(seed, seconds / 30)}}
                                  .dump(),
                              {"Content-Type: application/json"});
        EXPECT_EQ(a.status, 200) << a.body;
        const std::string c = a.Header("Set-Cookie");
        return Signed{c.substr(0, c.find(';')), json::parse(a.body).value("csrf", "")};
    };
    auto post = [&](ServicesWorld& w, const Signed& s, const std::string& path, const json& body) {
        return Call(w, "POST", path, body.dump(),
                    {"Content-Type: application/json", "Cookie: " + s.cookie, "X-CSRF-Token: " + s.csrf});
    };
    const Signed ana = signIn(*one, "ana");
    const Signed bob = signIn(*two, "bob");
    const Signed root = signIn(*one, "root");

    // Which of the two wins is a matter of timing, so the race is run five times and the checks
    // are written to hold for either outcome.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // A fresh form each round, so both operators start from the status "received" that they
        // name as expected.
        const auto id = direct.AddForm({{"emailAddress", "a@example.com"}});
        const std::string path = "/console/api/requests/" + std::to_string(id) + "/status";
        Answer approved, refused;
        // Each thread fills its own Answer, and neither is read until both threads are joined, so
        // no lock is needed. Naming the expected status is what turns the later decision into a
        // conflict: by then the request is no longer "received".
        std::thread a([&] {
            approved =
                post(*one, ana, path, {{"status", "approved"}, {"expected", "received"}, {"confirm", true}});
        });
        std::thread b([&] {
            refused =
                post(*two, bob, path, {{"status", "refused"}, {"note", "no"}, {"expected", "received"}});
        });
        a.join();
        b.join();
        const bool anaWon = approved.status == 200;
        // Together these two checks rule out both wrong outcomes. With two winners the other
        // status is 200 and not 409; with none, anaWon is false and Bob's status is not 200.
        EXPECT_EQ(anaWon ? refused.status : approved.status, 409) << approved.body << refused.body;
        EXPECT_EQ(anaWon ? approved.status : refused.status, 200);
        const json lost = json::parse(anaWon ? refused.body : approved.body);
        EXPECT_EQ(lost["current"]["status"], anaWon ? "approved" : "refused");
        EXPECT_EQ(lost["current"]["by"], anaWon ? "ana" : "bob");
        // The losing decision must leave no entry behind.
        EXPECT_EQ(direct.History(id).size(), 1u) << "one change, the winner's";
    }

    // Bob's session works at both instances until an admin at one disables him; then at neither.
    EXPECT_EQ(Call(*one, "GET", "/console/api/requests", "", {"Cookie: " + bob.cookie}).status, 200);
    // Bob signed in at the second instance and is disabled through the first, so his session has
    // to end where it was opened as well as where the change was made.
    ASSERT_EQ(post(*one, root, "/console/api/operators/bob", {{"disabled", true}}).status, 200);
    for (ServicesWorld* w : {one.get(), two.get()})
        EXPECT_EQ(Call(*w, "GET", "/console/api/requests", "", {"Cookie: " + bob.cookie}).status, 401);
    EXPECT_EQ(Call(*two, "GET", "/console/api/requests", "", {"Cookie: " + ana.cookie}).status, 200)
        << "the others go on";
}

// Files 2500 requests at the first instance and reads the export at the second, taking the chunked
// answer apart by hand to see that no row is lost between pages or chunks.
TEST_F(SharedDatabaseTest, TheExportOfRequestsFiledAtOneIsStreamedWholeByTheOther) {
    // Ends with an open field, to which the loop adds a different account number for each request,
    // from 1000000 to 1002499.
    const std::string body =
        "emailAddress=a%40example.com&entry.785109500=x&entry.1417047358=PayPal&entry.1143269957=";
    for (int i = 0; i < 2500; ++i)
        ASSERT_EQ(Call(*one, "POST", "/forms/payout/formResponse", body + std::to_string(1000000 + i),
                       {"Content-Type: application/x-www-form-urlencoded"})
                      .status,
                  200);
    const Answer in = SignIn(*one, one->OperatorToken());
    ASSERT_EQ(in.status, 200) << in.body;
    const std::string cookie = in.Header("Set-Cookie").substr(0, in.Header("Set-Cookie").find(';'));
    const Answer csv =
        Call(*two, "GET", "/console/api/export.csv?sort=id&order=asc", "", {"Cookie: " + cookie});
    ASSERT_EQ(csv.status, 200) << csv.head;
    EXPECT_NE(csv.head.find("Transfer-Encoding: chunked"), std::string::npos) << csv.head;
    std::string text;
    // Each round reads a size line in hex, then that many bytes, then steps over the line break
    // behind them. With "1a" at position 0 the line ends at 2, the 26 bytes start at 4 and the
    // next size line is at 32. A size of 0 ends the body.
    for (std::size_t at = 0;;) {
        const auto eol = csv.body.find("\r\n", at);
        // An answer cut short runs out of size lines before the final 0 and fails here, where the
        // positions would otherwise be computed from npos.
        ASSERT_NE(eol, std::string::npos);
        const std::size_t size = std::stoul(csv.body.substr(at, eol - at), nullptr, 16);
        if (size == 0) break;
        text += csv.body.substr(eol + 2, size);
        at = eol + 2 + size + 2;
    }
    // Every row, the last of one thousand-row page and the first of the next included.
    for (const char* account : {"\"***0000\"", "\"***0999\"", "\"***1000\"", "\"***2499\""})
        EXPECT_NE(text.find(account), std::string::npos) << account;
    // The 2500 requests and one line besides them. A row lost or sent twice at a page border would
    // change the count.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2501);
}

}  // namespace
}  // namespace gorlanth
