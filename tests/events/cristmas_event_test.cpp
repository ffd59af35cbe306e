// SPDX-License-Identifier: MIT
#include "events/CristmasEvent.h"

#include <gtest/gtest.h>

#include <string>

#include "core/PrefKeys.h"
#include "platform/store/Preferences.h"
#include "platform/ui/Button.h"
#include "services/TimeServer.h"
#include "support/GameFixture.h"

namespace gorlanth {
namespace {

using testing::GameFixture;

/// The Main scene with a server clock that the test sets, in place of one that polls the network.
struct ChristmasWorld : GameFixture {
    void Begin() {
        Start();
        TimeServer& clock = engine->CreateObject("TestClock").AddComponent<TimeServer>();
        Event().TimeServer = &clock;
        Run(0.1);
        clock.Cancel("UpdateDataNetwork");
        Run(0.1);  // let a request already started finish
    }
    TimeServer& Clock() { return *Event().TimeServer; }
    CristmasEvent& Event() { return Get<CristmasEvent>(); }
    /// The server answered `unix`, or (valid = false) the last request failed.
    void ServerTime(std::int32_t unix, bool valid = true) {
        TimeServer& t = Clock();
        t.TimeServerUnix = unix;
        t.isLoaded = true;
        t.isHttpError = false;
        t.isNetworkError = !valid;
        Run(1.1);  // a tick of the timer, whatever the frames' rounding
    }
    bool ClaimOpen() { return Event().Item1->GetComponent<Button>()->interactable; }
    float Money() const { return Read(prefs, keys::DataUser_CurrencyChristmasMoney); }
};

constexpr std::int32_t kNoon = 1766491200;  // 2025-12-23 12:00:00 UTC

TEST(CristmasEventTest, TheClaimOpensEveryHalfHourOfServerTime) {
    ChristmasWorld w;
    w.Begin();
    EXPECT_EQ(w.Event().tCurrentReward->Text(), "+25");
    EXPECT_FALSE(w.ClaimOpen()) << "no server time yet";
    w.Event().GiveFirstReward();
    EXPECT_EQ(w.Money(), 0.f) << "a claim without a valid time does nothing";

    w.ServerTime(kNoon);
    EXPECT_EQ(w.Event().tTime->Text(), "Claim!");
    ASSERT_TRUE(w.ClaimOpen());
    w.Event().GiveFirstReward();
    EXPECT_FLOAT_EQ(w.Money(), 25.f);
    EXPECT_EQ(w.Event().tMoney->Text(), "25");
    EXPECT_EQ(w.Event().tCurrentReward->Text(), "+0.5");
    EXPECT_EQ(Read(w.prefs, keys::TimeServerUnixEnd), kNoon + 1800);
    EXPECT_EQ(Read(w.prefs, keys::CristmasEvent2021), 1);
    EXPECT_FALSE(w.ClaimOpen());
    EXPECT_TRUE(
        w.Logged(LogLevel::Info, "Установка первый раз макс времени=" + std::to_string(kNoon + 1800)));
    w.ServerTime(kNoon);
    EXPECT_EQ(w.Event().tTime->Text(), "30:00");

    // Not yet open: nothing changes.
    w.ServerTime(kNoon + 1799);
    EXPECT_EQ(w.Event().tTime->Text(), "00:01");
    w.Event().GiveFirstReward();
    EXPECT_FLOAT_EQ(w.Money(), 25.f);

    // Exactly at the end it is open again, and pays the later reward.
    w.ServerTime(kNoon + 1800);
    EXPECT_TRUE(w.ClaimOpen());
    w.Event().GiveFirstReward();
    EXPECT_FLOAT_EQ(w.Money(), 25.5f);
    EXPECT_EQ(Read(w.prefs, keys::TimeServerUnixEnd), kNoon + 3600);

    // A failed request leaves the timer and the button as they were, and a claim does nothing.
    w.ServerTime(kNoon + 9999, false);
    EXPECT_EQ(w.Event().tTime->Text(), "Claim!") << "the text of the last valid tick";
    EXPECT_FALSE(w.ClaimOpen());
    w.Event().GiveFirstReward();
    EXPECT_FLOAT_EQ(w.Money(), 25.5f);
}

TEST(CristmasEventTest, TheTreeTakesOneTapPerFixedStepAndTheBalanceShowsFourDecimals) {
    ChristmasWorld w;
    w.Begin();
    CristmasEvent& e = w.Event();
    ASSERT_TRUE(e.CheckClick);
    e.ClickTree();
    e.ClickTree();  // the same step
    EXPECT_EQ(Read(w.prefs, keys::DataUser_ClickedTree), 1);
    const float one = w.Money();
    EXPECT_GE(one, 0.00016f);
    EXPECT_LE(one, 0.0005f);
    w.engine->Frame(Engine::kFixedStep);
    e.ClickTree();
    EXPECT_EQ(Read(w.prefs, keys::DataUser_ClickedTree), 2);

    // The balance text: 25 + 0.025 reads 25.025, a further 0.00031 reads 25.0253.
    e.CristmasMoney = 0;
    e.CurrencyPlus(25);
    e.CurrencyPlus(0.025f);
    EXPECT_EQ(e.tMoney->Text(), "25.025");
    e.CurrencyPlus(0.00031f);
    EXPECT_EQ(e.tMoney->Text(), "25.0253");
}

TEST(CristmasEventTest, TheVideoRewardRestsItsButtonForThirtySeconds) {
    ChristmasWorld w;
    w.Begin();
    CristmasEvent& e = w.Event();
    Button& video = *e.Item2->GetComponent<Button>();
    const float before = w.Money();
    e.Reward2();
    EXPECT_NEAR(w.Money() - before, 0.025f, 1e-6);
    EXPECT_FALSE(video.interactable);
    w.Run(29.9);
    EXPECT_FALSE(video.interactable);
    w.Run(0.2);
    EXPECT_TRUE(video.interactable);
}

}  // namespace
}  // namespace gorlanth
