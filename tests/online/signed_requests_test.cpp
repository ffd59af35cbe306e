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
TEST(SignedRequestsTest, AnalyticsBatchesCarryTheTokenOnlyToTheServicesServer) {
    struct Case {
        const char* analytics;
        bool sent;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/analytics", true},
        {"http://127.0.0.1:8081/analytics", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.analytics);
        testing::LogCapture log;
        testing::TempFolder dir;
        const auto queue = dir.Path() / "analytics.jsonl";
        auto transport = std::make_unique<FakeTransport>();
        FakeTransport& fake = *transport;
        WebClient web(std::move(transport));
        Settings settings;
        settings.services_address = kServices;
        settings.analytics_address = c.analytics;
        HttpOnlineFacilities facilities(web, settings, queue);
        OnlineFacilities& online = facilities.Get();

        std::ofstream(queue, std::ios::app) << "{\"name\":\"before\"}\n";
        online.Poll(0);
        ASSERT_EQ(fake.Open().size(), 1u);
        EXPECT_EQ(Count(fake.Open()[0]->info, "Authorization"), 0) << "not signed in yet";
        fake.Finish(fake.Open()[0]->id, WebResponse::Success("{}"));
        online.Poll(0.5);

        online.services->SignInAnonymously();
        ASSERT_EQ(fake.Open().size(), 1u);
        fake.Finish(fake.Open()[0]->id, WebResponse::Success(R"({"player_id": "p1", "token": "tok-1"})"));
        online.Poll(1);
        ASSERT_EQ(online.services->Token(), "tok-1");

        std::ofstream(queue, std::ios::app) << "{\"name\":\"ad_impression\"}\n";
        online.Poll(3);
        ASSERT_EQ(fake.Open().size(), 1u);
        const WebRequestInfo& batch = fake.Open()[0]->info;
        EXPECT_EQ(batch.url, std::string(c.analytics) + "/batch");
        EXPECT_EQ(Count(batch, kBearer), c.sent ? 1 : 0);
        EXPECT_EQ(Count(batch, "Authorization"), c.sent ? 1 : 0);
    }
}

}  // namespace
}  // namespace gorlanth
