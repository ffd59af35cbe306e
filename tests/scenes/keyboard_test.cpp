// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "support/GameProcess.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

using nlohmann::json;
using testing::TempFolder;

/// Runs the game binary on a fresh profile with `script` and returns the dump it ends with.
json Play(const std::string& script, const std::string& before = "") {
    TempFolder folder;
    const std::string end = (folder.Path() / "end.json").string();
    folder.Write("s.txt",
                 "pref set FirstRunHint int 1\n" + before + "wait 6\n" + script + "dump " + end + "\n");
    const testing::GameExit exit =
        testing::RunGameBinary({"--headless", "--profile", (folder.Path() / "p").string(), "--seed", "5",
                                "--script", (folder.Path() / "s.txt").string()},
                               folder.Path());
    EXPECT_EQ(exit.status, 0) << exit.err;
    return json::parse(testing::ReadFile(end));
}

int Pref(const json& d, const char* key) {
    return d["prefs"].contains(key) ? d["prefs"][key]["value"].get<int>() : 0;
}

TEST(KeyboardTest, SpaceAndEnterTapTheMonsterOnlyWithNoPanelOpenAndEscapeClosesTheTopOne) {
    // The tap's own path: five presses inside one cooldown hit as one does; spread out, each hits.
    const char* health = "CurrentEnemyHealth";
    const int one = Pref(Play("key Space\nwait 0.6\n"), health);
    const int quick = Pref(Play("key Space\nkey Enter\nkey Space\nkey Enter\nkey Space\nwait 0.6\n"), health);
    const int spread = Pref(Play("key Space\nwait 0.2\nkey Enter\nwait 0.2\nkey Space\nwait 0.2\n"), health);
    const int none = Pref(Play("wait 0.6\n"), health);
    EXPECT_EQ(quick, one);
    EXPECT_EQ(one, none - 1);
    EXPECT_EQ(spread, none - 3);
    // Under the cash-out panel they reach nothing; Escape closes it, and then they tap again.
    const json d = Play(
        "call UIGem.Btn_OpenUIGem\nwait 1.2\nkey Space\nwait 0.2\nkey Enter\nwait 0.2\n"
        "key Escape\nwait 0.2\nkey Space\nwait 0.2\n");
    EXPECT_EQ(Pref(d, "DataUser_ClickedEnemy"), 1);
    EXPECT_FALSE(d["components"]["UIGem"]["OpenUI"].get<bool>());
    // Escape on the payment details closes them, not the panel under them.
    const json details = Play(
        "call UIGem.Btn_OpenUIGem\nwait 1.2\ncall PromoCode.OnAnimationDetails\nwait 1\n"
        "key Escape\nwait 1\n");
    EXPECT_FALSE(details["components"]["PromoCode"]["bDetails"].get<bool>());
    EXPECT_TRUE(details["components"]["UIGem"]["OpenUI"].get<bool>());
}

TEST(KeyboardTest, TabReachesTheTopPanelsControlsAndEnterPressesTheFocusedOne) {
    // The cash-out panel's first control is its close button: Tab then Enter closes the panel.
    const json d = Play("call UIGem.Btn_OpenUIGem\nwait 1.2\nkey Tab\nkey Enter\nwait 1.5\n");
    EXPECT_FALSE(d["components"]["UIGem"]["OpenUI"].get<bool>());
    EXPECT_EQ(Pref(d, "DataUser_ClickedEnemy"), 0) << "Enter went to the focused control, not the monster";
}

TEST(KeyboardTest, TheEffectsSwitchMutesEveryEffectAndLeavesTheMusicAndItsKey) {
    const json on = Play("call SoundSetting.Btn_Sound\nwait 0.1\ncall SoundSetting.Btn_Sound\nwait 3\n");
    const json off = Play("wait 3\n", "pref set StSound string False\n");
    EXPECT_EQ(on["prefs"]["StSound"]["value"], "True") << "switched off and on again";
    EXPECT_EQ(Play("call SoundSetting.Btn_Sound\n")["prefs"]["StSound"]["value"], "False");
    int heardOn = 0, heardOff = 0, effectsOff = 0;
    for (const json& s : on["sounds"]) heardOn += !s["muted"].get<bool>() && s["clip"] != "music_main";
    // The switch leaves the music alone.
    EXPECT_EQ(on["prefs"]["StMusic"], off["prefs"]["StMusic"]);
    for (const json& s : off["sounds"]) {
        if (s["clip"] == "music_main") continue;
        ++effectsOff;
        heardOff += !s["muted"].get<bool>();
    }
    EXPECT_GT(heardOn, 0) << "the effects play while the switch is on";
    EXPECT_GT(effectsOff, 0);
    EXPECT_EQ(heardOff, 0) << off["sounds"].dump();
}

}  // namespace
}  // namespace gorlanth
