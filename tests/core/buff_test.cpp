// SPDX-License-Identifier: MIT
#include "core/Buff.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/EngineClicker.h"
#include "core/PrefKeys.h"
#include "platform/anim/Animation.h"
#include "platform/store/Preferences.h"
#include "platform/ui/Button.h"
#include "support/GameFixture.h"

namespace gorlanth {
namespace {

using testing::GameFixture;

/// The Main scene with the auto-clicker off, so the balance moves only by the boosts. `Begin` stops half
/// way between two ticks: each `Tick` then runs exactly one `TimeCalc`.
struct BuffWorld : GameFixture {
    // Null until `Begin`, which sets it anew each time. A pointer copied out before a restart has
    // to be fetched again afterwards.
    Buff* buff = nullptr;

    /// Starts (or restarts) the game and runs its first frame, which holds the first tick.
    void Begin() {
        Start();
        // Called before any frame runs, or the clicker's Stars would mix with those the boosts
        // pay. `Start` has to come first so that the component exists.
        Get<EngineClicker>().ActiveClicker();
        // Ticks fall on the first frame and then a second apart. Half a second leaves the same
        // margin on both sides, so rounding in the summed frame times cannot add or drop a tick
        // later.
        Run(0.5);
        buff = &Get<Buff>();
    }
    // One second per tick, which is exact only from the half-second offset that `Begin` leaves.
    void Tick(int n = 1) { Run(static_cast<double>(n)); }
    int Stars() const { return Read(prefs, keys::DataUser_CurrencyStar); }
    /// A profile that has seen its first start, so the boost keys the test stores are kept.
    void SeedProfile(int x3, int moreClick, int level) {
        Write(prefs, keys::FirstStart, 1);
        Write(prefs, keys::Buff_x3, x3);
        Write(prefs, keys::Buff_MoreClick, moreClick);
        Write(prefs, keys::Buff_Point, level);
    }
};

/// One of the two timed boosts, as its reward, label, sign and key reach it.
struct TimedBoost {
    const char* key;
    // Pointers to members name a field or method of `Buff` without an object; `buff.*b.timer`
    // applies one to the running component. One test body can thus hold both boosts to the same
    // rules.
    float Buff::*timer;
    Ref<Label> Buff::*label;
    Ref<GameObject> Buff::*sign;
    void (Buff::*reward)();
};

const TimedBoost kBoosts[] = {
    {"Buff_x3", &Buff::fBuff_x3, &Buff::tBuff_x3, &Buff::Buff_x3, &Buff::Btn_Click_x3},
    {"Buff_MoreClick", &Buff::fBuff_MoreClick, &Buff::tBuff_MoreClick, &Buff::Buff_MoreClick,
     &Buff::Btn_Click_MoreClick},
};

// The value before the tick picks the pattern, the value after it is shown. 3601 is over an hour,
// so the resulting 3600 is written long; the next tick starts from exactly 3600 and uses the short
// form, 59:59. 90001 becomes 90000, or 25 hours, and reads 01:00:00; the next tick is still long,
// so 89999 reads 00:59:59 with its hours.
TEST(BuffTest, CountdownPicksThePatternByTheValueBeforeTheTick) {
    struct Case {
        float left;
        const char* first;
        int storedFirst;
        const char* second;
    };
    const Case cases[] = {
        {3601, "01:00:00", 3600, "59:59"},
        {3600, "59:59", 3599, "59:58"},
        // 25 hours: the whole day is not shown.
        {90001, "01:00:00", 90000, "00:59:59"},
        {61, "01:00", 60, "00:59"},
        {2, "00:01", 1, "00:00"},
    };
    for (const TimedBoost& b : kBoosts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(b.key) + " " + std::to_string(c.left));
            BuffWorld w;
            w.Begin();
            Buff& buff = *w.buff;
            buff.*b.timer = c.left;
            (buff.*b.sign)->SetActive(true);
            w.Tick();
            EXPECT_EQ((buff.*b.label)->Text(), c.first);
            EXPECT_EQ(w.prefs.GetInt(b.key), c.storedFirst);
            w.Tick();
            EXPECT_EQ((buff.*b.label)->Text(), c.second);
            // Each tick stores the value it shows. In the last case that is 0, and the sign is
            // still up at that point.
            EXPECT_EQ(w.prefs.GetInt(b.key), c.storedFirst - 1);
            EXPECT_TRUE((buff.*b.sign)->ActiveSelf());
        }
    }
}

// Reaching zero and hiding the sign take two ticks. The step from 1 to 0 shows 00:00 and stores 0;
// only the next tick, which finds the timer already at 0, hides the sign.
TEST(BuffTest, OneSecondLeftShowsZeroThenHidesTheSignAndStoresNothingMore) {
    for (const TimedBoost& b : kBoosts) {
        SCOPED_TRACE(b.key);
        BuffWorld w;
        w.SeedProfile(0, 0, 0);
        // Replaces the value of the boost under test only; the other keeps the 0 from
        // `SeedProfile`.
        w.prefs.SetInt(b.key, 2);
        w.Begin();  // the first tick takes 2 down to 1
        Buff& buff = *w.buff;
        EXPECT_EQ(w.prefs.GetInt(b.key), 1);
        w.Tick();
        EXPECT_EQ(buff.*b.timer, 0);
        EXPECT_EQ((buff.*b.label)->Text(), "00:00");
        EXPECT_EQ(w.prefs.GetInt(b.key), 0);
        EXPECT_TRUE((buff.*b.sign)->ActiveSelf());
        w.Tick();
        EXPECT_FALSE((buff.*b.sign)->ActiveSelf());
        EXPECT_EQ(buff.*b.timer, 0);
        // A run-out timer leaves the key alone: nothing a test writes there is overwritten.
        w.prefs.SetInt(b.key, 99);
        w.Tick(3);
        EXPECT_EQ(w.prefs.GetInt(b.key), 99);
    }
}

// Thirty is added to what is left, not put in its place. The label is formatted from the new sum:
// 3571 becomes 3601 and goes long, and 89970 becomes 90000, 25 hours, which reads 01:00:00 without
// its day.
TEST(BuffTest, RewardAddsThirtySecondsAndShowsTheSignBeforeTheNextTickStoresIt) {
    struct Case {
        float before;
        const char* shown;
    };
    const Case cases[] = {
        {0, "00:30"},
        // Exactly an hour is still the short pattern: a full hour reads as no minutes.
        {3570, "00:00"},
        {3571, "01:00:01"},
        {89970, "01:00:00"},
    };
    for (const TimedBoost& b : kBoosts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(b.key) + " " + std::to_string(c.before));
            BuffWorld w;
            w.Begin();
            Buff& buff = *w.buff;
            ASSERT_FALSE((buff.*b.sign)->ActiveSelf());
            buff.*b.timer = c.before;
            (buff.*b.reward)();
            EXPECT_EQ(buff.*b.timer, c.before + 30);
            EXPECT_EQ((buff.*b.label)->Text(), c.shown);
            EXPECT_TRUE((buff.*b.sign)->ActiveSelf());
            // The reward changes timer, label and sign but not the profile. The key keeps its 0
            // until the tick stores the sum less one second, which is 29 for a timer that stood at
            // 0.
            EXPECT_EQ(w.prefs.GetInt(b.key), 0);
            w.Tick();
            EXPECT_EQ(w.prefs.GetInt(b.key), static_cast<int>(c.before) + 29);
        }
    }
}

// Rewards add up: two for the more-click boost make 60 seconds, and five ticks leave 25 and 55 in
// the profile. The level counts rewards and does not run down, so it stays at 7.
TEST(BuffTest, TimersAndLevelComeBackFromTheProfileOnARestart) {
    BuffWorld w;
    w.SeedProfile(0, 0, 0);
    w.Begin();
    Buff* buff = w.buff;
    EXPECT_FALSE(buff->Buff_x3->ActiveSelf());
    EXPECT_FALSE(buff->Buff_MoreClick->ActiveSelf());
    EXPECT_FALSE(buff->Buff_Point->ActiveSelf());

    buff->Btn_Click_x3();
    buff->Btn_Click_MoreClick();
    buff->Btn_Click_MoreClick();
    for (int i = 0; i < 7; ++i) buff->Btn_Click_Point();
    w.Tick(5);
    EXPECT_EQ(Read(w.prefs, keys::Buff_x3), 25);
    EXPECT_EQ(Read(w.prefs, keys::Buff_MoreClick), 55);
    EXPECT_EQ(Read(w.prefs, keys::Buff_Point), 7);

    // The restart's first frame holds a tick of its own.
    w.Begin();
    buff = w.buff;
    // The stored 25 has already lost a second here, as has the 55 below.
    EXPECT_EQ(buff->fBuff_x3, 24);
    EXPECT_EQ(buff->tBuff_x3->Text(), "00:24");
    EXPECT_TRUE(buff->Buff_x3->ActiveSelf());
    EXPECT_EQ(buff->fBuff_MoreClick, 54);
    EXPECT_EQ(buff->tBuff_MoreClick->Text(), "00:54");
    EXPECT_TRUE(buff->Buff_MoreClick->ActiveSelf());
    EXPECT_EQ(buff->fBuff_Point, 7);
    EXPECT_EQ(buff->tBuff_Point->Text(), "lvl - 7");
    EXPECT_TRUE(buff->Buff_Point->ActiveSelf());
    // Still offered, because 7 is below the limit of 100.
    EXPECT_TRUE(buff->BtnBuff_Point->ActiveSelf());
}

// The pattern rule has to hold for loaded timers too. The first tick takes 3601 to 3600 and shows
// it long; the second starts at 3600 and shows 59:59, while the longer timer keeps its hours.
TEST(BuffTest, ATimerOfAnHourAndMoreIsShownLongFromTheFirstTickAfterLoading) {
    BuffWorld w;
    w.SeedProfile(3601, 90001, 0);
    w.Begin();
    EXPECT_EQ(w.buff->tBuff_x3->Text(), "01:00:00");
    EXPECT_EQ(w.buff->tBuff_MoreClick->Text(), "01:00:00");
    w.Tick();
    EXPECT_EQ(w.buff->tBuff_x3->Text(), "59:59");
    EXPECT_EQ(w.buff->tBuff_MoreClick->Text(), "00:59:59");
}

// Each tick pays the level in Stars, or three times the level under the triple boost: 7 at first,
// then 21 on each of three ticks, 63 in all, and 7 again once the timer is cleared.
TEST(BuffTest, PointIncomePaysTheLevelTripledWhileTheTripleBoostRuns) {
    BuffWorld w;
    w.Begin();
    Buff& buff = *w.buff;
    for (int i = 0; i < 7; ++i) buff.Btn_Click_Point();
    EXPECT_EQ(buff.tBuff_Point->Text(), "lvl - 7");
    EXPECT_TRUE(buff.Buff_Point->ActiveSelf());
    // The animation is found by position, on the third child of the level sign, so reordering the
    // sign's children breaks this test.
    Animation* income = buff.Buff_Point->Child(2).GetComponent<Animation>();
    ASSERT_NE(income, nullptr);

    int stars = w.Stars();
    w.Tick();
    EXPECT_EQ(w.Stars(), stars + 7);
    EXPECT_EQ(buff.tBuff_PointCoinFly->Text(), "+7");
    EXPECT_EQ(income->plays, 1);
    EXPECT_TRUE(income->IsPlaying());

    buff.Btn_Click_x3();
    stars = w.Stars();
    w.Tick(3);
    EXPECT_EQ(w.Stars(), stars + 3 * 21);
    EXPECT_EQ(buff.tBuff_PointCoinFly->Text(), "+21");
    // One play for the plain payment and three for the tripled ones.
    EXPECT_EQ(income->plays, 4);

    // The more-click boost does not touch the point income.
    buff.fBuff_x3 = 0;
    buff.Btn_Click_MoreClick();
    stars = w.Stars();
    w.Tick();
    EXPECT_EQ(w.Stars(), stars + 7);
}

// Within a tick the countdown runs before the payment: going from 2 to 1 still pays 21, going from
// 1 to 0 pays 7. A fresh 30-second reward therefore triples 29 payments. Swapping the two steps
// would give the player one more.
TEST(BuffTest, TheTickThatEndsTheTripleBoostNoLongerTriplesItsIncome) {
    BuffWorld w;
    w.SeedProfile(2, 0, 7);
    w.Begin();  // 2 -> 1: the first tick is still tripled
    EXPECT_EQ(w.buff->tBuff_PointCoinFly->Text(), "+21");
    int stars = w.Stars();
    w.Tick();
    EXPECT_EQ(w.buff->tBuff_x3->Text(), "00:00");
    EXPECT_EQ(Read(w.prefs, keys::Buff_x3), 0);
    EXPECT_EQ(w.Stars(), stars + 7);
    EXPECT_EQ(w.buff->tBuff_PointCoinFly->Text(), "+7");
    // The sign outlasts the effect by one tick: income is back to normal while 00:00 is still on
    // show.
    EXPECT_TRUE(w.buff->Buff_x3->ActiveSelf());
    w.Tick();
    EXPECT_FALSE(w.buff->Buff_x3->ActiveSelf());
}

// The limit stops growth but does not pull a stored level down. 99 goes to 100 and loses its
// button, while 130 stays 130 and has no button from the start.
TEST(BuffTest, LevelStopsAtAHundredAndHidesThePointButton) {
    struct Case {
        int saved;
        bool buttonAfterLoad;
    };
    for (const Case& c : {Case{99, true}, Case{100, false}, Case{130, false}}) {
        SCOPED_TRACE(c.saved);
        BuffWorld w;
        w.SeedProfile(0, 0, c.saved);
        w.Begin();
        Buff& buff = *w.buff;
        EXPECT_EQ(buff.BtnBuff_Point->ActiveSelf(), c.buttonAfterLoad);
        EXPECT_EQ(buff.tBuff_Point->Text(), "lvl - " + std::to_string(c.saved));

        buff.Btn_Click_Point();
        // Gives 100 for the saved 99 and 100, and the saved value itself for 130.
        const int level = std::max(c.saved, 100);
        EXPECT_EQ(buff.fBuff_Point, level);
        // Unlike the timers, the level is stored by the reward itself, with no tick in between.
        EXPECT_EQ(Read(w.prefs, keys::Buff_Point), level);
        EXPECT_EQ(buff.tBuff_Point->Text(), "lvl - " + std::to_string(level));
        EXPECT_FALSE(buff.BtnBuff_Point->ActiveSelf());

        // A further reward changes nothing.
        buff.Btn_Click_Point();
        EXPECT_EQ(buff.fBuff_Point, level);
        EXPECT_EQ(Read(w.prefs, keys::Buff_Point), level);
        EXPECT_FALSE(buff.BtnBuff_Point->ActiveSelf());
    }
}

// Starting from 100 means the button is already hidden, and the reset has to leave it that way.
// Level, key and sign all change in the call itself, before any tick.
TEST(BuffTest, UpdatePointDropsTheLevelAndItsIncome) {
    BuffWorld w;
    w.SeedProfile(0, 0, 100);
    w.Begin();
    Buff& buff = *w.buff;
    buff.Update_Point();
    EXPECT_EQ(buff.fBuff_Point, 0);
    EXPECT_EQ(Read(w.prefs, keys::Buff_Point), 0);
    EXPECT_FALSE(buff.Buff_Point->ActiveSelf());
    // The payout shows the button again on its own.
    EXPECT_FALSE(buff.BtnBuff_Point->ActiveSelf());
    int stars = w.Stars();
    w.Tick(3);
    EXPECT_EQ(w.Stars(), stars);

    // Started again without seeding, so the zero level has to come from the profile.
    w.Begin();
    EXPECT_EQ(w.buff->fBuff_Point, 0);
    EXPECT_FALSE(w.buff->Buff_Point->ActiveSelf());
}

// Pausing stops the payment and nothing else: over three ticks the Stars stand still while both
// timers fall from 30 to 27 and the free-coins wait loses the same 3.
TEST(BuffTest, PausedIncomeLeavesTheTimersAndTheFreeCoinsCycleRunning) {
    BuffWorld w;
    w.Begin();
    Buff& buff = *w.buff;
    for (int i = 0; i < 5; ++i) buff.Btn_Click_Point();
    buff.Btn_Click_x3();
    buff.Btn_Click_MoreClick();
    // The level sign is the control that pauses the income.
    ASSERT_TRUE(buff.Buff_Point->GetComponent<Button>()->Press());

    const int stars = w.Stars();
    const float wait = buff.fBuff_FreeCoins;
    w.Tick(3);
    EXPECT_EQ(w.Stars(), stars);
    EXPECT_EQ(buff.fBuff_x3, 27);
    EXPECT_EQ(buff.fBuff_MoreClick, 27);
    EXPECT_EQ(Read(w.prefs, keys::Buff_x3), 27);
    EXPECT_EQ(buff.fBuff_FreeCoins, wait - 3);

    // A wait already at 0 brings up the offer on the next tick. Showing it pays nothing; the Stars
    // come with the claim.
    buff.fBuff_FreeCoins = 0;
    w.Tick();
    EXPECT_TRUE(buff.Buff_FreeCoins->ActiveSelf());
    EXPECT_EQ(w.Stars(), stars);

    // The call resumes the income. Level 5 pays 15 because the triple boost is still running, with
    // 25 seconds left after this tick.
    buff.ActiveBuff_x3();
    w.Tick();
    EXPECT_EQ(w.Stars(), stars + 15);
}

TEST(BuffTest, NothingCountsWhileTheAppIsPausedAndTimeAwayIsNotMadeUp) {
    BuffWorld w;
    w.Begin();
    Buff& buff = *w.buff;
    buff.Btn_Click_x3();
    buff.Btn_Click_Point();
    const float wait = buff.fBuff_FreeCoins;
    const int stars = w.Stars();
    w.engine->SetPaused(true);
    // 6000 frames of a sixtieth make 100 seconds, more than the boost's 30. If paused time
    // counted, or were made up on return, the timer would have run out.
    for (int i = 0; i < 60 * 100; ++i) w.engine->Frame(1.0 / 60.0);
    w.engine->SetPaused(false);
    EXPECT_EQ(buff.fBuff_x3, 30);
    EXPECT_EQ(buff.fBuff_FreeCoins, wait);
    EXPECT_EQ(w.Stars(), stars);
    w.Tick();
    EXPECT_EQ(buff.fBuff_x3, 29);
    EXPECT_EQ(buff.fBuff_FreeCoins, wait - 1);
    // The first tick after the pause pays level 1 tripled.
    EXPECT_EQ(w.Stars(), stars + 3);
}

// The wait and the amount are drawn at random, hence twenty seeds. The accepted range includes
// both ends: 150 to 299 seconds and 1500 to 4999 Stars.
TEST(BuffTest, FirstFreeCoinsOfferWaitsAtLeastTwoAndAHalfMinutes) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        BuffWorld w;
        // Set before `Begin`, because the first wait and amount are drawn while the game starts.
        w.seed = seed;
        w.Begin();
        // The first tick has already taken one second off.
        EXPECT_GE(w.buff->fBuff_FreeCoins + 1, 150) << seed;
        EXPECT_LE(w.buff->fBuff_FreeCoins + 1, 299) << seed;
        EXPECT_GE(w.buff->iBuff_FreeCoins, 1500) << seed;
        EXPECT_LE(w.buff->iBuff_FreeCoins, 4999) << seed;
        EXPECT_FALSE(w.buff->Buff_FreeCoins->ActiveSelf());
    }
}

// A wait of 2 reaches 0 after two ticks with nothing shown. The third tick brings the offer, three
// more leave it up, and the one after those hides it and draws a new amount and a new wait, now
// from 180 to 399 seconds.
TEST(BuffTest, FreeCoinsOfferShowsForFourTicksThenWaitsAgainWithANewAmount) {
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(seed);
        BuffWorld w;
        w.seed = seed;
        w.Begin();
        Buff& buff = *w.buff;
        Animation* pop = buff.Buff_FreeCoins->GetComponent<Animation>();
        ASSERT_NE(pop, nullptr);
        const char* event = "DataUser_AdsShow_FreeCoin";

        // Two rounds show that the cycle repeats. The animation and the event each count once per
        // showing, so both totals equal `showing` and must not grow on the ticks in between.
        for (int showing = 1; showing <= 2; ++showing) {
            buff.fBuff_FreeCoins = 2;
            w.Tick(2);
            EXPECT_EQ(buff.fBuff_FreeCoins, 0);
            EXPECT_FALSE(buff.Buff_FreeCoins->ActiveSelf());
            // Read before the offer comes up, to prove that the label shows the amount drawn
            // earlier and not one drawn on showing.
            const int amount = buff.iBuff_FreeCoins;

            w.Tick();  // the wait has run out
            EXPECT_TRUE(buff.Buff_FreeCoins->ActiveSelf());
            EXPECT_EQ(buff.tBuff_FreeCoins->Text(), "+" + std::to_string(amount));
            EXPECT_EQ(pop->plays, showing);
            EXPECT_EQ(w.CountEvents(event), showing);
            w.Tick(3);
            EXPECT_TRUE(buff.Buff_FreeCoins->ActiveSelf());
            EXPECT_EQ(w.CountEvents(event), showing);
            EXPECT_EQ(pop->plays, showing);

            w.Tick();  // four ticks after it came
            EXPECT_FALSE(buff.Buff_FreeCoins->ActiveSelf());
            EXPECT_GE(buff.fBuff_FreeCoins, 180);
            EXPECT_LE(buff.fBuff_FreeCoins, 399);
            EXPECT_GE(buff.iBuff_FreeCoins, 1500);
            EXPECT_LE(buff.iBuff_FreeCoins, 4999);
            EXPECT_EQ(w.CountEvents(event), showing);
        }
        const AnalyticsEvent* last = nullptr;
        // Ends on the last matching event in the list, after two showings have been logged.
        for (const auto& e : w.analytics.Events())
            if (e.name == event) last = &e;
        ASSERT_NE(last, nullptr);
        ASSERT_EQ(last->params.size(), 1u);
        EXPECT_EQ(last->params[0].name, "Value");
        // Still 1 after two showings, so the parameter is not a running count. Reading it as a
        // 64-bit integer also fails the test if it was logged as another type.
        EXPECT_EQ(std::get<std::int64_t>(last->params[0].value), 1);
    }
}

// A claim ends the offer early: it pays the amount, hides the offer and draws a new wait and
// amount, all in one call without waiting for the fourth tick.
TEST(BuffTest, ClaimingTheFreeCoinsPaysAndStartsAFreshCycle) {
    BuffWorld w;
    w.Begin();
    Buff& buff = *w.buff;
    buff.fBuff_FreeCoins = 0;
    w.Tick(3);  // shown for three ticks of its four
    ASSERT_TRUE(buff.Buff_FreeCoins->ActiveSelf());
    // Kept before the claim, which replaces it with the next draw.
    const int amount = buff.iBuff_FreeCoins;
    const int stars = w.Stars();

    buff.Btn_FreeCoins();
    EXPECT_FALSE(buff.Buff_FreeCoins->ActiveSelf());
    EXPECT_EQ(w.Stars(), stars + amount);
    EXPECT_GE(buff.fBuff_FreeCoins, 180);
    EXPECT_LE(buff.fBuff_FreeCoins, 399);
    EXPECT_GE(buff.iBuff_FreeCoins, 1500);
    EXPECT_LE(buff.iBuff_FreeCoins, 4999);

    // The next showing gets its full four ticks again.
    buff.fBuff_FreeCoins = 0;
    // The claimed offer had used three of its four ticks. If that count carried over, this one
    // would be gone long before the fourth tick.
    w.Tick(4);
    EXPECT_TRUE(buff.Buff_FreeCoins->ActiveSelf());
    w.Tick();
    EXPECT_FALSE(buff.Buff_FreeCoins->ActiveSelf());
    EXPECT_EQ(w.CountEvents("DataUser_AdsShow_FreeCoin"), 2);
}

}  // namespace
}  // namespace gorlanth
