// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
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
#include "support/GameProcess.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"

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

/// The start scene's popups stay over the game scene. `open` brings one up; with `tap` the monster's centre
/// and the "Triple Stars" button under the popup are tapped. Returns the profile's values that either tap
/// would move.
nlohmann::json PlayWithPopup(std::string open, bool tap) {
    testing::TempFolder folder;
    // A newer version than the game's brings up the update popup.
    folder.Write("config.json", R"({"game_version_Android": 2147483647})");
    if (const auto at = open.find("CONFIG"); at != std::string::npos)
        open.replace(at, 6, (folder.Path() / "config.json").string());
    const std::string dump = (folder.Path() / "state.json").string();
    folder.Write("script.txt", "wait 6\n" + open + (tap ? "tap 270 480\ntap 270 480\ntap 96 150\n" : "") +
                                   "wait 3\ndump " + dump + "\n");
    const testing::GameExit exit =
        testing::RunGameBinary({"--headless", "--profile", (folder.Path() / "profile").string(), "--seed",
                                "3", "--script", (folder.Path() / "script.txt").string()},
                               folder.Path());
    EXPECT_EQ(exit.status, 0) << exit.err;
    const nlohmann::json prefs = nlohmann::json::parse(testing::ReadFile(dump))["prefs"];
    nlohmann::json out;
    for (const char* key : {"DataUser_ClickedEnemy", "CurrentEnemyHealth", "DataUser_AdsClick_Reward_Btn_0"})
        out[key] = prefs.value(key, nlohmann::json());
    return out;
}

TEST(ModalPanelTest, TheStartScenesPopupsStopTapsInTheGameScene) {
    const std::pair<const char*, std::string> cases[] = {
        {"no internet", "net off\nwait 12\n"},
        {"update", "services config CONFIG\nwait 4\n"},
    };
    // Without a popup the taps land: the equalities below are not a run that ignores taps.
    EXPECT_NE(PlayWithPopup("", true), PlayWithPopup("", false));
    for (const auto& [name, open] : cases)
        EXPECT_EQ(PlayWithPopup(open, true), PlayWithPopup(open, false)) << name;
}

}  // namespace
}  // namespace gorlanth
