// SPDX-License-Identifier: MIT
#include "scenes/MonsterView.h"

#include <algorithm>

#include "core/Enemy.h"

namespace gorlanth {

// Mirrors the monster on screen by polling. The first run takes a silent baseline; each later
// frame compares the enemy's data and the income play count with the remembered values, and a
// difference sets off the animation or sound.
void MonsterView::OnFirstRun() {
    Sync(false);
    if (IncomeAnimation) incomePlays_ = IncomeAnimation->plays;
}

void MonsterView::OnFrame(float) {
    Sync(true);
    if (IncomeAnimation && IncomeAnimation->plays != incomePlays_) {
        incomePlays_ = IncomeAnimation->plays;
        if (Sounds && CoinSound) Sounds->PlayOneShot(CoinSound);
    }
}

void MonsterView::Sync(bool announce) {
    if (!Enemy || !Enemy->EnemyData) return;
    const EnemyData* data = Enemy->EnemyData;
    // A kill sets up a monster at full health: another entry, or the same one healed.
    const bool fresh = data != shown_ || data->Health > lastHealth_;
    if (fresh) {
        if (Picture) Picture->SetSprite(data->Icon);
        // A null shown_ means no monster has been displayed yet, so the first one appears without
        // pop or sound.
        if (announce && shown_) {
            if (SpawnAnimation) SpawnAnimation->Play("Spawn");
            if (Sounds && KillSound) Sounds->PlayOneShot(KillSound);
        }
        shown_ = data;
    }
    // Kept on every pass: after a hit from 150 to 140, a return to 150 counts as a new monster.
    lastHealth_ = data->Health;
    // 60 of 150 health fills 0.4 of the bar; a maximum of zero gives an empty bar instead of a
    // division by zero.
    if (HealthFill)
        HealthFill->fillAmount =
            data->HealthMax > 0 ? std::clamp(data->Health / data->HealthMax, 0.f, 1.f) : 0;
}

}  // namespace gorlanth
