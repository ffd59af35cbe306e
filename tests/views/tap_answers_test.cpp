// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "ads/ADInitialize.h"
#include "cashout/PayoutRequest.h"
#include "cashout/UIGem.h"
#include "core/Buff.h"
#include "core/PrefKeys.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizationSystem.h"
#include "platform/ui/PointerInput.h"
#include "support/GameFixture.h"
#include "views/LanguageMarkView.h"
#include "views/StatisticsView.h"
#include "views/TapAnswersView.h"

namespace gorlanth {
namespace {

using testing::GameFixture;

/// The Main scene with its views on a simulated ad network, the tour already seen, and a pointer.
struct AnswerWorld : GameFixture {
    // Built only in Open, since it needs the started engine, and null until then. As a member of
    // the derived struct it is destroyed before the fixture's own members.
    std::unique_ptr<PointerInput> input;
    // The language, the ad settings and the first-run key are all written before Start, so the
    // engine comes up with them in place. Only then can the pointer be made. A test calls this
    // once, before Run or Tap.
    Engine& Open(const char* language = "English") {
        LocalizationManager::ResetForTests();
        systemLanguage = language;
        withAds = true;
        adSettings.fillRate = 1;
        Write(prefs, keys::FirstRunHint, 1);
        Engine& e = Start();
        input = std::make_unique<PointerInput>(e);
        return e;
    }
    // Press and release share one pointer id and one point, with no frame between them. Tests run
    // the engine for a moment afterwards before they read what the tap did.
    void Tap(Vec2 at) {
        input->PointerDown(1, at);
        input->PointerUp(1, at);
    }
    // Drops z and uses the world x and y directly as pointer coordinates.
    static Vec2 CentreOf(const GameObject& o) {
        const Vec3 p = o.WorldPosition();
        return {p.x, p.y};
    }
    /// The answers' line, when shown.
    std::string Line() {
        // A missing line and an inactive one both read as an empty string, so callers can compare
        // text without a null check. The Answers object itself must exist, as it is used
        // unchecked.
        GameObject* line = engine->FindObjectByName("Answers")->Find("Line");
        return line && line->ActiveSelf() ? line->Find("Text")->GetComponent<Label>()->text : "";
    }
};

TEST(TapAnswersTest, ARewardTapWithNoVideoAndAVideoClosedEarlyEachGetALineThatGoes) {
    struct Case {
        const char* language;
        const char* noVideo;
        const char* closed;
    };
    // Each language gets a fresh world, so neither the line nor the counters carry over from one
    // case to the next.
    for (const Case& c :
         {Case{"English", "No video available right now", "Video closed early: no reward given"},
          Case{"Russian", "Сейчас нет доступных видео", "Видео не досмотрено — награды нет"}}) {
        SCOPED_TRACE(c.language);
        AnswerWorld w;
        w.Open(c.language);
        w.Run(14);
        ADInitialize& ads = w.Get<ADInitialize>();
        ASSERT_TRUE(ads.CheckLoadAds) << "the buttons are enabled, as they stay until a reward";
        // Availability is withdrawn only after the buttons are enabled. The tap therefore reaches
        // a live button and finds no video behind it.
        w.ads->ForceAvailability(false);
        w.Tap(AnswerWorld::CentreOf(ads.Buff_x3->Object()));
        w.Run(0.1);
        EXPECT_EQ(w.Line(), c.noVideo);
        // The line has already been up for about 0.1 s, so this wait ends just past its full time.
        w.Run(TapAnswersView::kLineSeconds);
        EXPECT_EQ(w.Line(), "") << "the line goes by itself";

        w.ads->ForceAvailability(true);
        w.Run(1);
        w.Tap(AnswerWorld::CentreOf(ads.Buff_x3->Object()));
        w.Run(0.5);
        // The assertion proves that a video was really open half a second after the tap. Without
        // it, the closing line could not be told from some other answer.
        ASSERT_TRUE(w.ads->CloseVideo());
        w.Run(0.2);
        EXPECT_EQ(w.Line(), c.closed);
        // Closing early must not count as a watched reward, so the stored count stays at 0.
        EXPECT_EQ(Read(w.prefs, keys::DataUser_AdsWatched_Reward_Btn_0), 0);
    }
}

TEST(TapAnswersTest, AClosingCashOutPanelLetsTheNextTapThrough) {
    AnswerWorld w;
    w.Open();
    w.Run(3);
    UIGem& gem = w.Get<UIGem>();
    gem.Btn_OpenUIGem();
    // Long enough for the panel to finish sliding in, so that the first tap meets a fully open
    // panel.
    w.Run(1.1);
    const Vec2 monster{270, 480};
    w.Tap(monster);
    w.Run(0.1);
    // Kept as a baseline. The later check asks for exactly one more than this, so it judges the
    // second tap alone, whatever the first one did.
    const int blocked = Read(w.prefs, keys::DataUser_ClickedEnemy);
    // The same call that opened the panel now closes it.
    gem.Btn_OpenUIGem();
    w.Run(0.1);
    // Guards the point of the test: if the slide were already over, the next tap would get through
    // without showing anything about a closing panel.
    ASSERT_TRUE(gem.WaitOpenUI) << "the panel is still sliding away";
    w.Tap(monster);
    w.Run(0.1);
    EXPECT_EQ(Read(w.prefs, keys::DataUser_ClickedEnemy), blocked + 1);
    EXPECT_EQ(blocked, 0) << "while open, the panel took the tap";
}

TEST(TapAnswersTest, TheFreeStarsOfferCountsDownAndShowsOverAnOpenPanel) {
    AnswerWorld w;
    w.Open();
    // Past the reward buttons' wait, so the offer can be taken.
    w.Run(12);
    // Static, so it outlives any one world. It is set here so that the final check can only be met
    // by a name written during this test.
    ADInitialize::NameRewardAD = "";
    Buff& buff = w.Get<Buff>();
    // Putting the timer at 0 brings the offer up within the next second or so instead of after its
    // normal wait.
    buff.fBuff_FreeCoins = 0;
    // The extra 0.05 s keeps both readings, at 1.05 s and 2.05 s, clear of the moment when the
    // number changes.
    w.Run(1.05);
    ASSERT_TRUE(buff.Buff_FreeCoins->ActiveSelf());
    const Label* left = buff.Buff_FreeCoins->Find("Left")->GetComponent<Label>();
    // The gap is a no-break space, so an ordinary space in the text would fail the comparison.
    EXPECT_EQ(left->text, "4\u00A0s left");
    w.Run(1);
    EXPECT_EQ(left->text, "3\u00A0s left");
    GameObject* copy = w.engine->FindObjectByName("Answers")->Find("OfferCopy");
    EXPECT_FALSE(copy->ActiveSelf()) << "nothing covers the offer yet";
    w.Get<UIGem>().Btn_OpenUIGem();
    w.Run(0.1);
    ASSERT_TRUE(copy->ActiveSelf());
    EXPECT_EQ(copy->Find("Left")->GetComponent<Label>()->text, "3\u00A0s left");
    // The copy is in reach over the panel, and starts the offer's video.
    w.Run(1.1);
    // About 3.25 s have passed since the timer was zeroed. The count read 4 at 1.05 s and 3 at
    // 2.05 s, so the offer still has time left. Longer waits above could let it run out before
    // this tap.
    w.Tap(AnswerWorld::CentreOf(*copy));
    w.Run(0.1);
    EXPECT_EQ(ADInitialize::NameRewardAD, "FreeCoins");
}

TEST(TapAnswersTest, TheLanguageInUseIsMarkedOnItsButton) {
    AnswerWorld w;
    w.Open("Russian");
    w.Run(0.5);
    // Needs both signs, the colour and the active Current child. A button with just one of them
    // counts as unlit.
    auto lit = [&](const char* object) {
        GameObject* b = w.engine->FindObjectByName(object);
        return b->GetComponent<Image>()->color == LanguageMarkView::kCurrent &&
               b->Find("Current")->ActiveSelf();
    };
    EXPECT_TRUE(lit("LangRussian"));
    EXPECT_FALSE(lit("LangEnglish"));
    // Switches language in the running scene, so the mark has to move without a restart.
    w.Get<LocalizationSystem>().SetNewLang("English");
    w.Run(0.1);
    EXPECT_TRUE(lit("LangEnglish"));
    EXPECT_FALSE(lit("LangRussian"));
}

TEST(StatisticsViewTest, DurationsAndFiguresReadAsShown) {
    // Negative time reads as zero, and hours are not folded into days: 360000 / 3600 gives 100
    // hours.
    const std::pair<std::int64_t, const char*> durations[] = {{-5, "0:00:00"},   {0, "0:00:00"},
                                                              {59, "0:00:59"},   {61, "0:01:01"},
                                                              {3600, "1:00:00"}, {360000, "100:00:00"}};
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ(StatisticsView::Duration(seconds), text) << seconds;
    StatisticsView::Facts f;
    f.taps = 1234567;
    f.kills = 12;
    f.met = 3;
    f.roster = 8;
    // The largest 32-bit signed value, which checks grouping across three separators.
    f.stars = 2147483647;
    f.sessionSeconds = 75;
    // 3725 is 3600 + 2 * 60 + 5, hence 1:02:05 below.
    f.totalSeconds = 3725;
    f.videos = 0;
    f.payouts = 2;
    const auto values = StatisticsView::Values(f);
    EXPECT_EQ(values[0], "1.234.567");
    EXPECT_EQ(values[1], "12");
    EXPECT_EQ(values[3], "2.147.483.647");
    EXPECT_EQ(values[4], "0:01:15");
    EXPECT_EQ(values[5], "1:02:05");
    EXPECT_EQ(values[6], "0");
    EXPECT_EQ(values[7], "2");
}

TEST(StatisticsViewTest, TheScreenShowsTheAllTimeCountersAndAPayoutLeavesThemAsTheyWere) {
    AnswerWorld w;
    w.Open();
    w.Run(3);
    // Each tap gets its own 0.2 s of frames, so the six are handled one after another.
    for (int i = 0; i < 6; ++i) {
        w.Tap({270, 480});
        w.Run(0.2);
    }
    const int taps = Read(w.prefs, keys::DataUser_ClickedEnemy_Total);
    EXPECT_EQ(taps, Read(w.prefs, keys::DataUser_ClickedEnemy));
    EXPECT_EQ(taps, 6);
    // The low byte holds one bit per enemy id: id 2 alone would give 4. Equality means that only
    // the current enemy has been met, which the screen later shows as 1 of 8.
    EXPECT_EQ(Read(w.prefs, keys::DataUser_EnemyMet) & 0xFF, 1 << Read(w.prefs, keys::CurrentEnemyID));
    EXPECT_GT(Read(w.prefs, keys::DataUser_CurrencyStar_Total), 0);
    // What a payout clears starts again; the screen's counters do not.
    PayoutRequest(w.prefs).ClearCounters();
    // With this counter back at 0 and the total still 6, the first figure on the screen shows
    // which of the two it reads.
    EXPECT_EQ(Read(w.prefs, keys::DataUser_ClickedEnemy), 0);
    StatisticsView& view = w.Get<StatisticsView>();
    view.Open();
    w.Run(0.1);
    // Plain to_string matches the grouped figure only because 6 is below 1000 and takes no
    // separator.
    EXPECT_EQ(view.Figures[0]->text, std::to_string(taps));
    EXPECT_EQ(view.Figures[2]->text, "1 of 8");
    view.Close();
    w.Run(0.1);
    EXPECT_FALSE(view.Panel->ActiveSelf());
}

}  // namespace
}  // namespace gorlanth
