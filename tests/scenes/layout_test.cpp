// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cashout/ReportCipher.h"
#include "cashout/ReportPassPhrase.h"
#include "support/GameProcess.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

using nlohmann::json;
using testing::TempFolder;

// Runs the game headless from generated scripts and checks the screen dumps it writes for layout
// faults. A run's script ends each stage with a dump command. CheckRun launches the binary, parses
// the dumps named in its list and hands each "screen" array to Collisions, which returns one
// message per fault. The position of an object in that array serves as its place in the stacking
// order, and parentage is read from slash-separated object paths. A separate test feeds Collisions
// hand-made screens, so the checker is itself checked without starting the game.
constexpr float kSlack = 0.5f;
// How far a text may shrink to fit its box.
constexpr float kSmallestScale = 0.85f;
// Texts that the runs below fill past what a player can reach: the long values store a boost level of
// 86400, where play stops at 100; that they still fit is checked, not at what size.
const std::set<std::string> kShrinkAllowed = {"Canvas/Buff_Point/Level"};

// Position and size rather than two corners: the far edges are x + w and y + h, which the helpers
// below work out as they compare.
struct Rect {
    float x, y, w, h;
};

// The key must be present: the const operator[] of nlohmann::json has no defined result for a
// missing one. Whole numbers in the JSON convert to float here.
Rect RectOf(const json& e) {
    const json& r = e["rect"];
    return {r["x"].get<float>(), r["y"].get<float>(), r["w"].get<float>(), r["h"].get<float>()};
}

// The boxes have to reach into each other by more than kSlack on both axes, so shared edges and
// rounding do not count. A box spanning x 10 to 110 and one starting at x 100 pass the horizontal
// test, since 100.5 < 110; one starting at x 110 does not, since 110.5 < 110 is false.
bool Overlap(const Rect& a, const Rect& b) {
    return a.x + kSlack < b.x + b.w && b.x + kSlack < a.x + a.w && a.y + kSlack < b.y + b.h &&
           b.y + kSlack < a.y + a.h;
}

// A plain prefix match would take "Canvas/AB" for a child of "Canvas/A", so the character after
// the prefix must be a slash. The size comparison comes first because it keeps that index inside
// the path; equal paths are not within each other.
bool Within(const std::string& path, const std::string& ancestor) {
    return path.size() > ancestor.size() && path.compare(0, ancestor.size(), ancestor) == 0 &&
           path[ancestor.size()] == '/';
}

// Measured against a 540 by 960 screen. A box that runs past the edges counts too, as does one
// that falls short by up to kSlack.
bool CoversScreen(const Rect& r) {
    return r.x <= kSlack && r.y <= kSlack && r.x + r.w >= 540 - kSlack && r.y + r.h >= 960 - kSlack;
}

/// What is wrong with one screen: two shown controls over each other with no modal layer between them
/// (one inside the other is nesting, not a collision), and text drawn larger than its box. Moving
/// decorations and full-screen backgrounds are not part of the layout.
std::vector<std::string> Collisions(const json& screen) {
    std::vector<std::string> faults;
    std::vector<std::size_t> modals;
    for (std::size_t i = 0; i < screen.size(); ++i)
        if (screen[i]["modal"].get<bool>()) modals.push_back(i);
    // Indices stand for stacking order, so the caller passes the smaller one first. A modal above
    // the lower object and not above the upper one separates the two.
    auto modalBetween = [&](std::size_t lower, std::size_t upper) {
        for (std::size_t m : modals)
            if (m > lower && m <= upper) return true;
        return false;
    };
    // Empty boxes must be dropped here because Overlap would still report them: a box of zero
    // width at x 50 inside one spanning 0 to 100 passes both horizontal comparisons, 0.5 < 50 and
    // 50.5 < 100.
    auto inLayout = [&](const json& e) {
        return !e["decoration"].get<bool>() && !e["modal"].get<bool>() && !CoversScreen(RectOf(e)) &&
               RectOf(e).w > 0 && RectOf(e).h > 0;
    };
    for (std::size_t i = 0; i < screen.size(); ++i) {
        const json& a = screen[i];
        // Text is checked before the layout filter below, so it is also checked on decorations,
        // modals and full-screen objects.
        if (a.contains("text")) {
            const json& t = a["text"];
            const Rect box = RectOf(a);
            // The game's own verdict is not enough: the measured size is compared with the box as
            // well, so a text 41 wide in a box 40 wide is a fault even when "fits" is true.
            if (!t["fits"].get<bool>() || t["w"].get<float>() > box.w + kSlack ||
                t["h"].get<float>() > box.h + kSlack)
                faults.push_back("the text of " + a["object"].get<std::string>() + " (" + t.dump() +
                                 ") does not fit its box " + a["rect"].dump());
            // A text that fits only much smaller than it was set reads as a mistake beside its neighbours.
            if (t.contains("scale") && t["scale"].get<float>() < kSmallestScale &&
                !kShrinkAllowed.contains(a["object"].get<std::string>()))
                faults.push_back("the text of " + a["object"].get<std::string>() + " (" + t.dump() +
                                 ") fits only shrunk below " + std::to_string(kSmallestScale));
        }
        if (!inLayout(a)) continue;
        const std::string pa = a["object"];
        // Starting after i visits each pair once and keeps i the lower of the two, as modalBetween
        // expects.
        for (std::size_t j = i + 1; j < screen.size(); ++j) {
            const json& b = screen[j];
            if (!inLayout(b)) continue;
            const std::string pb = b["object"];
            if (Within(pb, pa) || Within(pa, pb) || modalBetween(i, j)) continue;
            if (Overlap(RectOf(a), RectOf(b)))
                faults.push_back(pa + " " + a["rect"].dump() + " and " + pb + " " + b["rect"].dump() +
                                 " overlap");
        }
    }
    return faults;
}

// The name goes into the script's and the profile's file names, so runs that share a folder need
// different names to keep their saved state apart. The args are added after the options common to
// every run.
struct Run {
    std::string name;
    std::vector<std::string> args;
    std::string script;
};

/// Runs the game with `script`, its dumps named "NAME.json" in `folder`, and checks each dump.
void CheckRun(const Run& run, const std::string& language, const TempFolder& folder,
              const std::vector<std::string>& states) {
    const std::string script = "s-" + run.name + "-" + language + ".txt";
    folder.Write(script, run.script);
    std::vector<std::string> args = {
        "--headless", "--profile", (folder.Path() / ("p-" + run.name + language)).string(),
        "--seed",     "7",         "--system-language",
        language,     "--script",  (folder.Path() / script).string()};
    args.insert(args.end(), run.args.begin(), run.args.end());
    const testing::GameExit exit = testing::RunGameBinary(args, folder.Path());
    // A failed ASSERT leaves only this function, so the calling test still goes on to its next
    // run.
    ASSERT_EQ(exit.status, 0) << run.name << " " << language << ": " << exit.err;
    for (const std::string& state : states) {
        const std::filesystem::path file = folder.Path() / (state + ".json");
        ASSERT_TRUE(std::filesystem::exists(file)) << state;
        const json dump = json::parse(testing::ReadFile(file));
        ASSERT_TRUE(dump.contains("screen")) << state;
        // Non-fatal, so one pass lists every fault of every dump instead of stopping at the first.
        for (const std::string& fault : Collisions(dump["screen"]))
            ADD_FAILURE() << language << ", " << state << ": " << fault;
    }
}

TEST(LayoutTest, SpotsOverlapsAndOverflowingText) {
    // A small screen of known faults, and the same screen with a modal between the colliding parts.
    auto node = [](const char* path, Rect r, bool modal = false) {
        // Collisions reads "object", "rect", "modal" and "decoration" without asking whether they
        // exist, so a node must carry them all. "text" is optional and is added by hand below.
        return json{{"object", path},
                    {"layer", 0},
                    {"rect", {{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}}},
                    {"controls", {"image"}},
                    {"modal", modal},
                    {"decoration", false}};
    };
    // Only A and B collide, sharing x 100 to 110 and y 50 to 60. The background is left out as
    // full-screen, the icon is nested in A, and C merely touches A at x 110 and B at y 50.
    json screen = json::array({node("Canvas/Background", {0, 0, 540, 960}),
                               node("Canvas/A", {10, 10, 100, 50}), node("Canvas/A/Icon", {20, 20, 10, 10}),
                               node("Canvas/B", {100, 50, 80, 40}), node("Canvas/C", {110, 10, 40, 40})});
    json label = node("Canvas/C/Text", {110, 10, 40, 40});
    label["text"] = {{"w", 41}, {"h", 20}, {"fits", true}, {"scale", 1}};
    screen.push_back(label);
    json shrunk = node("Canvas/D/Text", {300, 300, 100, 40});
    // The width of 98 fits the box of 100, so the scale of 0.78, below 0.85, is the only fault
    // here.
    shrunk["text"] = {{"w", 98}, {"h", 20}, {"fits", true}, {"scale", 0.78}};
    screen.push_back(shrunk);
    const auto faults = Collisions(screen);
    // Fatal, because the lines below index up to faults[2]. Faults come in array order of the
    // object being examined: A's collision, then the text in C, then the text in D.
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_NE(faults[2].find("Canvas/D/Text"), std::string::npos) << faults[2];
    EXPECT_NE(faults[2].find("shrunk"), std::string::npos) << faults[2];
    // The space and brace after the path tie the match to A itself, as "Canvas/A/Icon" would not
    // contain them.
    EXPECT_NE(faults[0].find("Canvas/A {"), std::string::npos) << faults[0];
    EXPECT_NE(faults[0].find("Canvas/B {"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("Canvas/C/Text"), std::string::npos) << faults[1];

    // A and B have the same boxes as in the colliding screen above, so only the modal at index 1,
    // between indices 0 and 2, makes the difference.
    json covered = json::array({node("Canvas/A", {10, 10, 100, 50}), node("Panel", {0, 0, 10, 10}, true),
                                node("Panel/B", {100, 50, 80, 40})});
    EXPECT_TRUE(Collisions(covered).empty());
    json touching = json::array({node("Canvas/A", {0, 0, 100, 50}), node("Canvas/B", {100, 0, 80, 50})});
    EXPECT_TRUE(Collisions(touching).empty()) << "edges that meet do not overlap";
}

// The report is filled with long values, such as the largest 32-bit integer, to strain the
// decoder's text box. It is enciphered with the key made from the pass phrase in the assets'
// settings.
std::string DecoderReport() {
    const auto phrase = PassPhraseFromSettings(std::filesystem::path(GORLANTH_ASSETS_DIR) / "settings.json");
    const std::string report =
        "ID - 2147483647$ - 999999.99(RUB/RUB)\nname@example.com\nVisa/Mastercard\n0000 0000 0000 0000\n"
        "Stars 2147483647 - Ads 9999 - Clicks 2147483647";
    return EncipherReport(PassPhraseKey(phrase.value_or(""), "the settings"), report);
}

TEST(LayoutTest, EveryScreenInBothLanguagesHasNoCollisions) {
    for (const std::string language : {"English", "Russian"}) {
        SCOPED_TRACE(language);
        TempFolder folder;
        const std::string l = language;
        // The file name has to match the state names given to CheckRun: dump("advert") in English
        // writes "advert-English.json", which is looked up as "advert-English". The closing
        // newline lets commands be joined end to end.
        auto dump = [&](const std::string& state) {
            return "dump " + (folder.Path() / (state + "-" + l + ".json")).string() + "\n";
        };
        // Set at the head of the script, ahead of its first wait, so that the first dump already
        // shows the long values.
        const std::string longValues =
            "pref set FirstStart int 1\npref set DataUser_CurrencyStar int 2147483647\n"
            "pref set Buff_x3 int 86400\npref set Buff_MoreClick int 86400\npref set Buff_Point int 86400\n";
        const std::string setLanguage = "call LocalizationSystem.SetNewLang " + l + "\nwait 0.5\n";

        // The start scene: loading, then the gate's popup while offline.
        CheckRun({"start",
                  {},
                  "net off\nwait 0.1\n" + dump("start") + "wait 8\n" + dump("start-offline") +
                      "tap 270 395\nwait 0.2\n" + dump("start-checking")},
                 l, folder, {"start-" + l, "start-offline-" + l, "start-checking-" + l});

        // The game scene, its boosts, its reward buttons and every panel, with the longest values.
        const std::string main =
            longValues + "wait 5\n" + setLanguage + dump("main-waiting") + "wait 12\n" + dump("main-ready") +
            "ads available no\ncall ADShow.Show_Reward_Btns x3\nwait 1\n" + dump("main-loading") +
            "ads available yes\nwait 3\ncall ADShow.Show_Reward_Btns x3\nwait 1\n" + dump("advert") +
            "ads finish\nwait 1\n" + dump("boosts") +
            "call SysNotification.SetText \"Request was denied\"\nwait 1\n" + dump("notification") +
            "call SysNotification.DisableUI\nwait 1\n"
            "call CristmasEvent.UIActive\nwait 1\n" +
            dump("christmas") + "call CristmasEvent.GiveFirstReward\nwait 2\n" + dump("christmas-timer") +
            "call CristmasEvent.UIActive\nwait 1\n"
            "call UIGem.Btn_OpenUIGem\nwait 1\n" +
            dump("cashout") + "call PromoCode.OnAnimationCode\nwait 1\n" + dump("promo") +
            "type PromoCode.promocodeEnter WWWWWWWWWWWWWWWWWWWW\ncall PromoCode.CheckCode\nwait 1\n" +
            dump("promo-message") +
            "call SysNotification.DisableUI\nwait 1\ncall PromoCode.OnAnimationCode\nwait 1\n"
            "call PromoCode.OnAnimationDetails\nwait 1\n" +
            dump("details") +
            "call PromoCode.OnAnimationDetails\nwait 1\ncall PromoCode.BtnBuyGems\nwait 2\n" +
            dump("payout-message") +
            // The hint alone, once the message and the details it opened are closed.
            "call SysNotification.DisableUI\nwait 1\ncall PromoCode.OnAnimationDetails\nwait 1\n" +
            dump("withdrawal") + "call UIGem.Btn_OpenUIGem\nwait 2\ncall StatisticsView.Open\nwait 0.5\n" +
            dump("statistics");
        // This list must follow the dumps in the script: a dump missing from it is written but
        // never checked, and a name without a dump fails the run.
        CheckRun({"main", {}, main}, l, folder,
                 {"main-waiting-" + l, "main-ready-" + l, "main-loading-" + l, "advert-" + l, "boosts-" + l,
                  "notification-" + l, "christmas-" + l, "christmas-timer-" + l, "cashout-" + l, "promo-" + l,
                  "promo-message-" + l, "details-" + l, "payout-message-" + l, "withdrawal-" + l,
                  "statistics-" + l});

        // The first start's tour, on a profile of its own, each of its pointers.
        CheckRun({"tour",
                  {},
                  "wait 6\n" + dump("tour-1") + "call FirstRunHint.Btn_Next\nwait 0.5\n" + dump("tour-2") +
                      "call FirstRunHint.Btn_Next\nwait 0.5\n" + dump("tour-3") +
                      "call FirstRunHint.Btn_Next\nwait 0.5\n" + dump("tour-4")},
                 l, folder, {"tour-1-" + l, "tour-2-" + l, "tour-3-" + l, "tour-4-" + l});

        // The update popup over the game scene.
        folder.Write("config.json", R"({"game_version_Android": 2147483647})");
        // Uses the config file written just above, whose version number is the largest 32-bit
        // integer, to bring up the popup.
        CheckRun({"update",
                  {},
                  "services config " + (folder.Path() / "config.json").string() + "\nwait 7\n" + setLanguage +
                      dump("update")},
                 l, folder, {"update-" + l});

        // The operator's decoder with a decoded report.
        CheckRun({"decoder",
                  {"--decoder"},
                  "type PayEnter.EnterText \"" + DecoderReport() +
                      "\"\ncall PayEnter.Btn_Decrpt\nwait 0.5\n" + dump("decoder")},
                 l, folder, {"decoder-" + l});
    }
}

}  // namespace
}  // namespace gorlanth
