// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "support/GameProcess.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

using nlohmann::json;
using testing::TempFolder;

/// A player with Stars and watched adverts enough for 5 units, in Main with the cash-out panel open.
const char* const kPlayer =
    "wait 4\n"
    "pref set DataUser_CurrencyStar int 30000000\n"
    "pref set DataUser_AdsWatched_Reward_Btn_0 int 40\n";

/// Runs the game binary on `profile` with `script`, which ends with a dump into "end.json"; returns it.
json Play(const TempFolder& folder, const std::string& profile, const std::string& script) {
    const std::string end = (folder.Path() / "end.json").string();
    folder.Write("s.txt", script + "dump " + end + "\n");
    const testing::GameExit exit =
        testing::RunGameBinary({"--headless", "--profile", (folder.Path() / profile).string(), "--seed", "3",
                                "--script", (folder.Path() / "s.txt").string()},
                               folder.Path());
    EXPECT_EQ(exit.status, 0) << exit.err;
    return json::parse(testing::ReadFile(end));
}

json Pref(const json& d, const char* key) {
    return d["prefs"].contains(key) ? d["prefs"][key]["value"] : json(nullptr);
}

/// "tap X Y" at the centre of the shown object whose path ends with `suffix` in `screen`.
std::string TapOn(const json& screen, const std::string& suffix) {
    for (const json& e : screen) {
        const std::string path = e["object"];
        if (path.size() < suffix.size() ||
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const json& r = e["rect"];
        return "tap " + std::to_string(r["x"].get<float>() + r["w"].get<float>() / 2) + " " +
               std::to_string(r["y"].get<float>() + r["h"].get<float>() / 2) + "\n";
    }
    ADD_FAILURE() << suffix << " is not on the screen";
    return "";
}

TEST(WithdrawalLineTest, APayoutAskedBeforeTheDetailsCanBeAskedAgainOnceTheyAreFilledIn) {
    TempFolder folder;
    // Where the controls are, from a run of its own: the panel open with the details sub-panel in it, and a
    // message over them.
    const json layout =
        Play(folder, "layout",
             std::string(kPlayer) +
                 "call UIGem.Btn_OpenUIGem\nwait 1.2\ncall PromoCode.OnAnimationDetails\nwait 1\n"
                 "call SysNotification.SetText Notification\nwait 1\n");
    const json& screen = layout["screen"];
    std::map<std::string, std::string> tap;
    for (const char* name : {"GemsButton", "PanelGem/Exit", "CoinsButton", "DetailsButton", "UIDetails/Email",
                             "UIDetails/Payment", "UIDetails/Save", "PaneNotification/Close"})
        tap[name] = TapOn(screen, name);

    // Every step by the pointer, through the hit test, as a player does it.
    const std::string script =
        std::string(kPlayer) + tap["GemsButton"] + "wait 1.2\nslide PromoCode.Slider 5\nwait 1\n" +
        // The natural first press: no details yet. The details sub-panel opens and the withdrawal line shows.
        // A message says what is missing; once it is read, the details are in reach.
        tap["CoinsButton"] + "wait 1\n" + tap["PaneNotification/Close"] + "wait 1\n" +
        tap["UIDetails/Email"] + "type PromoCode.tEmail player@example.com\n" +
        "choose PromoCode.tPaySystem 1\n" + tap["UIDetails/Payment"] +
        "type PromoCode.tPayment \"4111 1111 1111 1111\"\n" + tap["UIDetails/Save"] + "wait 1\n" +
        // The panel closed and opened again: the line stays, as it does on every later opening.
        tap["PanelGem/Exit"] + "wait 1.5\n" + tap["GemsButton"] +
        "wait 1.2\nslide PromoCode.Slider 5\nwait 1\n" + "dump " + (folder.Path() / "before.json").string() +
        "\n" + tap["CoinsButton"] + "wait 2\n";
    const json d = Play(folder, "player", script);

    const json before = json::parse(testing::ReadFile(folder.Path() / "before.json"));
    EXPECT_TRUE(before["components"]["PromoCode"]["UIWithdrawal"]["active"].get<bool>());
    EXPECT_EQ(Pref(before, "OpenGemsPanel"), 1);
    EXPECT_EQ(Pref(before, "Payment_Email"), "player@example.com") << "the details were saved";
    ASSERT_EQ(d["services"]["forms"].size(), 1u) << "the second press posted the request";
    EXPECT_EQ(d["components"]["SysNotification"]["tMain"]["text"],
              "Request was sent successfully.\nPayment will be received within 2-14 days.");

    // The line covers none of the panel's controls, and nothing of it stops a tap.
    const json& shown = before["screen"];
    for (const json& e : shown) {
        const std::string path = e["object"];
        if (path.find("/UIWithdrawal") == std::string::npos) continue;
        EXPECT_FALSE(e["modal"].get<bool>()) << path;
        const json& w = e["rect"];
        for (const json& c : shown) {
            const std::string other = c["object"];
            if (other.find("/UIWithdrawal") != std::string::npos || c["controls"].empty() ||
                other.find("PanelGem/") == std::string::npos)
                continue;
            bool control = false;
            for (const json& kind : c["controls"])
                control =
                    control || kind == "button" || kind == "slider" || kind == "input" || kind == "dropdown";
            if (!control) continue;
            const json& r = c["rect"];
            const bool overlap = w["x"].get<float>() < r["x"].get<float>() + r["w"].get<float>() &&
                                 r["x"].get<float>() < w["x"].get<float>() + w["w"].get<float>() &&
                                 w["y"].get<float>() < r["y"].get<float>() + r["h"].get<float>() &&
                                 r["y"].get<float>() < w["y"].get<float>() + w["h"].get<float>();
            EXPECT_FALSE(overlap) << path << " covers " << other;
        }
    }
}

}  // namespace
}  // namespace gorlanth
