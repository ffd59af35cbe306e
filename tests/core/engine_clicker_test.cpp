// SPDX-License-Identifier: MIT
#include "core/EngineClicker.h"

#include <gtest/gtest.h>

#include <ostream>

#include "core/Buff.h"
#include "core/Enemy.h"
#include "core/PrefKeys.h"
#include "platform/ui/Button.h"
#include "support/GameFixture.h"

namespace gorlanth {
namespace {

using testing::GameFixture;

/// The Main scene with a monster too strong to die during a test, the auto-clicker switched off unless
/// asked for, and the first frame run.
struct ClickerWorld : GameFixture {
    // Checks what a tap and an auto-click do to the Star balance, the monster's health, the
    // sounds, the coins and the logged events. ClickerWorld starts the scene, swaps in one very
    // strong monster and clears the balance, so later changes come from the test's own hits. Taps
    // go through AttackEnemy and auto-clicks through AttackEnemyClicker or simply through time
    // passed with Run. Cooldowns, boosts and saves depend on that simulated time, so the order of
    // Run calls and resets matters.
    EngineClicker* clicker = nullptr;
    Enemy* enemy = nullptr;
    void StartClicker(bool autoClicker) {
        Start();
        clicker = &Get<EngineClicker>();
        enemy = &Get<Enemy>();
        EnemyData tough;
        // A float holds whole numbers of this size exactly, so health can be compared with 1e6 - 1
        // or 1e6 - 103 without a tolerance.
        tough.HealthMax = tough.Health = 1e6f;
        enemy->EnemyAI->Enemy = {tough};
        Write(prefs, keys::CurrentEnemyID, 0);
        // Points EnemyData at the new roster's only entry; the id written above has to be 0, since
        // one entry leaves no other valid id.
        enemy->InitializationMeAfterDead();
        // The flag is static and creation sets it to true, so clearing it before Start would have
        // no effect.
        if (!autoClicker) EngineClicker::AutoClicker = false;
        Run(0.5);
        Write(prefs, keys::DataUser_CurrencyStar, 0);
    }
    int Balance() const { return Read(prefs, keys::DataUser_CurrencyStar); }
    float Health() const { return enemy->EnemyData->Health; }
};

TEST(EngineClickerTest, CreationSwitchesTheAutoClickerOnAtThirtyPoints) {
    GameFixture w;
    w.Start();
    EngineClicker& c = w.Get<EngineClicker>();
    EXPECT_TRUE(EngineClicker::AutoClicker);
    EXPECT_EQ(c.Clicker + c.ClickerUp, 30);
    EXPECT_TRUE(c.Obj_Clicker->ActiveSelf());
    EXPECT_EQ(c.Obj_Clicker->Child(2).GetComponent<Label>()->Text(), "30/s");
    EXPECT_EQ(c.ClickID, 7);
}

TEST(EngineClickerTest, TapsWithinTheCooldownAreDropped) {
    struct Case {
        double gap;
        bool secondAccepted;
    };
    // The cooldown counts whole 0.02 s steps, so it ends at the first step at or past 0.095 s: 0.1 s.
    for (const auto& c : {Case{0.05, false}, Case{0.08, false}, Case{0.1, true}, Case{0.5, true}}) {
        ClickerWorld w;
        w.StartClicker(false);
        w.clicker->AttackEnemy();
        w.Run(c.gap);
        std::size_t sounds = w.audio.Sounds().size();
        w.clicker->AttackEnemy();
        EXPECT_EQ(w.Balance(), c.secondAccepted ? 2 : 1) << c.gap;
        EXPECT_EQ(w.Health(), 1e6f - (c.secondAccepted ? 2 : 1)) << c.gap;
        EXPECT_EQ(w.audio.Sounds().size(), sounds + (c.secondAccepted ? 1 : 0)) << c.gap;
    }
}

// The expected pay is the base, plus 4 with more clicks, times 3 when triple. The base is 1 for a
// tap and 30 for an auto-click, so both boosts give (1 + 4) x 3 = 15 and (30 + 4) x 3 = 102. The 4
// is added once per auto-click, not once for each of its 30 points.
struct BoostCase {
    bool moreClick;
    bool triple;
    int tapStars;
    int autoStars;
};
/// A case prints as its name in test listings, not as its bytes.
void PrintTo(const BoostCase& c, std::ostream* os) {
    *os << (c.moreClick ? "more clicks" : "no more clicks") << (c.triple ? ", triple" : ", not triple");
}

class EngineClickerBoostTest : public ::testing::TestWithParam<BoostCase> {};

TEST_P(EngineClickerBoostTest, BoostsSetWhatATapAndAnAutoClickPay) {
    const BoostCase& c = GetParam();
    ClickerWorld w;
    w.StartClicker(false);
    Buff& buff = w.Get<Buff>();
    // A timer of 30 counts as running and 0 as stopped; no frame runs before the hits, so neither
    // can run down in between.
    buff.fBuff_MoreClick = c.moreClick ? 30.f : 0.f;
    buff.fBuff_x3 = c.triple ? 30.f : 0.f;

    w.clicker->AttackEnemy();
    EXPECT_EQ(w.Balance(), c.tapStars);
    // A tap hits once whatever it pays.
    EXPECT_EQ(w.Health(), 1e6f - 1);

    Write(w.prefs, keys::DataUser_CurrencyStar, 0);
    // Comes straight after the tap with no time run, so the tap cooldown does not hold an
    // auto-click back.
    w.clicker->AttackEnemyClicker(30);
    EXPECT_EQ(w.Balance(), c.autoStars);
    // An auto-click hits as often as the Stars it pays.
    EXPECT_EQ(w.Health(), 1e6f - 1 - static_cast<float>(c.autoStars));
}

INSTANTIATE_TEST_SUITE_P(Table, EngineClickerBoostTest,
                         ::testing::Values(BoostCase{false, false, 1, 30}, BoostCase{true, false, 5, 34},
                                           BoostCase{false, true, 3, 90}, BoostCase{true, true, 15, 102}));

TEST(EngineClickerTest, BoostRunsOnlyWhileItsTimerIsAtLeastOne) {
    ClickerWorld w;
    w.StartClicker(false);
    w.Get<Buff>().fBuff_x3 = 0.5f;
    w.clicker->AttackEnemy();
    EXPECT_EQ(w.Balance(), 1);
}

TEST(EngineClickerTest, AutoClickerStrikesOnceASecondAndCallsTheFirstOfferAtTwoHundredPoints) {
    ClickerWorld w;
    w.StartClicker(true);
    int offers = w.CountEvents("DataUser_AdsNotShow_Inter");
    // Starts the wait for the next auto-click afresh, so 6.0 s holds exactly six of them whatever
    // the half second in StartClicker left over.
    w.clicker->TimeToClick = 0;
    w.clicker->ClickCount = 0;
    // Six auto-clicks make 180 points: no offer yet.
    w.Run(6.0);
    EXPECT_EQ(w.clicker->ClickCount, 180);
    EXPECT_EQ(w.CountEvents("DataUser_AdsNotShow_Inter"), offers);
    // The seventh brings 210 >= 200: the offer, and the count starts again towards a new threshold.
    w.Run(1.0);
    EXPECT_EQ(w.CountEvents("DataUser_AdsNotShow_Inter"), offers + 1);
    EXPECT_EQ(w.clicker->ClickCount, 0);
    EXPECT_GE(w.clicker->ClickCountEnd, 300);
    EXPECT_LE(w.clicker->ClickCountEnd, 599);
    EXPECT_EQ(w.Balance(), 7 * 30);
    // The offer clears ClickCount but not this tally, which still holds all seven auto-clicks.
    EXPECT_EQ(w.clicker->CountClicked, 7 * 30);
}

TEST(EngineClickerTest, ArmouredMonstersAreHitButTheirTapsAreNotCounted) {
    for (bool armor : {false, true}) {
        ClickerWorld w;
        w.StartClicker(false);
        w.enemy->EnemyData->Armor = armor;
        w.clicker->AttackEnemy();
        // Stores and logs the gathered taps at once; with none gathered, as for the armoured
        // monster, it logs nothing.
        w.clicker->SaveClick();
        EXPECT_EQ(w.Balance(), 1);
        EXPECT_EQ(Read(w.prefs, keys::DataUser_ClickedEnemy), armor ? 0 : 1);
        EXPECT_EQ(w.CountEvents("DataUser_ClickedEnemy"), armor ? 0 : 1);
    }
}

TEST(EngineClickerTest, TheArmourOfTheTappedMonsterDecidesWhetherAKillingTapCounts) {
    struct Case {
        bool tappedArmoured;
        bool nextArmoured;
    };
    for (const auto& c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.tappedArmoured ? "armoured" : "plain") + " monster killed, " +
                     (c.nextArmoured ? "armoured" : "plain") + " one next");
        ClickerWorld w;
        w.StartClicker(false);
        // The monster on screen has one hit left; the only monster that can come next is of the kind asked.
        EnemyData next;
        next.HealthMax = next.Health = 1e6f;
        next.Armor = c.nextArmoured;
        w.enemy->EnemyAI->Enemy = {next};
        EnemyData tapped;
        tapped.HealthMax = 150;
        tapped.Health = 1;
        tapped.Armor = c.tappedArmoured;
        // The local monster lives outside the roster and only for this pass of the loop; the kill
        // moves EnemyData on to the roster's entry before the pass ends.
        w.enemy->EnemyData = &tapped;
        const int kills = w.CountEvents("DataUser_EnemyKill");

        // The tap as the player makes it: through the tap control and everything bound to it.
        Button* tapArea = w.clicker->AEnemy->Object().GetComponent<Button>();
        ASSERT_NE(tapArea, nullptr);
        ASSERT_TRUE(tapArea->Press());

        EXPECT_EQ(w.CountEvents("DataUser_EnemyKill"), kills + 1) << "the tap killed the monster";
        EXPECT_EQ(w.enemy->EnemyData->Armor, c.nextArmoured);
        // By now EnemyData is the next monster, so the count has to rest on the armour of the one
        // that was tapped. The test itself calls no SaveClick; the press alone must get the value
        // stored.
        EXPECT_EQ(Read(w.prefs, keys::DataUser_ClickedEnemy), c.tappedArmoured ? 0 : 1);
        EXPECT_EQ(w.CountEvents("DataUser_ClickedEnemy"), c.tappedArmoured ? 0 : 1);
    }
}

TEST(EngineClickerTest, SwitchingTheAutoClickerOffAndOnSavesItsPointsEveryTenSeconds) {
    ClickerWorld w;
    w.StartClicker(true);
    w.clicker->ActiveClicker();
    EXPECT_FALSE(EngineClicker::AutoClicker);
    w.Run(3.0);
    // Points gathered before the switch would make the first save larger than the 120 to 150
    // expected.
    w.clicker->CountClicked = 0;
    w.clicker->TimeToClick = 0;
    w.clicker->ActiveClicker();
    EXPECT_TRUE(EngineClicker::AutoClicker);
    w.Run(4.9);
    EXPECT_FALSE(Has(w.prefs, keys::DataUser_ClickedEnemy_Auto));
    w.Run(0.2);
    // Five seconds after switching on: four auto-clicks (the fifth lands on the same moment or just after).
    int first = Read(w.prefs, keys::DataUser_ClickedEnemy_Auto);
    EXPECT_GE(first, 4 * 30);
    EXPECT_LE(first, 5 * 30);
    w.Run(10.0);
    // Ten seconds bring ten more auto-clicks, and their 300 points are added to the stored value:
    // a save adds and does not replace.
    EXPECT_EQ(Read(w.prefs, keys::DataUser_ClickedEnemy_Auto), first + 10 * 30);
    // Switching off stops the saves; what is gathered stays unsaved.
    w.clicker->ActiveClicker();
    int saved = Read(w.prefs, keys::DataUser_ClickedEnemy_Auto);
    w.Run(30.0);
    EXPECT_EQ(Read(w.prefs, keys::DataUser_ClickedEnemy_Auto), saved);
}

TEST(EngineClickerTest, EveryTapThrowsACoinThatShowsThePayAndGoesAfterOnePointOneSeconds) {
    ClickerWorld w;
    w.StartClicker(false);
    Buff& buff = w.Get<Buff>();
    buff.fBuff_MoreClick = buff.fBuff_x3 = 30;
    std::size_t before = w.clicker->SpawnCoin->ChildCount();
    w.clicker->AttackEnemy();
    ASSERT_EQ(w.clicker->SpawnCoin->ChildCount(), before + 1);
    // The new coin is the last child, so its index is the old count.
    GameObject& coin = w.clicker->SpawnCoin->Child(before);
    EXPECT_TRUE(coin.ActiveInHierarchy());
    EXPECT_EQ(coin.Child(0).Child(1).GetComponent<Label>()->Text(), "+15");
    EXPECT_EQ(coin.Child(0).GetComponent<Animation>()->plays, 1);
    EXPECT_GE(coin.Transform().localPosition.x, 1 - 30);
    EXPECT_LE(coin.Transform().localPosition.x, 1 + 59);
    EXPECT_EQ(coin.Transform().localScale.z, 0);
    // The id is kept because the coin reference can no longer be used once the coin is removed.
    std::uint64_t id = coin.Id();
    w.Run(1.05);
    EXPECT_TRUE(w.engine->IsAlive(id));
    w.Run(0.1);
    EXPECT_FALSE(w.engine->IsAlive(id));
    EXPECT_EQ(w.clicker->SpawnCoin->ChildCount(), before);
}

TEST(EngineClickerTest, ClickSoundPlaysWithItsEntrysPitchAndVolume) {
    ClickerWorld w;
    w.StartClicker(false);
    w.clicker->ClickID = 3;
    // Drops earlier sounds, so that entry 0 is this tap's.
    w.audio.Clear();
    w.clicker->AttackEnemy();
    ASSERT_EQ(w.audio.Sounds().size(), 1u);
    const MusicData& m = w.clicker->Clicks[3];
    EXPECT_EQ(w.audio.Sounds()[0].clip, m.Audio->name);
    EXPECT_FLOAT_EQ(w.audio.Sounds()[0].pitch, m.Pitch);
    EXPECT_FLOAT_EQ(w.audio.Sounds()[0].volume, m.Volume);
    EXPECT_EQ(w.clicker->AEnemy->plays, 1);
}

}  // namespace
}  // namespace gorlanth
