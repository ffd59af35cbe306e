// SPDX-License-Identifier: MIT
#include "core/EngineClicker.h"

#include "core/Buff.h"
#include "core/Enemy.h"
#include "core/InterstitialOffer.h"
#include "core/PrefKeys.h"
#include "core/ProfileCounter.h"
#include "core/UserData.h"
#include "localization/ShownText.h"
#include "platform/analytics/Analytics.h"
#include "platform/anim/Animation.h"
#include "platform/engine/Engine.h"
#include "platform/store/Preferences.h"
#include "platform/ui/Label.h"
#include "platform/util/Text.h"

namespace gorlanth {

// Turns taps and a once-a-second auto-clicker into Stars, flying coins and hits on the monster. A
// tap enters through AttackEnemy, an automatic strike through OnFixedStep and AttackEnemyClicker;
// both play the sound, count toward the next interstitial, apply the running boosts, credit
// UserData and then hit the enemy. Taps are counted for the statistics separately, by SaveClick,
// while automatic points gather in CountClicked until SaveCountClicked moves them to the profile.
// The on/off state is static, so every instance shares it, but the timers and the save schedule
// belong to the instance.
void EngineClicker::Describe(ClassBuilder<EngineClicker>& c) {
    c.Field("UserData", &EngineClicker::UserData)
        .Field("Buff", &EngineClicker::Buff)
        .Field("AEnemy", &EngineClicker::AEnemy)
        .Field("_enemy", &EngineClicker::_enemy)
        .Field("PrefCoinFly", &EngineClicker::PrefCoinFly)
        .Field("SpawnCoin", &EngineClicker::SpawnCoin)
        .Field("Audio", &EngineClicker::Audio)
        .Field("Clicks", &EngineClicker::Clicks)
        .Field("ClickID", &EngineClicker::ClickID)
        .Field("ClickCount", &EngineClicker::ClickCount)
        .Field("ClickCountEnd", &EngineClicker::ClickCountEnd)
        .Field("Obj_Clicker", &EngineClicker::Obj_Clicker)
        .Static("AutoClicker", &EngineClicker::AutoClicker)
        .Field("TimeToClick", &EngineClicker::TimeToClick)
        .Field("Clicker", &EngineClicker::Clicker)
        .Field("ClickerUp", &EngineClicker::ClickerUp)
        .Field("WaitForClick", &EngineClicker::WaitForClick)
        .Field("CountClicked", &EngineClicker::CountClicked)
        .Op("SetDataClicker", &EngineClicker::SetDataClicker)
        .Op("AttackEnemy", &EngineClicker::AttackEnemy)
        .Op("SaveClick", &EngineClicker::SaveClick)
        .Op("AttackEnemyClicker", &EngineClicker::AttackEnemyClicker)
        .Op("AudioPlay", &EngineClicker::AudioPlay)
        .Op("ActiveClicker", &EngineClicker::ActiveClicker)
        .Op("SaveCountClicked", &EngineClicker::SaveCountClicked);
}

void EngineClicker::OnCreate() {
    ClickID = Read(GetEngine().Prefs(), keys::CurrentClick);
    SetDataClicker();
}

void EngineClicker::OnFixedStep(float dt) {
    if (AutoClicker) {
        TimeToClick += dt;
        // Fifty 0.02 s steps add up to a hair under 1 in float; without the slack every auto-click would
        // wait a 51st step and the clicker would run at one strike per 1.02 s.
        if (TimeToClick >= 1.f - 1e-4f) {
            // Starting again from 0 drops any excess, so one long step gives one strike and never
            // a burst.
            TimeToClick = 0;
            AttackEnemyClicker(Clicker + ClickerUp);
            // Counts the points before boosts: 10 + 20 adds 30 even when the strike itself pays
            // more.
            CountClicked += Clicker + ClickerUp;
        }
    }
    WaitForClick += dt;
}

// Sets the switch and both rates before looking at the sign, so the clicker also runs in a scene
// that has none.
void EngineClicker::SetDataClicker() {
    AutoClicker = true;
    Clicker = 10;
    ClickerUp = 20;
    if (!Obj_Clicker) return;
    Obj_Clicker->SetActive(true);
    WriteRate();
}

void EngineClicker::WriteRate() {
    // The label sits on the third child, so a sign with fewer than three is left alone.
    if (!Obj_Clicker || Obj_Clicker->ChildCount() < 3) return;
    if (auto* label = Obj_Clicker->Child(2).GetComponent<Label>())
        label->SetText(Shown(shown::kPerSecond, {std::int64_t{Clicker + ClickerUp}}));
}

void EngineClicker::Relabel() {
    // With both rates at 0, their default until SetDataClicker runs, a language change writes
    // nothing.
    if (Clicker + ClickerUp > 0) WriteRate();
}

// A remainder below 1 already counts as expired, as does a missing Buff; TripleRuns follows the
// same rule.
bool EngineClicker::MoreClickRuns() const {
    return Buff && Buff->fBuff_MoreClick >= 1;
}
bool EngineClicker::TripleRuns() const {
    return Buff && Buff->fBuff_x3 >= 1;
}

// Points past the threshold are dropped, not carried over: at 30 a strike and the default limit of
// 200, the seventh strike reaches 210, makes the offer and restarts at 0. The next limit is drawn
// from 300 to 599. Both happen even when the scene has no InterstitialOffer.
void EngineClicker::CountTowardOffer(int points) {
    ClickCount += points;
    if (ClickCount >= ClickCountEnd) {
        ClickCount = 0;
        ClickCountEnd = GetEngine().GetRandom().RangeInclusive(300, 599);
        if (auto* ads = GetEngine().FindObjectOfType<InterstitialOffer>()) ads->Show_Interstitial();
    }
}

void EngineClicker::ThrowCoin(int stars) {
    if (!PrefCoinFly || !SpawnCoin) return;
    Engine& e = GetEngine();
    GameObject& coin = e.Instantiate(*PrefCoinFly, SpawnCoin);
    coin.SetActive(true);
    RectTransform& t = coin.Transform();
    t.localPosition = {1, 1, 1};
    t.localRotation = 0;
    // Spreads the coins sideways: x starts at 1, so it ends between -29 and 60.
    t.localPosition.x += static_cast<float>(e.GetRandom().RangeInclusive(-30, 59));
    t.localScale = {1, 1, 0};
    if (coin.ChildCount() > 0) {
        GameObject& body = coin.Child(0);
        PlayClip(&body);
        if (body.ChildCount() > 1)
            if (auto* label = body.Child(1).GetComponent<Label>()) label->SetText(Plus(stars));
    }
    e.Destroy(coin, 1.1);
}

void EngineClicker::AttackEnemy() {
    // WaitForClick grows only in fixed steps, so with 0.02 s steps a tap passes from the fifth
    // step on (0.1 s), not at the fourth (0.08 s).
    if (WaitForClick < 0.095f) return;
    WaitForClick = 0;
    if (AEnemy) {
        AEnemy->Stop();
        AEnemy->Play();
    }
    AudioPlay();
    CountTowardOffer(1);
    int stars = 1;
    if (MoreClickRuns()) stars = 5;
    // The boosts combine as (1 + 4) * 3 = 15, the same rule AttackEnemyClicker applies to its
    // points.
    if (TripleRuns()) stars = MoreClickRuns() ? 15 : 3;
    if (UserData) UserData->CurrencyPlus(stars);
    ThrowCoin(stars);
    // One tap is one hit whatever the boosts; they raise only the Stars here.
    if (_enemy) _enemy->GetHit();
}

void EngineClicker::AttackEnemyClicker(int star) {
    AudioPlay();
    // Must come before the boosts change `star`, so that the offer counts plain points.
    CountTowardOffer(star);
    // The addition comes before the tripling: 30 points become 34, then 102 with both boosts.
    // Swapping the two would give 94.
    if (MoreClickRuns()) star += 4;
    if (TripleRuns()) star *= 3;
    if (UserData) UserData->CurrencyPlus(star);
    ThrowCoin(star);
    if (_enemy)
        for (int i = 0; i < star; ++i) _enemy->GetHit();
}

void EngineClicker::AudioPlay() {
    // ClickID comes from the profile and may not fit the Clicks list; the negative test must
    // precede the cast to an unsigned type.
    if (!Audio || ClickID < 0 || static_cast<std::size_t>(ClickID) >= Clicks.size()) return;
    const MusicData& m = Clicks[static_cast<std::size_t>(ClickID)];
    Audio->PlayOneShot(m.Audio);
    Audio->SetPitch(m.Pitch);
    Audio->SetVolume(m.Volume);
}

void EngineClicker::SaveClick() {
    if (_enemy && _enemy->EnemyData && _enemy->EnemyData->Armor) return;
    CountAndLog(GetEngine().Prefs(), GetEngine().GetAnalytics(), keys::DataUser_ClickedEnemy);
    // The one above starts again after each payout; the statistics show the whole count.
    AddToProfileInt(GetEngine().Prefs(), keys::DataUser_ClickedEnemy_Total, 1);
}

void EngineClicker::ActiveClicker() {
    if (AutoClicker) {
        AutoClicker = false;
        // Points not yet saved stay in CountClicked and go out with the first save after the
        // clicker is switched on again.
        Cancel("SaveCountClicked");
    } else {
        AutoClicker = true;
        Schedule("SaveCountClicked", &EngineClicker::SaveCountClicked, 5.f);
    }
}

void EngineClicker::SaveCountClicked() {
    AddToProfileInt(GetEngine().Prefs(), keys::DataUser_ClickedEnemy_Auto, CountClicked);
    CountClicked = 0;
    // Schedules itself again under the name that ActiveClicker cancels, so saving goes on every 10
    // s after the first one at 5 s.
    Schedule("SaveCountClicked", &EngineClicker::SaveCountClicked, 10.f);
}

}  // namespace gorlanth
