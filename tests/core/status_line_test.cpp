// SPDX-License-Identifier: MIT
#include "core/StatusLine.h"

#include <gtest/gtest.h>

#include "core/Enemy.h"
#include "core/PrefKeys.h"
#include "platform/ui/Label.h"
#include "support/GameFixture.h"

namespace gorlanth {
namespace {

using testing::GameFixture;

TEST(StatusLineTest, ShowsTheBalanceAndTheHealthTheMonsterOnScreenShows) {
    GameFixture w;
    w.Start();
    Write(w.prefs, keys::DataUser_CurrencyStar, 1234567);
    Enemy& enemy = w.Get<Enemy>();
    // The label, not the stored health: the two differ until the monster is set up again.
    enemy.CurrentHealth->SetText("37/150");
    // Differs from the label on purpose: a line built from the store would end in 90.
    Write(w.prefs, keys::CurrentEnemyHealth, 90);
    EXPECT_EQ(GameStatusLine(*w.engine), "Stars: 1.234.567  Health: 37/150");
}

TEST(StatusLineTest, WithoutAMonsterOrItsLabelTheStoredHealthStandsIn) {
    struct Case {
        const char* scene;
        bool dropLabel;
    };
    for (const Case& c : {Case{"Start", false}, Case{"Main", true}}) {
        SCOPED_TRACE(c.scene);
        GameFixture w;
        w.Start(c.scene);
        Write(w.prefs, keys::DataUser_CurrencyStar, 42);
        // Here the monster exists but has lost its label, which must lead to the same fallback as
        // having no monster.
        if (c.dropLabel) w.Get<Enemy>().CurrentHealth = nullptr;
        Write(w.prefs, keys::CurrentEnemyHealth, 88);
        EXPECT_EQ(GameStatusLine(*w.engine), "Stars: 42  Health: 88");
    }
}

}  // namespace
}  // namespace gorlanth
