// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/ads/AdMediation.h"
#include "platform/engine/Registered.h"
#include "platform/ui/Button.h"
#include "platform/util/Culture.h"

namespace gorlanth {

/// Connects the game to the ad mediation service: initialises it, keeps a banner at the bottom, enables
/// the reward buttons once a video is ready, grants the reward of a watched video and records the revenue
/// of every impression.
class ADInitialize : public Registered<ADInitialize> {
  public:
    static constexpr const char* kClassName = "ADInitialize";
    static void Describe(ClassBuilder<ADInitialize>& c);

    void OnCreate() override;
    void OnFirstRun() override;
    void OnFixedStep(float dt) override;
    void OnPause(bool paused) override;
    void OnDestroy() override;

    /// Shows a rewarded video at the placement "DefaultRewardedVideo".
    void ShowAdsReward();
    void AdsEnable();
    void AdsDissable();
    /// (Re)creates the banner at the bottom of the screen.
    void CreateAndLoad_Banner();
    void BannerAdLoadedEvent();
    void BannerAdLoadFailedEvent(const std::string& error);
    /// The player earned the reward of the rewarded video named by `NameRewardAD`.
    void RewardedVideoAdRewardedEvent();
    void ImpressionSuccessEvent(const ImpressionData& data);

    /// The reward name of the video being shown: "x3", "AddPoint", "AddMoreClick", "FreeCoins", "Christmas".
    static inline std::string NameRewardAD;
    static inline Ref<ADInitialize> Instance;
    /// Fixed-step seconds the reward buttons wait before a ready video may enable them.
    static constexpr float kButtonWait = 10.f;

    Ref<Button> Buff_x3;
    Ref<Button> Buff_Point;
    Ref<Button> Buff_MoreClick;
    Ref<Button> Buff_Money;
    /// Fixed-step seconds counted towards enabling the buttons.
    float ValueWait = 0;
    /// True while the buttons are enabled.
    bool CheckLoadAds = false;

  private:
    void SetButtons(bool interactable);
    bool instance_ = false;
    int listenerToken_ = 0;
};

/// The impression's revenue as the game counts it: written with the culture's default number format, read
/// back in single precision, and rounded to 7 significant digits.
float ImpressionRevenue(double revenue, const Culture& culture);
/// `revenue` as the debug log and the culture write it.
std::string RevenueText(double revenue, const Culture& culture);

}  // namespace gorlanth
