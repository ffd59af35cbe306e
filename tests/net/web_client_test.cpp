// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/net/WebClient.h"
#include "support/EngineFixture.h"
#include "support/FakeTransport.h"
#include "support/Probe.h"

namespace gorlanth {
namespace {

using testing::EngineFixture;
using testing::Probe;

struct Seen {
    bool resumed = false;
    long long frame = -1;
    WebResponse response;
};

Sequence AwaitGet(Engine& e, WebClient& web, std::string url, std::shared_ptr<Seen> seen) {
    WebResponse r = co_await web.Get(url);
    seen->resumed = true;
    seen->frame = e.FrameCount();
    seen->response = r;
}

/// The app's frame: the web client's Poll, then the engine's frame.
class WebClientTest : public ::testing::Test, protected EngineFixture {
  protected:
    WebClientTest() {
        auto t = std::make_unique<FakeTransport>();
        fake = t.get();
        web = std::make_unique<WebClient>(std::move(t));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            web->Poll();
            engine.Frame(kFrame);
        }
    }
    Probe& Spawn() { return engine.CreateObject("P").AddComponent<Probe>("P"); }

    FakeTransport* fake = nullptr;
    std::unique_ptr<WebClient> web;
};

struct OutcomeCase {
    const char* name;
    WebResponse given;
};

TEST_F(WebClientTest, ASequenceResumesInTheFrameWhosePollDeliversTheOutcome) {
    const OutcomeCase cases[] = {
        {"success", WebResponse::Success("{\"UnixTimeStamp\":5}")},
        {"http error",
         WebResponse::HttpFailure(503, "HTTP/1.1 503 Service Unavailable", "<html>down</html>")},
        {"connection error", WebResponse::ConnectionFailure("Failed to connect to 127.0.0.1 port 9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto seen = std::make_shared<Seen>();
        Spawn().StartSequence("Get", AwaitGet(engine, *web, "http://t/time", seen));
        ASSERT_EQ(fake->Open().size(), 1u);
        EXPECT_EQ(fake->Open()[0]->info.method, "GET");
        Frames(3);
        EXPECT_FALSE(seen->resumed) << "nothing arrived yet";
        const long long finishedBefore = engine.FrameCount();
        ASSERT_TRUE(fake->Finish(fake->Open()[0]->id, c.given));
        Frames(1);
        ASSERT_TRUE(seen->resumed);
        EXPECT_EQ(seen->frame, finishedBefore) << "resumed in the very next frame";
        EXPECT_EQ(seen->response.result, c.given.result);
        EXPECT_EQ(seen->response.status, c.given.status);
        EXPECT_EQ(seen->response.error, c.given.error);
        EXPECT_EQ(seen->response.body, c.given.body);
        EXPECT_EQ(seen->response.Ok(), c.given.result == WebResult::Success);
        EXPECT_EQ(seen->response.IsNetworkError(), c.given.result == WebResult::ConnectionError);
        EXPECT_EQ(seen->response.IsHttpError(), c.given.result == WebResult::HttpError);
        EXPECT_EQ(web->InFlight(), 0u);
    }
}

Sequence AwaitInline(WebClient& web, std::shared_ptr<std::vector<std::string>> bodies) {
    // A temporary made inside the co_await expression itself.
    WebResponse a = co_await web.Get(std::string("http://t/") + "a");
    bodies->push_back(a.body);
    const WebForm form{{"emailAddress", "a@b.c"}, {"x", "1 2"}};
    WebResponse b = co_await web.Post("http://t/form", form);
    bodies->push_back(b.body);
}

TEST_F(WebClientTest, RequestsChainedInOneSequenceRunInTurn) {
    auto bodies = std::make_shared<std::vector<std::string>>();
    Spawn().StartSequence("Chain", AwaitInline(*web, bodies));
    ASSERT_EQ(fake->Requests().size(), 1u);
    EXPECT_EQ(fake->Requests()[0].info.url, "http://t/a");
    fake->FinishUrl("http://t/a", WebResponse::Success("A"));
    Frames(1);
    ASSERT_EQ(fake->Requests().size(), 2u) << "the POST starts when the GET has been seen";
    const auto& post = fake->Requests()[1].info;
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.body, "emailAddress=a%40b.c&x=1%202");
    EXPECT_NE(std::find(post.headers.begin(), post.headers.end(),
                        "Content-Type: application/x-www-form-urlencoded"),
              post.headers.end());
    fake->FinishUrl("http://t/form", WebResponse::Success("B"));
    Frames(1);
    EXPECT_EQ(*bodies, (std::vector<std::string>{"A", "B"}));
}

TEST(EncodeFormTest, KeepsOrderAndEscapesEverythingButUnreservedCharacters) {
    EXPECT_EQ(EncodeForm({}), "");
    EXPECT_EQ(EncodeForm({{"entry.785109500", "ab+/="}, {"emailAddress", ""}}),
              "entry.785109500=ab%2B%2F%3D&emailAddress=");
    EXPECT_EQ(EncodeForm({{"a&b", "c=d e~_-."}}), "a%26b=c%3Dd%20e~_-.");
    EXPECT_EQ(EncodeForm({{"t", "\xD0\x9F\n"}}), "t=%D0%9F%0A");
}

TEST_F(WebClientTest, NetworkOffFailsNewAndPendingRequestsUntilItIsOnAgain) {
    auto before = std::make_shared<Seen>();
    Spawn().StartSequence("Before", AwaitGet(engine, *web, "http://t/1", before));
    web->SetNetworkOff(true);
    EXPECT_TRUE(fake->Open().empty()) << "the transfer under way was dropped";
    auto during = std::make_shared<Seen>();
    Spawn().StartSequence("During", AwaitGet(engine, *web, "http://t/2", during));
    EXPECT_EQ(fake->Requests().size(), 1u) << "nothing new reaches the transport";
    EXPECT_FALSE(before->resumed) << "outcomes still arrive through Poll";
    Frames(1);
    for (auto* s : {before.get(), during.get()}) {
        ASSERT_TRUE(s->resumed);
        EXPECT_TRUE(s->response.IsNetworkError());
        EXPECT_EQ(s->response.error, WebClient::kNetworkOffError);
        EXPECT_EQ(s->response.body, "");
    }
    web->SetNetworkOff(false);
    auto after = std::make_shared<Seen>();
    Spawn().StartSequence("After", AwaitGet(engine, *web, "http://t/3", after));
    fake->FinishUrl("http://t/3", WebResponse::Success("ok"));
    Frames(1);
    EXPECT_TRUE(after->response.Ok());
}

TEST_F(WebClientTest, TimeOutAllEndsEveryRequestUnderWayAtOnce) {
    auto a = std::make_shared<Seen>();
    auto b = std::make_shared<Seen>();
    Spawn().StartSequence("A", AwaitGet(engine, *web, "http://t/a", a));
    Spawn().StartSequence("B", AwaitGet(engine, *web, "http://t/b", b));
    web->TimeOutAll();
    EXPECT_EQ(web->InFlight(), 0u);
    EXPECT_TRUE(fake->Open().empty());
    engine.Frame(kFrame);  // no Poll needed
    for (auto* s : {a.get(), b.get()}) {
        ASSERT_TRUE(s->resumed);
        EXPECT_TRUE(s->response.IsNetworkError());
        EXPECT_EQ(s->response.error, WebClient::kTimedOutError);
    }
}

TEST_F(WebClientTest, OnATimeSourceEachRequestTimesOutAtItsOwnDeadlineAlone) {
    double now = 100;
    web->SetTimeSource([&now] { return now; });
    WebLimits limits;
    limits.requestTimeout = 3;
    web->SetLimits(limits);
    auto early = std::make_shared<Seen>();
    auto later = std::make_shared<Seen>();
    auto answered = std::make_shared<Seen>();
    Spawn().StartSequence("Early", AwaitGet(engine, *web, "http://t/early", early));
    now = 101.5;
    Spawn().StartSequence("Later", AwaitGet(engine, *web, "http://t/later", later));
    Spawn().StartSequence("Answered", AwaitGet(engine, *web, "http://t/answered", answered));
    // A longer time-out set afterwards is not the one these were sent with.
    limits.requestTimeout = 60;
    web->SetLimits(limits);

    web->TimeOutOverdue(102.99);
    EXPECT_EQ(web->InFlight(), 3u) << "nothing is overdue before its time-out";
    fake->FinishUrl("http://t/answered", WebResponse::Success("ok"));
    web->TimeOutOverdue(103);
    Frames(1);
    ASSERT_TRUE(early->resumed);
    EXPECT_EQ(early->response.error, WebClient::kTimedOutError);
    EXPECT_FALSE(later->resumed);
    EXPECT_TRUE(answered->response.Ok()) << "an answer that came is not turned into a time-out";
    EXPECT_EQ(fake->Open().size(), 1u) << "the overdue transfer is dropped";

    // One already failing for its own reason keeps that reason.
    web->SetNetworkOff(true);
    web->TimeOutOverdue(200);
    Frames(1);
    ASSERT_TRUE(later->resumed);
    EXPECT_EQ(later->response.error, WebClient::kNetworkOffError);
}

TEST_F(WebClientTest, ARequestOutlivesTheSequenceThatDroppedItAndCanBeCancelled) {
    // The owner goes away mid-request: its sequence dies, the transfer still finishes harmlessly.
    auto seen = std::make_shared<Seen>();
    Probe& p = Spawn();
    p.StartSequence("Get", AwaitGet(engine, *web, "http://t/a", seen));
    engine.Destroy(p.Object());
    Frames(2);
    fake->FinishUrl("http://t/a", WebResponse::Success("late"));
    Frames(2);
    EXPECT_FALSE(seen->resumed);
    EXPECT_EQ(web->InFlight(), 0u);

    // A request sent without waiting still goes out; Cancel stops one and it reads as cancelled.
    WebRequest fireAndForget = web->Get("http://t/b");
    WebRequest cancelled = web->Get("http://t/c");
    cancelled.Cancel();
    EXPECT_EQ(fake->Open().size(), 1u);
    Frames(1);
    ASSERT_TRUE(cancelled.Done());
    EXPECT_EQ(cancelled.Response().error, WebClient::kCancelledError);
    EXPECT_FALSE(fireAndForget.Done());
}

TEST_F(WebClientTest, ClientGoneEndsItsRequestsAsCancelledAndLimitsReachTheTransport) {
    WebLimits limits;
    limits.connectTimeout = 0.25;
    limits.requestTimeout = 0.5;
    limits.maxBodyBytes = 10;
    web->SetLimits(limits);
    WebRequest r = web->Get("http://t/a");
    ASSERT_EQ(fake->Requests().size(), 1u);
    EXPECT_EQ(fake->Requests()[0].limits.requestTimeout, 0.5);
    EXPECT_EQ(fake->Requests()[0].limits.maxBodyBytes, 10u);
    web.reset();
    ASSERT_TRUE(r.Done());
    EXPECT_EQ(r.Response().error, WebClient::kCancelledError);
    r.Cancel();  // harmless once the client is gone
}

}  // namespace
}  // namespace gorlanth
