#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "cashout/PayoutRequest.h"
#include "core/PrefKeys.h"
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
        explicit Game(const std::string& analytics, const std::filesystem::path& queue)
            : transport(new FakeTransport), web(std::unique_ptr<FakeTransport>(transport)) {
            settings.services_address = kServices;
            settings.analytics_address = analytics;
            facilities = std::make_unique<HttpOnlineFacilities>(web, settings, queue);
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

TEST_F(SignedBatchesTest, BatchesCarryTheTokenOnceThePlayerIsSignedIn) {
    Game game("http://127.0.0.1:8080/analytics", Queue());
    Append(R"({"name":"before"})");
    game.Online().Poll(0);
    const WebRequestInfo* first = game.Batch();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Count(*first, "Authorization"), 0) << "no one's yet";
    game.transport->Finish(game.transport->Open()[0]->id, WebResponse::Success("{}"));
    game.Online().Poll(0.5);

    game.now = 1;
    game.SignIn();
    Append(R"({"name":"ad_impression"})");
    game.Online().Poll(2);
    const WebRequestInfo* second = game.Batch();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->url, "http://127.0.0.1:8080/analytics/batch");
    EXPECT_EQ(Count(*second, kBearer), 1);
    EXPECT_EQ(Count(*second, "Authorization"), 1);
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
