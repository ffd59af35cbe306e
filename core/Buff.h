// SPDX-License-Identifier: MIT
#pragma once

#include "core/PrefKeys.h"
#include "localization/Relabelled.h"
#include "platform/engine/Registered.h"
#include "platform/ui/Label.h"
#include "platform/util/TimeSpan.h"

namespace gorlanth {

class UserData;

/// The four boosts earned with rewarded videos: triple Stars, the point level, more Stars per tap and the
/// free-coins offer. One ticker, `TimeCalc`, runs them once a second of game time.
class Buff : public Registered<Buff>, public Relabelled {
  public:
    static constexpr const char* kClassName = "Buff";
    static void Describe(ClassBuilder<Buff>& c);

    void OnFirstRun() override;

    /// Once a second: timers down, point income, free-coins offer.
    void TimeCalc();
    /// +30 seconds of triple Stars.
    void Btn_Click_x3();
    /// +30 seconds of more Stars per tap.
    void Btn_Click_MoreClick();
    /// +1 point level, up to 100.
    void Btn_Click_Point();
    /// Pays the free-coins offer and starts a new wait.
    void Btn_FreeCoins();
    /// Point level back to 0 (after a payout request).
    void Update_Point();
    /// Pauses or resumes the point income.
    void ActiveBuff_x3();
    /// Whether the point income is paid (`ActiveBuff_x3` pauses and resumes it); for the sign's look.
    bool PointIncomeRuns() const { return !ActiveBuff; }
    /// The level's text in the current language.
    void Relabel() override;
    static TimeSpan FloatToTime(float sec);

    Ref<gorlanth::UserData> UserData;
    Ref<GameObject> Buff_x3;
    Ref<Label> tBuff_x3;
    Ref<GameObject> BtnBuff_Point;
    Ref<GameObject> Buff_Point;
    Ref<Label> tBuff_Point;
    Ref<Label> tBuff_PointCoinFly;
    Ref<GameObject> Buff_MoreClick;
    Ref<Label> tBuff_MoreClick;
    Ref<GameObject> Buff_FreeCoins;
    Ref<Label> tBuff_FreeCoins;
    float fBuff_x3 = 0;
    float fBuff_Point = 0;
    float fBuff_MoreClick = 0;
    float fBuff_FreeCoins = 0;
    int iBuff_FreeCoins = 0;
    /// Whole seconds the free-Stars offer has been counted down to while shown (4 when it appears).
    float FreeCoinsEnd() const { return fBuff_FreeCoinsEnd; }

  private:
    /// One second off a timed boost, its label and its key; hides the sign once it has run out.
    void CountDown(float& timer, Label* label, GameObject* sign, IntKey key);
    void AddThirty(float& timer, Label* label, GameObject* sign);
    void ShowLevel();
    void WriteLevel();
    void NewFreeCoinsWait();

    float fBuff_FreeCoinsEnd = 4;
    bool ActiveBuff = false;
};

}  // namespace gorlanth
