// SPDX-License-Identifier: MIT
#include "ads/ADShow.h"

#include <gtest/gtest.h>

#include "core/Enemy.h"
#include "core/EngineClicker.h"
#include "core/PrefKeys.h"
#include "platform/store/Preferences.h"
#include "support/GameFixture.h"

namespace gorlanth {
namespace {

using testing::GameFixture;

constexpr const char* kNotShown = "DataUser_AdsNotShow_Inter";

/// The Main scene with the auto-clicker off: its hits would kill monsters and so call the offer.
struct OfferWorld : GameFixture {
    void Begin() {
        Start();
        Get<EngineClicker>().ActiveClicker();
    }
    /// Kills the monster on screen with one hit, as a tap would at its last point of health.
    void Kill() {
        Enemy& enemy = Get<Enemy>();
        enemy.EnemyData->Health = 1;
        enemy.GetHit();
    }
    int Offers() const { return CountEvents(kNotShown); }
};

TEST(ADShowTest, FirstRunWritesTheInitialiseLine) {
    OfferWorld w;
    w.Begin();
    EXPECT_FALSE(w.Logged(LogLevel::Info, "ADInitialize Initialize"));
    w.Run(0.1);
    EXPECT_TRUE(w.Logged(LogLevel::Info, "ADInitialize Initialize"));
    EXPECT_EQ(w.Offers(), 0);
}

TEST(ADShowTest, TimerOfferComesOnceAtTwoHundredSeconds) {
    OfferWorld w;
    w.Begin();
    w.Run(199.9);
    EXPECT_EQ(w.Offers(), 0);
    w.Run(0.2);
    EXPECT_EQ(w.Offers(), 1);
    // Its repeat at 600 s was cancelled by the call itself.
    w.Run(1000);
    EXPECT_EQ(w.Offers(), 1);
    EXPECT_FALSE(w.Get<ADShow>().IsScheduled("Show_Interstitial"));

    const AnalyticsEvent* event = nullptr;
    for (const auto& e : w.analytics.Events())
        if (e.name == kNotShown) event = &e;
    ASSERT_NE(event, nullptr);
    ASSERT_EQ(event->params.size(), 1u);
    EXPECT_EQ(event->params[0].name, "Value");
    EXPECT_EQ(std::get<std::int64_t>(event->params[0].value), 1);
}

TEST(ADShowTest, AnEarlierCallStopsTheTimer) {
    OfferWorld w;
    w.Begin();
    w.Run(50);
    w.Get<ADShow>().Show_Interstitial();
    EXPECT_EQ(w.Offers(), 1);
    w.Run(700);
    EXPECT_EQ(w.Offers(), 1);

    // Every later call is logged again.
    w.Get<ADShow>().Show_Interstitial();
    w.Get<ADShow>().Show_Interstitial();
    EXPECT_EQ(w.Offers(), 3);
}

TEST(ADShowTest, AKillEverySecondLogsOneOfferASecond) {
    OfferWorld w;
    w.Begin();
    w.Run(0.5);
    for (int second = 1; second <= 10; ++second) {
        w.Kill();
        EXPECT_EQ(w.Offers(), second);
        w.Run(1);
        EXPECT_EQ(w.Offers(), second);
    }
    EXPECT_EQ(Read(w.prefs, keys::DataUser_EnemyKill), 10);
    // The first kill stopped the timer: nothing comes at 200 s.
    w.Run(300);
    EXPECT_EQ(w.Offers(), 10);
}

TEST(ADShowTest, TapLoopGoesOnInASceneWithoutTheOffer) {
    OfferWorld w;
    w.Begin();
    w.Run(0.5);
    GameObject* ads = w.engine->FindObjectByName("Ads");
    ASSERT_NE(ads, nullptr);
    w.engine->Destroy(*ads);
    w.Run(0.5);
    ASSERT_EQ(w.engine->FindObjectOfType<ADShow>(), nullptr);

    const int stars = Read(w.prefs, keys::DataUser_CurrencyStar);
    w.Kill();
    EXPECT_EQ(Read(w.prefs, keys::DataUser_EnemyKill), 1);
    EXPECT_GE(Read(w.prefs, keys::DataUser_CurrencyStar), stars + 30);

    // A tap that reaches the offer threshold starts a new count.
    EngineClicker& clicker = w.Get<EngineClicker>();
    clicker.ClickCount = clicker.ClickCountEnd - 1;
    clicker.AttackEnemy();
    EXPECT_EQ(clicker.ClickCount, 0);
    EXPECT_GE(clicker.ClickCountEnd, 300);
    // And an auto-click that does.
    clicker.ClickCount = clicker.ClickCountEnd - 1;
    clicker.AttackEnemyClicker(30);
    EXPECT_EQ(clicker.ClickCount, 0);

    w.Run(300);
    EXPECT_EQ(w.Offers(), 0);
    for (const auto& line : DebugLog::Get().Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

}  // namespace
}  // namespace gorlanth
