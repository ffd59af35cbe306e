// SPDX-License-Identifier: MIT
// The views only show the game: a seeded run must replay to the same state with them and without them.
#include <gtest/gtest.h>

#include "ads/ADInitialize.h"
#include "cashout/UIGem.h"
#include "events/CristmasEvent.h"
#include "localization/LocalizationManager.h"
#include "platform/headless/StateDump.h"
#include "platform/log/DebugLog.h"
#include "platform/ui/PointerInput.h"
#include "scenes/MainScene.h"
#include "support/GameFixture.h"

namespace gorlanth {
namespace {

using testing::GameFixture;

/// A minute of a player's life on a fixed seed: taps on different spots of the monster (some inside the
/// cooldown), kills by taps and by the auto-clicker, a watched video, the cash-out panel opened and closed,
/// the Christmas tree tapped. Returns the state at the end and the game's next random draw.
nlohmann::ordered_json PlayedRun(bool withViews) {
    LocalizationManager::ResetForTests();
    GameFixture w;
    w.withAds = true;
    w.seed = 11;
    // The same scene under the same name (the game looks at it), only without the views.
    if (!withViews) w.moreScenes = [](Engine& e) { e.RegisterScene("Main", BuildMainScene); };
    const std::size_t firstLine = DebugLog::Get().Lines().size();
    Engine& e = w.Start();
    EXPECT_EQ(e.FindObjectByName("Feedback") != nullptr, withViews);
    PointerInput input(e);
    const auto tap = [&](Vec2 at) {
        input.PointerDown(1, at);
        input.PointerUp(1, at);
    };
    for (int i = 0; i < 80; ++i) {
        tap({230.f + static_cast<float>(i % 7) * 12.f, 430.f + static_cast<float>(i % 5) * 20.f});
        w.Run(i % 4 == 0 ? 0.05 : 0.12);
    }
    w.Run(14);
    ADInitialize& ads = w.Get<ADInitialize>();
    if (ads.Buff_x3) ads.Buff_x3->Press();
    w.Run(1);
    w.ads->FinishVideo();
    w.Run(2);
    UIGem& gem = w.Get<UIGem>();
    gem.Btn_OpenUIGem();
    w.Run(2);
    gem.Btn_OpenUIGem();
    w.Run(1);
    CristmasEvent& christmas = w.Get<CristmasEvent>();
    christmas.UIActive();
    w.Run(0.5);
    const Vec3 tree = christmas.UICristmas->Find("Tree")->WorldPosition();
    for (int i = 0; i < 12; ++i) {
        tap({tree.x, tree.y});
        w.Run(i % 3 == 0 ? 0.01 : 0.2);
    }
    w.Run(20);
    nlohmann::ordered_json state = StateDump(e, firstLine).Collect();
    state["nextDraw"] = e.GetRandom().Next();
    return state;
}

TEST(FeedbackReplayTest, ASeededRunEndsTheSameWithTheViewsAsWithout) {
    const nlohmann::ordered_json with = PlayedRun(true);
    const nlohmann::ordered_json without = PlayedRun(false);
    // The run did reach what the views react to.
    ASSERT_GT(with["prefs"]["DataUser_EnemyKill"]["value"].get<int>(), 2);
    ASSERT_GT(with["prefs"]["DataUser_ClickedTree"]["value"].get<int>(), 0);
    ASSERT_GT(with["prefs"]["DataUser_AdsWatched_Reward_Btn_0"]["value"].get<int>(), 0);
    for (const char* part : {"prefs", "components", "analytics", "log", "sounds", "time", "nextDraw"})
        EXPECT_EQ(with[part], without[part]) << part;
}

}  // namespace
}  // namespace gorlanth
