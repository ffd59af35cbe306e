// SPDX-License-Identifier: MIT
#include "core/Enemy.h"

#include <gtest/gtest.h>

#include "core/EngineClicker.h"
#include "core/PrefKeys.h"
#include "core/UserData.h"
#include "support/GameFixture.h"

namespace gorlanth {
namespace {

using testing::GameFixture;

// Checks how the scene's Enemy is set up from a saved profile, takes hits, dies and gives way to
// the next monster, by comparing health, labels, saved values and logged events. RosterWorld
// trades the scene's monsters for ones built here, so the number of hits to a kill is known.
// Set-up reads the monster's id and health from the preferences, so a test that needs a saved
// state writes it before the set-up call that is to read it. The preferences outlive a second
// start, which is how a restart is played.
EnemyData Monster(float healthMax, bool armor = false, bool isDouble = false) {
    EnemyData d;
    d.HealthMax = healthMax;
    d.Health = healthMax;
    d.Armor = armor;
    d.Double = isDouble;
    return d;
}

/// The Main scene with the roster replaced and the saved monster set up again from the profile.
struct RosterWorld : GameFixture {
    Enemy* enemy = nullptr;
    void StartWith(std::vector<EnemyData> roster) {
        Start();
        enemy = &Get<Enemy>();
        // The entry EnemyData pointed to in the old roster is gone after this, so InitializationMe
        // must follow to aim it at an entry of the new one.
        enemy->EnemyAI->Enemy = std::move(roster);
        // Stop the auto-clicker so only the test's hits count.
        Get<EngineClicker>().ActiveClicker();
        enemy->InitializationMe();
    }
};

TEST(EnemyTest, SavedHealthIsCutToFullHealthButNeverRaised) {
    struct Case {
        int saved;
        float healthMax;
        float expected;
    };
    // A saved 169 over a maximum of 100 becomes 100, while 40 stays 40; a saved 0 also stays 0 and
    // is not taken to mean full health.
    const Case cases[] = {{169, 100, 100}, {40, 100, 40}, {100, 100, 100}, {0, 100, 0}};
    for (const auto& c : cases) {
        RosterWorld w;
        Write(w.prefs, keys::FirstStart, 1);
        Write(w.prefs, keys::CurrentEnemyID, 0);
        Write(w.prefs, keys::CurrentEnemyHealth, c.saved);
        w.StartWith({Monster(c.healthMax)});
        EXPECT_EQ(w.enemy->EnemyData->Health, c.expected) << c.saved;
        EXPECT_EQ(w.enemy->CurrentHealth->Text(),
                  Culture::EnUS().FormatNumber(c.expected) + "/" + Culture::EnUS().FormatNumber(c.healthMax));
    }
}

TEST(EnemyTest, FractionalHealthIsStoredTruncatedAndTheNextStartKillsOnTheFirstHit) {
    RosterWorld w;
    w.StartWith({Monster(1.5f), Monster(10)});
    // Set by hand, because the saved health is a whole number and could not bring 1.5 back.
    w.enemy->EnemyData->Health = 1.5f;
    w.enemy->GetHit();
    // 1.5 - 1 leaves 0.5, still above zero, so no kill is counted although the saved value is cut
    // to 0.
    EXPECT_EQ(w.enemy->EnemyData->Health, 0.5f);
    EXPECT_EQ(Read(w.prefs, keys::CurrentEnemyHealth), 0);
    EXPECT_EQ(Read(w.prefs, keys::DataUser_EnemyKill), 0);
    EXPECT_EQ(w.enemy->CurrentHealth->Text(), "0.5/1.5");

    // After a restart the monster comes back with 0 health; one hit kills it.
    Write(w.prefs, keys::CurrentEnemyID, 0);
    w.StartWith({Monster(1.5f), Monster(10)});
    EXPECT_EQ(w.enemy->EnemyData->Health, 0);
    w.enemy->GetHit();
    EXPECT_EQ(Read(w.prefs, keys::DataUser_EnemyKill), 1);
}

TEST(EnemyTest, KillPaysBonusCallsTheOfferAndDrawsTheNextMonster) {
    struct Case {
        bool isDouble;
        int stars;
    };
    // The double flag adds half again, 30 + 15 = 45, rather than paying 60.
    for (const auto& c : {Case{false, 30}, Case{true, 45}}) {
        RosterWorld w;
        w.StartWith({Monster(1, false, c.isDouble)});
        // Cleared after the start, so the balance read below is the kill's pay alone.
        Write(w.prefs, keys::DataUser_CurrencyStar, 0);
        int offersBefore = w.CountEvents("DataUser_AdsNotShow_Inter");
        w.enemy->GetHit();
        EXPECT_EQ(Read(w.prefs, keys::DataUser_CurrencyStar), c.stars);
        EXPECT_EQ(w.CountEvents("DataUser_AdsNotShow_Inter"), offersBefore + 1);
        EXPECT_EQ(Read(w.prefs, keys::DataUser_EnemyKill), 1);
        EXPECT_EQ(w.CountEvents("DataUser_EnemyKill"), 1);
        // A roster of one brings the same monster back at full health.
        EXPECT_EQ(Read(w.prefs, keys::CurrentEnemyID), 0);
        EXPECT_EQ(w.enemy->EnemyData->Health, 1);
        EXPECT_EQ(Read(w.prefs, keys::CurrentEnemyHealth), 1);
        // The new click sound is drawn from the list and saved.
        EngineClicker& clicker = w.Get<EngineClicker>();
        EXPECT_GE(clicker.ClickID, 0);
        EXPECT_LT(clicker.ClickID, static_cast<int>(clicker.Clicks.size()));
        EXPECT_EQ(Read(w.prefs, keys::CurrentClick), clicker.ClickID);
    }
}

TEST(EnemyTest, SetupShowsTheKillBonusAndFollowsTheDoubleFlag) {
    RosterWorld w;
    w.StartWith({Monster(5, false, true), Monster(5, true, false)});
    w.enemy->PanelKillBonus->SetActive(false);
    Write(w.prefs, keys::CurrentEnemyID, 0);
    w.enemy->InitializationMeAfterDead();
    EXPECT_TRUE(w.enemy->PanelKillBonus->ActiveSelf());
    EXPECT_TRUE(w.enemy->PanelDouble->ActiveSelf());
    EXPECT_EQ(w.enemy->PanelHeart->sprite, w.enemy->ArmorCrack);
    EXPECT_EQ(w.enemy->Animator->controller, w.enemy->EnemyData->Avatar);
    Write(w.prefs, keys::CurrentEnemyID, 1);
    // The panel is still on from monster 0, so set-up has to switch it off, not merely leave it
    // alone.
    w.enemy->InitializationMeAfterDead();
    EXPECT_FALSE(w.enemy->PanelDouble->ActiveSelf());
    EXPECT_EQ(w.enemy->EnemyData, &w.enemy->EnemyAI->Enemy[1]);
}

TEST(EnemyTest, SavedIdOutsideTheRosterFallsBackToMonsterZeroAtFullHealth) {
    // A profile saved with a longer roster than the scene's.
    for (int savedId : {8, 50, -1}) {
        GameFixture w;
        Write(w.prefs, keys::FirstStart, 1);
        Write(w.prefs, keys::CurrentEnemyID, savedId);
        Write(w.prefs, keys::CurrentEnemyHealth, 3);
        w.Start();
        Enemy& enemy = w.Get<Enemy>();
        // The saved id 8 is out of range only while the scene has at most 8 monsters, whose ids
        // end at 7.
        ASSERT_LE(enemy.EnemyAI->Enemy.size(), 8u);
        const EnemyData& first = enemy.EnemyAI->Enemy[0];
        EXPECT_EQ(enemy.EnemyData, &first) << savedId;
        // The saved health of 3 went with the id that was not found, so it is dropped and not
        // given to monster 0.
        EXPECT_EQ(enemy.EnemyData->Health, first.HealthMax);
        EXPECT_EQ(Read(w.prefs, keys::CurrentEnemyID), 0);
        EXPECT_EQ(Read(w.prefs, keys::CurrentEnemyHealth), static_cast<int>(first.HealthMax));
        EXPECT_TRUE(w.Logged(LogLevel::Warning, "is not in the roster"));
    }
}

TEST(EnemyTest, BurstKillsAndTheNextMonsterTakesTheRest) {
    RosterWorld w;
    w.StartWith({Monster(20)});
    Write(w.prefs, keys::DataUser_CurrencyStar, 0);
    // An auto-click of 30 points hits 30 times: 20 kill the monster, 10 fall on the next.
    w.Get<EngineClicker>().AttackEnemyClicker(30);
    EXPECT_EQ(Read(w.prefs, keys::DataUser_EnemyKill), 1);
    EXPECT_EQ(w.enemy->EnemyData->Health, 10);
    EXPECT_EQ(Read(w.prefs, keys::CurrentEnemyHealth), 10);
    // 30 Stars for the 30 hits plus 30 for the one kill.
    EXPECT_EQ(Read(w.prefs, keys::DataUser_CurrencyStar), 30 + 30);
}

TEST(EnemyTest, KillEverySecondLogsOneOfferEventPerSecond) {
    RosterWorld w;
    w.StartWith({Monster(1)});
    w.Run(0.5);
    int before = w.CountEvents("DataUser_AdsNotShow_Inter");
    // Each hit kills, as the only monster has 1 health and returns at full; five kills a second
    // apart give five events, so none is held back.
    for (int i = 0; i < 5; ++i) {
        w.enemy->GetHit();
        w.Run(1.0);
    }
    EXPECT_EQ(w.CountEvents("DataUser_AdsNotShow_Inter"), before + 5);
}

}  // namespace
}  // namespace gorlanth
