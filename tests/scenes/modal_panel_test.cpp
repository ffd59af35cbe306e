#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ads/ADShow.h"
#include "cashout/PromoCode.h"
#include "cashout/UIGem.h"
#include "core/PrefKeys.h"
#include "core/SysNotification.h"
#include "events/CristmasEvent.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/headless/ScenarioDriver.h"
#include "platform/headless/ScenarioScript.h"
#include "support/GameFixture.h"

namespace gorlanth {
namespace {

using testing::GameFixture;

/// What a tap on the monster could have changed.
struct Outcome {
    std::int32_t clicked = 0;
    std::int32_t health = 0;
    std::int32_t stars = 0;
};

struct PanelCase {
    const char* name;
    std::function<void(GameFixture&)> open;
};

/// Plays the game scene for a while, opens the panel, taps the monster's centre (or not) through the
/// scenario's tap, and plays on so the auto-clicker hits a few more times.
Outcome Play(const PanelCase& panel, bool tap) {
    GameFixture game;
    game.withAds = true;
    game.adSettings.fillRate = 1;
    game.Start();
    game.Run(12);
    panel.open(game);
    game.Run(1);
    if (tap) {
        HeadlessRunner runner(*game.engine);
        ScenarioDriver driver(*game.engine, runner);
        // The monster's centre, whatever lies over it.
        EXPECT_TRUE(driver.Run(ScenarioScript::Parse("tap 270 480\ntap 270 480\ntap 300 420\n")));
    }
    game.Run(3);
    const Preferences& p = game.engine->Prefs();
    return {Read(p, keys::DataUser_ClickedEnemy), Read(p, keys::CurrentEnemyHealth),
            Read(p, keys::DataUser_CurrencyStar)};
}

TEST(ModalPanelTest, ATapOnTheMonsterUnderAnOpenPanelChangesNothing) {
    const PanelCase cases[] = {
        {"cash-out", [](GameFixture& g) { g.Get<UIGem>().Btn_OpenUIGem(); }},
        {"promo code",
         [](GameFixture& g) {
             g.Get<UIGem>().Btn_OpenUIGem();
             g.Run(1);
             g.Get<PromoCode>().OnAnimationCode();
         }},
        {"payment details",
         [](GameFixture& g) {
             g.Get<UIGem>().Btn_OpenUIGem();
             g.Run(1);
             g.Get<PromoCode>().OnAnimationDetails();
         }},
        {"withdrawal hint",
         [](GameFixture& g) {
             g.Get<UIGem>().Btn_OpenUIGem();
             g.Run(1);
             g.Get<PromoCode>().UIWithdrawal->SetActive(true);
         }},
        {"Christmas", [](GameFixture& g) { g.Get<CristmasEvent>().UIActive(); }},
        {"notification", [](GameFixture&) { SysNotification::Instance->SetText("Request was denied"); }},
        {"advert", [](GameFixture& g) { g.Get<ADShow>().Show_Reward_Btns("x3"); }},
    };
    // The tap does reach the monster when nothing is open: the cases below test the panels, not a miss.
    const PanelCase nothing{"nothing", [](GameFixture&) {}};
    EXPECT_GT(Play(nothing, true).clicked, Play(nothing, false).clicked);
    for (const PanelCase& c : cases) {
        const Outcome without = Play(c, false), with = Play(c, true);
        EXPECT_EQ(with.clicked, without.clicked) << c.name;
        EXPECT_EQ(with.health, without.health) << c.name;
        EXPECT_EQ(with.stars, without.stars) << c.name;
    }
}

}  // namespace
}  // namespace gorlanth
