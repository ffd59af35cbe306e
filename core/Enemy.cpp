// SPDX-License-Identifier: MIT
#include "core/Enemy.h"

#include "core/EngineClicker.h"
#include "core/InterstitialOffer.h"
#include "core/PrefKeys.h"
#include "core/ProfileCounter.h"
#include "core/UserData.h"
#include "platform/analytics/Analytics.h"
#include "platform/engine/Engine.h"
#include "platform/log/DebugLog.h"
#include "platform/store/Preferences.h"

namespace gorlanth {

// Keeps one monster of the EnemyAI roster in play. Preferences hold its id and health, while
// EnemyData points at the roster entry itself, whose Health is the live counter. OnCreate restores
// the saved monster; GetHit then takes off and saves one point at a time, and at 0 it pays, draws
// a new id and hands over to InitializationMeAfterDead. That method reads the id back from
// Preferences, so the id has to be written before the call.
void Enemy::Describe(ClassBuilder<Enemy>& c) {
    c.Field("EnemyAI", &Enemy::EnemyAI)
        .Field("EngineClicker", &Enemy::EngineClicker)
        .Field("UserData", &Enemy::UserData)
        .Field("EnemyData", &Enemy::EnemyData)
        .Field("Animator", &Enemy::Animator)
        .Field("AnimatorShadow", &Enemy::AnimatorShadow)
        .Field("CurrentHealth", &Enemy::CurrentHealth)
        .Field("PanelDouble", &Enemy::PanelDouble)
        .Field("PanelKillBonus", &Enemy::PanelKillBonus)
        .Field("PanelHeart", &Enemy::PanelHeart)
        .Field("ArmorCrack", &Enemy::ArmorCrack)
        .Op("InitializationMe", &Enemy::InitializationMe)
        .Op("SetupMe", &Enemy::SetupMe)
        .Op("GetHit", &Enemy::GetHit)
        .Op("InitializationMeAfterDead", &Enemy::InitializationMeAfterDead);
}

gorlanth::EnemyData* Enemy::EntryOfSavedId(bool& fellBack) {
    fellBack = false;
    // An empty roster has no monster 0 to fall back to, so it throws before anything is indexed.
    if (!EnemyAI || EnemyAI->Enemy.empty()) throw std::logic_error("the monster roster is empty");
    Preferences& p = GetEngine().Prefs();
    std::int32_t id = Read(p, keys::CurrentEnemyID);
    if (id < 0 || static_cast<std::size_t>(id) >= EnemyAI->Enemy.size()) {
        // A profile from a longer roster (an update shortened it): start over with monster 0.
        DebugLog::Get().Warning("Saved monster " + std::to_string(id) + " is not in the roster of " +
                                std::to_string(EnemyAI->Enemy.size()) + "; monster 0 comes instead");
        // The corrected id is saved too, so later reads agree with the monster shown.
        Write(p, keys::CurrentEnemyID, 0);
        id = 0;
        fellBack = true;
    }
    // Every monster set up is one the player meets: the statistics count the roster's kinds met.
    if (id < 31) {
        // One bit per id, 0 to 30, which keeps clear of the sign bit. With monsters 0 and 2 met
        // the value is 5; meeting monster 3 adds 8 and makes it 13. A monster already met causes
        // no write.
        const std::int32_t met = Read(p, keys::DataUser_EnemyMet), bit = std::int32_t{1} << id;
        if ((met & bit) == 0) Write(p, keys::DataUser_EnemyMet, met | bit);
    }
    return &EnemyAI->Enemy[static_cast<std::size_t>(id)];
}

void Enemy::InitializationMe() {
    bool fellBack = false;
    EnemyData = EntryOfSavedId(fellBack);
    if (fellBack) {
        // The saved health belonged to the monster that is gone, so monster 0 starts at full
        // health and that is saved in its place.
        EnemyData->Health = EnemyData->HealthMax;
        Write(GetEngine().Prefs(), keys::CurrentEnemyHealth, static_cast<std::int32_t>(EnemyData->HealthMax));
    } else {
        float h = static_cast<float>(Read(GetEngine().Prefs(), keys::CurrentEnemyHealth));
        // Caps the saved health: 50 saved for a monster whose full health is 40 gives 40.
        EnemyData->Health = EnemyData->HealthMax <= h ? EnemyData->HealthMax : h;
    }
    SetupMe();
}

void Enemy::ShowHealth() {
    if (!CurrentHealth || !EnemyData) return;
    const Culture& culture = GetEngine().GetCulture();
    CurrentHealth->SetText(culture.FormatNumber(EnemyData->Health) + "/" +
                           culture.FormatNumber(EnemyData->HealthMax));
}

void Enemy::SetupMe() {
    if (!EnemyData) return;
    if (Animator) Animator->SetController(EnemyData->Avatar);
    if (AnimatorShadow) AnimatorShadow->SetController(EnemyData->Avatar);
    ShowHealth();
    if (PanelHeart) PanelHeart->SetSprite(ArmorCrack);
    if (PanelDouble) PanelDouble->SetActive(EnemyData->Double);
    if (PanelKillBonus && !PanelKillBonus->ActiveSelf()) PanelKillBonus->SetActive(true);
}

void Enemy::GetHit() {
    if (!EnemyData) return;
    Engine& e = GetEngine();
    Preferences& p = e.Prefs();
    EnemyData->Health -= 1;
    ShowHealth();
    Write(p, keys::CurrentEnemyHealth, static_cast<std::int32_t>(EnemyData->Health));
    // Everything below runs only for the killing hit.
    if (EnemyData->Health > 0) return;

    if (UserData) {
        // A Double monster pays 15 on top of the usual 30, 45 in all. This must come before the
        // replacement below, which points EnemyData at the next monster.
        if (EnemyData->Double) UserData->CurrencyPlus(15);
        UserData->CurrencyPlus(30);
    }
    // A scene without the offer must not stop the tap loop.
    if (auto* ads = e.FindObjectOfType<InterstitialOffer>()) ads->Show_Interstitial();
    // Both ends are included, hence the size less one. The same monster may be drawn again.
    Write(p, keys::CurrentEnemyID,
          e.GetRandom().RangeInclusive(0, static_cast<int>(EnemyAI->Enemy.size()) - 1));
    InitializationMeAfterDead();
    if (EngineClicker && !EngineClicker->Clicks.empty()) {
        // Each kill also draws a new index into Clicks and saves it.
        EngineClicker->ClickID =
            e.GetRandom().RangeInclusive(0, static_cast<int>(EngineClicker->Clicks.size()) - 1);
        Write(p, keys::CurrentClick, EngineClicker->ClickID);
    }
    CountAndLog(p, e.GetAnalytics(), keys::DataUser_EnemyKill);
    AddToProfileInt(p, keys::DataUser_EnemyKill_Total, 1);
}

void Enemy::InitializationMeAfterDead() {
    bool fellBack = false;
    EnemyData = EntryOfSavedId(fellBack);
    // The entry keeps its Health in the roster, so a monster killed earlier still stands at 0
    // there and has to be refilled when it returns.
    EnemyData->Health = EnemyData->HealthMax;
    Write(GetEngine().Prefs(), keys::CurrentEnemyHealth, static_cast<std::int32_t>(EnemyData->HealthMax));
    SetupMe();
}

}  // namespace gorlanth
