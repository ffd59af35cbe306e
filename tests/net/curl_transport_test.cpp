// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "support/EngineFixture.h"
#include "support/Probe.h"
#include "support/ServicesWorld.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

using testing::ServicesWorld;

/// A loopback port nothing listens on.
int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

class CurlTransportTest : public ::testing::Test {
  protected:
    ServicesWorld world;
};

TEST_F(CurlTransportTest, OutcomesCarryTheStatusLineTheBodyAndTheTransportsMessage) {
    const WebResponse ok = world.Get(world.Main("/time"));
    EXPECT_TRUE(ok.Ok());
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.error, "");

    const WebResponse missing = world.Get(world.Main("/nowhere"));
    EXPECT_TRUE(missing.IsHttpError());
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.error, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(missing.body, R"({"error":"not found"})") << "an error answer keeps its body";

    const WebResponse refused = world.Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/time");
    EXPECT_TRUE(refused.IsNetworkError());
    EXPECT_NE(refused.error.find("onnect"), std::string::npos) << refused.error;
    EXPECT_EQ(refused.body, "");

    for (const char* bad : {"file:///etc/passwd", "not a url", "ftp://127.0.0.1/"}) {
        SCOPED_TRACE(bad);
        const WebResponse r = world.Get(bad);
        EXPECT_TRUE(r.IsNetworkError());
        EXPECT_EQ(r.body, "");
    }
}

TEST_F(CurlTransportTest, ABodyOverTheLimitEndsTheRequestWithAnError) {
    WebLimits small = world.web->Limits();
    small.maxBodyBytes = 20;  // {"UnixTimeStamp":N} is longer
    world.web->SetLimits(small);
    const WebResponse cut = world.Get(world.Main("/time"));
    EXPECT_TRUE(cut.IsNetworkError());
    EXPECT_EQ(cut.error, "The answer is larger than the limit of 20 bytes");
    EXPECT_EQ(cut.body, "");
    small.maxBodyBytes = 64;
    world.web->SetLimits(small);
    EXPECT_TRUE(world.Get(world.Main("/time")).Ok());
}

TEST_F(CurlTransportTest, NetworkOffFailsRealRequestsAsWithoutANetwork) {
    WebRequest under = world.web->Get(world.Main("/time"));
    world.web->SetNetworkOff(true);
    WebRequest later = world.web->Get(world.Main("/time"));
    world.web->Settle(std::chrono::seconds(5));
    for (const WebRequest* r : {&under, &later}) {
        EXPECT_TRUE(r->Response().IsNetworkError());
        EXPECT_EQ(r->Response().error, WebClient::kNetworkOffError);
    }
    world.web->SetNetworkOff(false);
    EXPECT_TRUE(world.Get(world.Main("/time")).Ok());
}

Sequence ProbeThenTime(WebClient& web, std::string probe, std::string time,
                       std::shared_ptr<std::string> out) {
    WebResponse p = co_await web.Get(probe);
    if (!p.Ok()) co_return;
    WebResponse t = co_await web.Get(time);
    *out = t.body;
}

TEST_F(CurlTransportTest, ATimedSequenceAwaitsRealRequestsPolledOncePerFrame) {
    testing::EngineFixture game;
    world.server->SetTime(1640995200);
    auto out = std::make_shared<std::string>();
    game.engine.CreateObject("P").AddComponent<testing::Probe>("P").StartSequence(
        "Walk", ProbeThenTime(*world.web, world.Main("/probe"), world.Main("/time"), out));
    for (int frame = 0; frame < 600 && out->empty(); ++frame) {
        world.web->Poll();
        game.engine.Frame(game.kFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(*out, R"({"UnixTimeStamp":1640995200})");
}

/// A deployment's private authority: trusted for every https address once given, beside the system's, and
/// only from a file that could not have been planted or swapped.
TEST_F(CurlTransportTest, ABundleGivenForEveryHttpsAddressIsTrustedAndABadOneIsRefused) {
    const auto fetch = [&](CurlTransport* transport) {
        WebClient web(std::unique_ptr<CurlTransport>(transport), WebLimits{});
        WebRequestInfo info;
        info.url = world.Geo(1);
        WebRequest r = web.Send(info);
        web.Settle(std::chrono::seconds(10));
        return r.Response();
    };
    EXPECT_FALSE(fetch(new CurlTransport).Ok()) << "a private certificate is no one's authority by itself";

    testing::TempFolder dir;
    const auto bundle = dir.Path() / "ca.pem";
    std::filesystem::copy_file(world.server->CertificateFile(), bundle);
    std::filesystem::permissions(bundle, std::filesystem::perms(0644));
    auto* trusting = new CurlTransport;
    trusting->TrustAlsoFile(bundle);
    const WebResponse ok = fetch(trusting);
    EXPECT_TRUE(ok.Ok()) << ok.error;

    struct Case {
        const char* what;
        std::function<std::filesystem::path()> make;
        const char* says;
    };
    const Case cases[] = {
        {"others may write it",
         [&] {
             const auto p = dir.Path() / "open.pem";
             std::filesystem::copy_file(bundle, p);
             std::filesystem::permissions(p, std::filesystem::perms(0666));
             return p;
         },
         "others may change it"},
        {"a pipe",
         [&] {
             const auto p = dir.Path() / "pipe.pem";
             ::mkfifo(p.c_str(), 0600);
             return p;
         },
         "not a regular file"},
        {"no certificate in it",
         [&] {
             const auto p = dir.Path() / "empty.pem";
             std::ofstream(p) << "nothing\n";
             std::filesystem::permissions(p, std::filesystem::perms(0600));
             return p;
         },
         "holds no certificate"},
        {"too large",
         [&] {
             const auto p = dir.Path() / "huge.pem";
             std::ofstream(p) << std::string(CurlTransport::kMaxBundleBytes + 1, 'x');
             std::filesystem::permissions(p, std::filesystem::perms(0600));
             return p;
         },
         "larger than"},
        {"missing", [&] { return dir.Path() / "none.pem"; }, "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = c.make();
        CurlTransport t;
        try {
            t.TrustAlsoFile(p);
            ADD_FAILURE() << "taken";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(p.string()), std::string::npos) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
    }
}

}  // namespace
}  // namespace gorlanth
