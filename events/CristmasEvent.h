// SPDX-License-Identifier: MIT
#pragma once

#include "localization/Relabelled.h"
#include "platform/engine/Registered.h"
#include "platform/ui/Label.h"
#include "platform/util/TimeSpan.h"
#include "services/TimeServer.h"

namespace gorlanth {

/// The seasonal Christmas panel: a second currency earned by tapping the tree, by a claim that opens every
/// 30 minutes of server time, and by a rewarded video from the panel.
class CristmasEvent : public Registered<CristmasEvent>, public Relabelled {
  public:
    static constexpr const char* kClassName = "CristmasEvent";
    static void Describe(ClassBuilder<CristmasEvent>& c);

    void OnFirstRun() override;
    void OnFixedStep(float dt) override;

    /// One tap on the tree: a tiny random amount, at most one per fixed step.
    void ClickTree();
    /// Claims the timed reward: 25 the first time, 0.5 later, every 30 minutes of server time.
    void GiveFirstReward();
    /// The reward of the panel's video: 0.025, then the video button rests for 30 s.
    void Reward2();
    void ActiveReward2();
    /// Updates the countdown and the claim button (every second).
    void CheckTimerEvent();
    void CurrencyPlus(float amount);
    static TimeSpan FloatToTime(float sec);
    /// Shows the panel if hidden, hides it if shown.
    void UIActive();

    /// The balance as shown: 4 decimals at most, ties to even, in the culture's default number format.
    std::string MoneyText() const;

    Ref<Label> tTime;
    Ref<Label> tMoney;
    Ref<Label> tCurrentReward;
    float CristmasMoney = 0;
    Ref<gorlanth::TimeServer> TimeServer;
    Ref<GameObject> Item1;
    Ref<GameObject> Item2;
    Ref<GameObject> UICristmas;
    bool CheckClick = false;
    float TimeClick = 0;

    /// "Claim!" in the current language, while it is shown.
    void Relabel() override;

  private:
    bool TimeValid() const;
    bool claimShown_ = false;
    void SetButton(GameObject* item, bool interactable);
};

}  // namespace gorlanth
