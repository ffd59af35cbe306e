#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/analytics/AnalyticsUploader.h"
#include "platform/cloud/HttpCloud.h"
#include "platform/net/FakeTransport.h"
#include "platform/net/WebClient.h"
#include "platform/online/RequestPump.h"
#include "platform/remoteconfig/HttpServicesPlatform.h"
#include "support/TempFolder.h"
#include "support/TestServices.h"

namespace gorlanth {
namespace {

class PlatformClientsTest : public ::testing::Test {
  protected:
    PlatformClientsTest() {
        auto t = std::make_unique<FakeTransport>();
        fake = t.get();
        web = std::make_unique<WebClient>(std::move(t));
    }
    void Poll() {
        web->Poll();
        pump.Poll();
    }
    const FakeTransport::Sent& Last() const { return fake->Requests().back(); }
    static bool HasHeader(const FakeTransport::Sent& s, const std::string& line) {
        for (const auto& h : s.spec.headers)
            if (h == line) return true;
        return false;
    }

    testing::LogCapture log;
    FakeTransport* fake = nullptr;
    std::unique_ptr<WebClient> web;
    RequestPump pump;
};

TEST_F(PlatformClientsTest, ServicesSignInNotifiesAndFetchCarriesTheTokenAndReplacesTheConfig) {
    HttpServicesPlatform services(*web, pump, "http://s/services");
    std::vector<std::string> seen;
    services.SignedIn.Add([&] { seen.push_back("in:" + services.PlayerId()); });
    services.SignInFailed.Add([&](const std::string& why) { seen.push_back("failed:" + why); });

    PlatformTask init = services.Initialize();
    EXPECT_EQ(Last().spec.url, "http://s/services/init");
    fake->Finish(Last().id, WebResponse::Success("{}"));
    EXPECT_FALSE(init.Done());  // completions only come out of the poll
    Poll();
    ASSERT_TRUE(init.Done());
    EXPECT_TRUE(init.Outcome().Succeeded());

    PlatformTask signIn = services.SignInAnonymously();
    fake->Finish(Last().id, WebResponse::Success(R"({"player_id":"P-1","token":"tok"})"));
    Poll();
    EXPECT_TRUE(signIn.Outcome().Succeeded());
    EXPECT_EQ(seen, std::vector<std::string>{"in:P-1"});

    std::vector<std::string> statuses;
    services.FetchCompleted.Add([&](const ConfigResponse& r) { statuses.push_back(r.status); });
    services.FetchConfigs(nlohmann::json::object(), nlohmann::json::object());
    EXPECT_EQ(Last().spec.url, "http://s/services/config");
    EXPECT_TRUE(HasHeader(Last(), "Authorization: Bearer tok"));
    fake->Finish(Last().id, WebResponse::Success(R"({"game_version_Android":"266","game_promocode":"{}"})"));
    Poll();
    EXPECT_EQ(services.GetInt("game_version_Android", 0), 266);
    EXPECT_EQ(services.GetString("game_promocode", "x"), "{}");
    EXPECT_EQ(services.GetString("absent", "{}"), "{}");

    // A failed or broken fetch still reports completion and keeps what was held.
    const WebResponse bad[] = {WebResponse::HttpFailure(500, "HTTP 500"), WebResponse::Success("<html>"),
                               WebResponse::ConnectionFailure("refused")};
    for (const auto& r : bad) {
        services.FetchConfigs(nlohmann::json::object(), nlohmann::json::object());
        fake->Finish(Last().id, r);
        Poll();
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{"Success", "Failed", "Failed", "Failed"}));
    EXPECT_EQ(services.GetInt("game_version_Android", 0), 266);
}

TEST_F(PlatformClientsTest, ServicesSignInFailsOnAnUnusableAnswer) {
    const WebResponse answers[] = {WebResponse::HttpFailure(503, "HTTP 503"), WebResponse::Success(""),
                                   WebResponse::Success(R"({"token":"t"})")};
    for (const auto& answer : answers) {
        HttpServicesPlatform services(*web, pump, "http://s/services");
        int failed = 0, signedIn = 0;
        services.SignedIn.Add([&] { ++signedIn; });
        services.SignInFailed.Add([&](const std::string&) { ++failed; });
        PlatformTask t = services.SignInAnonymously();
        fake->Finish(Last().id, answer);
        Poll();
        EXPECT_EQ(t.Outcome().status, TaskStatus::Failed) << answer.body;
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(signedIn, 0);
    }
}

TEST_F(PlatformClientsTest, CloudWritesGoToEncodedPathsWithTheUsersToken) {
    HttpCloud cloud(*web, pump, "http://s/cloud");
    DependencyStatus status = DependencyStatus::UnavailableOther;
    cloud.CheckDependencies([&](DependencyStatus s) { status = s; });
    EXPECT_EQ(status, DependencyStatus::UnavailableOther);  // delivered by the poll, not during the call
    Poll();
    EXPECT_EQ(status, DependencyStatus::Available);

    PlatformTask t = cloud.SignInAnonymously();
    fake->Finish(Last().id, WebResponse::Success(R"({"user_id":"u1","token":"k","display_name":""})"));
    Poll();
    ASSERT_TRUE(t.Outcome().Succeeded());
    EXPECT_EQ(cloud.CurrentUser()->UserId, "u1");

    cloud.SetText("users/u1/DataUser/Nickname", "Ann \"x\"");
    EXPECT_EQ(Last().spec.method, "PUT");
    EXPECT_EQ(Last().spec.url, "http://s/cloud/db/users/u1/DataUser/Nickname");
    EXPECT_EQ(Last().spec.body, R"("Ann \"x\"")");
    EXPECT_TRUE(HasHeader(Last(), "Authorization: Bearer k"));
    cloud.SetInt("users/u1/Time/TimePlayed", 42);
    EXPECT_EQ(Last().spec.body, "42");
    // A segment cannot climb out of the database or add a query.
    EXPECT_EQ(cloud.DatabaseUrl("users/a b/x?y=1#z"), "http://s/cloud/db/users/a%20b/x%3Fy%3D1%23z");
}

class UploaderTest : public PlatformClientsTest {
  protected:
    std::filesystem::path Queue() const { return dir.Path() / "analytics.jsonl"; }
    void Append(const std::string& text) const { std::ofstream(Queue(), std::ios::app) << text; }
    testing::TempFolder dir;
};

TEST_F(UploaderTest, WholeLinesGoOnceAndAFailedBatchIsSentAgainWithTheSameKey) {
    Append("{\"name\":\"a\"}\n{\"name\":\"b\"}\n{\"name\":\"c");  // the last line is not whole yet
    auto up = std::make_unique<AnalyticsUploader>(*web, pump, Queue(), "http://s/analytics");
    up->Poll(0);
    ASSERT_EQ(fake->Open().size(), 1u);
    const auto& first = Last();
    EXPECT_EQ(first.spec.url, "http://s/analytics/events");
    EXPECT_NE(first.spec.body.find("%7B%22name%22%3A%22b%22%7D%0A"), std::string::npos);
    EXPECT_EQ(first.spec.body.find("%22c"), std::string::npos);
    const std::string firstBody = first.spec.body;
    fake->Finish(first.id, WebResponse::ConnectionFailure("refused"));
    Poll();
    up->Poll(1);
    EXPECT_TRUE(fake->Open().empty()) << "waits before retrying";
    up->Poll(1 + AnalyticsUploader::kRetrySeconds);
    ASSERT_EQ(fake->Open().size(), 1u);
    EXPECT_EQ(Last().spec.body, firstBody) << "same batch, same key";
    fake->Finish(Last().id, WebResponse::Success("{}"));
    Poll();
    EXPECT_EQ(up->Delivered(), 2u);

    // A new uploader (the next run) goes on after what was delivered.
    Append("\"}\n");
    up = std::make_unique<AnalyticsUploader>(*web, pump, Queue(), "http://s/analytics");
    up->Poll(20);
    ASSERT_EQ(fake->Open().size(), 1u);
    EXPECT_NE(Last().spec.body.find("%3A2&events="), std::string::npos) << Last().spec.body;
    EXPECT_NE(Last().spec.body.find("%22c%22"), std::string::npos);
    EXPECT_EQ(Last().spec.body.find("%22a%22"), std::string::npos);
    fake->Finish(Last().id, WebResponse::Success("{}"));
    Poll();
    up->Poll(21);
    EXPECT_TRUE(fake->Open().empty());
    EXPECT_EQ(up->Delivered(), 3u);
}

TEST_F(UploaderTest, ARolledOverQueueIsFinishedBeforeTheNewOne) {
    Append("{\"name\":\"a\"}\n");
    AnalyticsUploader up(*web, pump, Queue(), "http://s/analytics");
    up.Poll(0);
    fake->Finish(Last().id, WebResponse::Success("{}"));
    Poll();
    Append("{\"name\":\"b\"}\n");
    std::filesystem::rename(Queue(), Queue().string() + ".1");
    Append("{\"name\":\"c\"}\n");
    up.Poll(1);
    EXPECT_NE(Last().spec.body.find("%22b%22"), std::string::npos);
    EXPECT_EQ(Last().spec.body.find("%22c%22"), std::string::npos);
    fake->Finish(Last().id, WebResponse::Success("{}"));
    Poll();
    up.Poll(2);
    EXPECT_NE(Last().spec.body.find("%22c%22"), std::string::npos);
    fake->Finish(Last().id, WebResponse::Success("{}"));
    Poll();
    EXPECT_EQ(up.Delivered(), 3u);
}

}  // namespace
}  // namespace gorlanth
