// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/ServicesWorld.h"

namespace gorlanth {
namespace {

using nlohmann::json;
using testing::ServicesWorld;

/// One request the server answers by a bound: made for a size `n`, what it asks and the answer it gets.
struct Ask {
    std::string method;
    std::string path;
    std::string body;
    std::string bearer;
    std::string type = "application/json";
};

/// Each bound of the server at its edge: the request of size `limit` gets `within`, the one of size
/// `limit + 1` gets `past`. Moving any bound by one, either way, fails one of the two; so the limits are
/// written here as numbers (those the README and the error messages give), not read from the constants
/// they guard.
struct Edge {
    const char* what;
    std::size_t limit;
    long within;
    long past;
    std::function<Ask(std::size_t n)> ask;
};

/// Pads a JSON document with trailing spaces to exactly `n` bytes.
std::string PaddedTo(std::string text, std::size_t n) {
    EXPECT_LE(text.size(), n);
    text.resize(std::max(n, text.size()), ' ');
    return text;
}

std::string Batch(std::size_t events, const std::string& device = "dev-1", const std::string& id = "",
                  const std::string& name = "DataUser_EnemyKill") {
    static int next = 0;
    json e = json::array();
    for (std::size_t i = 0; i < events; ++i)
        e.push_back({{"id", id.empty() ? "e" + std::to_string(++next) : id},
                     {"name", name},
                     {"params", {{"Value", 1}}}});
    return json{{"device", device}, {"events", e}}.dump();
}

class ServicesEdgeTest : public ::testing::Test {
  protected:
    static constexpr std::uint64_t kAccountBytes = 3000;
    static constexpr std::size_t kBodyBytes = (1 << 20) + 4096;

    static server::ServicesServerOptions Options() {
        server::ServicesServerOptions o;
        o.limits.accountBytes = kAccountBytes;
        // Above the configuration's own bound, so that the router's check is the one met there.
        o.maxBodyBytes = kBodyBytes;
        return o;
    }

    void SetUp() override { SignIn(user, token); }

    void SignIn(std::string& id, std::string& bearer) {
        const json j = json::parse(world.Send("POST", world.Main("/cloud/auth/anonymous"), "").body);
        id = j.at("user_id").get<std::string>();
        bearer = j.at("token").get<std::string>();
    }

    /// A new payout request, by its id; approved first when `approve`.
    std::string NewForm(bool approve) {
        const std::string form =
            "emailAddress=a%40b.c&entry.785109500=R&entry.1417047358=Card&entry.1143269957=12";
        EXPECT_TRUE(world
                        .Send("POST", world.Main("/forms/payout/formResponse"), form, "",
                              "application/x-www-form-urlencoded")
                        .Ok());
        const auto forms = world.server->Forms();
        const std::string id = std::to_string(forms.back().id);
        if (approve) {
            EXPECT_TRUE(world
                            .Send("POST", world.Main("/operator/forms/" + id + "/status"),
                                  json{{"status", "approved"}}.dump(), world.OperatorToken())
                            .Ok());
        }
        return id;
    }

    /// A cloud path below the player's node of exactly `n` characters, in segments of at most 100.
    std::string CloudPathOf(std::size_t n) const {
        std::string path = "users/" + user;
        while (path.size() < n) {
            const std::size_t room = n - path.size();
            // A segment needs its slash and one character; never leave a single character over.
            std::size_t segment = std::min<std::size_t>(100, room - 1);
            if (room - 1 - segment == 1) --segment;
            path += "/" + std::string(segment, 'p');
        }
        return path;
    }

    ServicesWorld world{Options(), 30};
    std::string user;
    std::string token;
};

TEST_F(ServicesEdgeTest, EveryBoundLetsItsLimitThroughAndRefusesOneMore) {
    const std::string config =
        json::parse(world.Get(world.Main("/operator/config"), world.OperatorToken()).body)
            .at("values")
            .dump();
    const Edge edges[] = {
        {"events in one batch", 1000, 200, 413,
         [](std::size_t n) {
             return Ask{"POST", "/analytics/batch", Batch(n), ""};
         }},
        {"a batch's device id", 128, 200, 400,
         [](std::size_t n) {
             return Ask{"POST", "/analytics/batch", Batch(1, std::string(n, 'd')), ""};
         }},
        {"an event's id", 128, 200, 400,
         [](std::size_t n) {
             static int next = 0;
             std::string id = std::to_string(++next);
             id.resize(n, 'i');
             return Ask{"POST", "/analytics/batch", Batch(1, "dev-1", id), ""};
         }},
        {"an event's name", 128, 200, 400,
         [](std::size_t n) {
             return Ask{"POST", "/analytics/batch", Batch(1, "dev-1", "", std::string(n, 'N')), ""};
         }},
        {"a cloud path's length", 512, 200, 400,
         [&](std::size_t n) {
             return Ask{"PUT", "/cloud/db/" + CloudPathOf(n), "1", token};
         }},
        {"a cloud path's depth", 16, 200, 400,
         [&](std::size_t n) {
             std::string path = "users/" + user;
             for (std::size_t i = 2; i < n; ++i) path += "/d";
             return Ask{"PUT", "/cloud/db/" + path, "1", token};
         }},
        {"a cloud path's segment", 128, 200, 400,
         [&](std::size_t n) {
             return Ask{"PUT", "/cloud/db/users/" + user + "/" + std::string(n, 's'), "1", token};
         }},
        {"what one account stores (paths and values)", kAccountBytes, 200, 507,
         [&](std::size_t n) {
             // A new account each time, holding only this node: its path and its text count.
             std::string id, bearer;
             SignIn(id, bearer);
             const std::string path = "users/" + id + "/Q";
             return Ask{"PUT", "/cloud/db/" + path, json(std::string(n - path.size(), 'v')).dump(), bearer};
         }},
        {"the remote configuration's body", 1 << 20, 200, 413,
         [&](std::size_t n) {
             return Ask{"PUT", "/operator/config", PaddedTo(config, n), world.OperatorToken()};
         }},
        {"a request's body", kBodyBytes, 200, 413,
         [](std::size_t n) {
             return Ask{"POST", "/analytics/batch", PaddedTo(Batch(1), n), ""};
         }},
        {"a refusal's reason", 500, 200, 400,
         [&](std::size_t n) {
             return Ask{"POST", "/operator/forms/" + NewForm(false) + "/status",
                        json{{"status", "refused"}, {"note", std::string(n, 'r')}}.dump(),
                        world.OperatorToken()};
         }},
        {"a payment's reference", 200, 200, 400,
         [&](std::size_t n) {
             return Ask{"POST", "/operator/forms/" + NewForm(true) + "/status",
                        json{{"status", "paid"}, {"note", std::string(n, 'f')}}.dump(),
                        world.OperatorToken()};
         }},
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.what);
        for (const std::size_t n : {e.limit, e.limit + 1}) {
            const Ask a = e.ask(n);
            const WebResponse answer = world.Send(a.method, world.Main(a.path), a.body, a.bearer, a.type);
            EXPECT_EQ(answer.status, n == e.limit ? e.within : e.past)
                << "at " << n << ": " << answer.body.substr(0, 200);
        }
    }
}

}  // namespace
}  // namespace gorlanth
