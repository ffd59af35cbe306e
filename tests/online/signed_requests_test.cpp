// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cashout/PayoutRequest.h"
#include "core/PrefKeys.h"
#include "platform/analytics/Analytics.h"
#include "platform/analytics/AnalyticsUploader.h"
#include "platform/net/WebClient.h"
#include "platform/online/OnlineFacilities.h"
#include "platform/remoteconfig/ServicesPlatform.h"
#include "platform/settings/Settings.h"
#include "platform/store/memory/MemoryPreferences.h"
#include "support/FakeTransport.h"
#include "support/TempFolder.h"
#include "support/TestFacilities.h"

namespace gorlanth {
namespace {

constexpr const char* kServices = "http://127.0.0.1:8080/services";
constexpr const char* kBearer = "Authorization: Bearer tok-1";

int Count(const WebRequestInfo& info, const std::string& prefix) {
    int n = 0;
    for (const auto& h : info.headers) n += h.rfind(prefix, 0) == 0;
    return n;
}

/// Where the payout form is: the token goes with it only to the services server's own origin, and the
/// four fields are the same either way.
TEST(SignedRequestsTest, ThePayoutFormCarriesTheTokenOnlyToTheServicesServer) {
    MemoryPreferences prefs;
    Write(prefs, keys::Payment_Email, std::string("player@example.com"));
    Write(prefs, keys::Payment_Card_Text, std::string("PayPal"));
    Write(prefs, keys::Payment_Card_Data, std::string("4111 1111"));
    const PayoutRequest request(prefs);
    const std::string fields = EncodeForm(request.Form("REPORT"));
    struct Case {
        const char* form;
        const char* token;
        bool sent;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/forms/payout/formResponse", "tok-1", true},
        {"HTTP://127.0.0.1:8080/forms/payout/formResponse", "tok-1", true},
        {"http://127.0.0.1:8080/forms/payout/formResponse", "", false},
        {"http://127.0.0.1:9090/forms/payout/formResponse", "tok-1", false},
        {"https://127.0.0.1:8080/forms/payout/formResponse", "tok-1", false},
        {"http://127.0.0.2:8080/forms/payout/formResponse", "tok-1", false},
        {"http://127.0.0.1:8080@127.0.0.2:8080/forms/payout/formResponse", "tok-1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const WebRequestInfo post = request.FormPost(c.form, "REPORT", kServices, c.token);
        EXPECT_EQ(post.method, "POST");
        EXPECT_EQ(post.url, c.form);
        EXPECT_EQ(post.body, fields);
        EXPECT_EQ(Count(post, "Content-Type: application/x-www-form-urlencoded"), 1);
        EXPECT_EQ(Count(post, kBearer), c.sent ? 1 : 0);
        EXPECT_EQ(Count(post, "Authorization"), c.sent ? 1 : 0);
    }
}

/// The analytics batches of a played game: with the token once signed in, when the collector is on the
/// services server; never to a collector elsewhere.
class SignedBatchesTest : public ::testing::Test {
  protected:
    struct Game {
        explicit Game(const std::string& analytics, const std::filesystem::path& queue,
                      const std::filesystem::path& accounts = {})
            : transport(new FakeTransport), web(std::unique_ptr<FakeTransport>(transport)) {
            settings.services_address = kServices;
            settings.analytics_address = analytics;
            facilities = std::make_unique<HttpOnlineFacilities>(web, settings, queue, accounts);
            // As a run from the start scene, which signs the player in.
            if (facilities->Get().uploader) facilities->Get().uploader->AwaitSignIn(true);
        }
        OnlineFacilities& Online() { return facilities->Get(); }
        /// Signs in as the player with the token "tok-1".
        void SignIn() {
            Online().services->SignInAnonymously();
            ASSERT_EQ(transport->Open().size(), 1u);
            transport->Finish(transport->Open()[0]->id,
                              WebResponse::Success(R"({"player_id": "p1", "token": "tok-1"})"));
            Online().Poll(now);
            ASSERT_EQ(Online().services->Token(), "tok-1");
        }
        /// The batch under way, or nullptr.
        const WebRequestInfo* Batch() const {
            for (const auto* s : transport->Open())
                if (s->info.url.ends_with("/batch")) return &s->info;
            return nullptr;
        }
        FakeTransport* transport;
        WebClient web;
        Settings settings;
        std::unique_ptr<HttpOnlineFacilities> facilities;
        double now = 0;
    };
    void Append(const std::string& line) const { std::ofstream(Queue(), std::ios::app) << line << "\n"; }
    std::filesystem::path Queue() const { return dir.Path() / "analytics.jsonl"; }

    testing::LogCapture log;
    testing::TempFolder dir;
};

TEST_F(SignedBatchesTest, EventsWithNoOwnerYetWaitForTheSignInThenCarryItsToken) {
    Game game("http://127.0.0.1:8080/analytics", Queue());
    Append(R"({"name":"before"})");
    game.Online().Poll(0);
    EXPECT_EQ(game.Batch(), nullptr) << "sent now, they would be no one's";

    game.now = 1;
    game.SignIn();
    game.Online().Poll(2);
    const WebRequestInfo* first = game.Batch();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->url, "http://127.0.0.1:8080/analytics/batch");
    EXPECT_EQ(Count(*first, kBearer), 1);
    EXPECT_EQ(Count(*first, "Authorization"), 1);
}

TEST_F(SignedBatchesTest, WithoutASignInTheEventsGoUnownedOnceTheWaitIsOverOrTheSignInFailed) {
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the sign-in failed" : "no answer");
        testing::TempFolder own;
        const auto queue = own.Path() / "analytics.jsonl";
        std::ofstream(queue) << R"({"name":"before"})"
                             << "\n";
        Game game("http://127.0.0.1:8080/analytics", queue);
        game.Online().Poll(10);
        if (fails) {
            game.Online().services->SignInAnonymously();
            game.transport->Finish(game.transport->Open()[0]->id, WebResponse::HttpFailure(500, "HTTP 500"));
            game.Online().Poll(11);
        } else {
            game.Online().Poll(10 + AnalyticsUploader::kSignInWaitSeconds - 0.5);
            EXPECT_EQ(game.Batch(), nullptr);
            game.Online().Poll(10 + AnalyticsUploader::kSignInWaitSeconds);
        }
        const WebRequestInfo* batch = game.Batch();
        ASSERT_NE(batch, nullptr) << "kept back for good, nothing would arrive";
        EXPECT_EQ(Count(*batch, "Authorization"), 0);
    }
}

/// Each batch holds one player's events, as the analytics file recorded them, and goes with that player's
/// token: the kept one before this run's sign-in answers, the new one after it.
TEST_F(SignedBatchesTest, EachBatchGoesWithTheTokenOfThePlayerItsEventsWereRecordedFor) {
    const auto accounts = dir.Path() / "accounts.json";
    std::ofstream(accounts) << R"({"services": {"id": "p0", "token": "tok-0"}})";
    std::filesystem::permissions(accounts,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto line = [](const char* name, const char* player) {
        // A parameter named like the owner's key must not pass for it.
        return Analytics::ToJsonLine({name, {{"player", std::string("p9")}, {"Value", std::int64_t{1}}}},
                                     player);
    };
    for (auto [name, player] : {std::pair{"a", "p0"}, {"b", "p0"}, {"c", ""}, {"d", "p1"}, {"e", "p9"}})
        Append(line(name, player));

    Game game("http://127.0.0.1:8080/analytics", Queue(), accounts);
    struct Step {
        double at;
        bool signInFirst;
        std::vector<std::string> names;
        const char* bearer;  // nullptr: none
    };
    const Step steps[] = {
        {0, false, {"a", "b"}, "tok-0"},  // an earlier run's, with the kept token at once
        {1, false, {"c"}, "tok-0"},       // before the device knew a player: the kept one's
        {3, true, {"d"}, "tok-1"},        // waited for this run's sign-in
        {4 + AnalyticsUploader::kSignInWaitSeconds, false, {"e"}, nullptr},  // no token for p9 anywhere
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.names.front());
        if (step.signInFirst) {
            game.Online().Poll(step.at - 1);
            EXPECT_EQ(game.Batch(), nullptr) << "p1 has no token before the sign-in";
            game.now = step.at - 0.5;
            game.SignIn();
        }
        game.Online().Poll(step.at);
        const WebRequestInfo* batch = game.Batch();
        ASSERT_NE(batch, nullptr);
        const auto body = nlohmann::json::parse(batch->body);
        std::vector<std::string> names;
        for (const auto& e : body.at("events")) {
            names.push_back(e.at("name").get<std::string>());
            EXPECT_FALSE(e.contains("player")) << "the collector learns the owner from the token alone";
        }
        EXPECT_EQ(names, step.names);
        EXPECT_EQ(Count(*batch, "Authorization"), step.bearer ? 1 : 0);
        if (step.bearer) {
            EXPECT_EQ(Count(*batch, std::string("Authorization: Bearer ") + step.bearer), 1);
        }
        game.transport->Finish(game.transport->Open().back()->id, WebResponse::Success("{}"));
        game.Online().Poll(step.at + 0.1);
    }
}

TEST_F(SignedBatchesTest, ACollectorElsewhereNeverSeesTheToken) {
    Game game("http://127.0.0.1:8081/analytics", Queue());
    Append(R"({"name":"before"})");
    game.Online().Poll(0);
    const WebRequestInfo* first = game.Batch();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Count(*first, "Authorization"), 0);
    game.transport->Finish(game.transport->Open()[0]->id, WebResponse::Success("{}"));
    game.Online().Poll(0.5);

    game.now = 1;
    game.SignIn();
    Append(R"({"name":"ad_impression"})");
    game.Online().Poll(2);
    const WebRequestInfo* second = game.Batch();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Count(*second, "Authorization"), 0) << "signed in, but not this server's";
}

}  // namespace
}  // namespace gorlanth
