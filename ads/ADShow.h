// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "core/InterstitialOffer.h"
#include "platform/engine/Registered.h"

namespace gorlanth {

/// The advert shower. The interstitial offer never shows an advert: it records that none was shown and
/// stops its timer.
class ADInitialize;

class ADShow : public Registered<ADShow>, public InterstitialOffer {
  public:
    static constexpr const char* kClassName = "ADShow";
    static void Describe(ClassBuilder<ADShow>& c);

    void OnCreate() override;
    void OnFirstRun() override;
    /// A reward button's press: starts a rewarded video for the reward `name`, when one is available.
    void Show_Reward_Btns(const std::string& name);
    /// Does nothing: the game has no offerwall.
    void Show_Offerwall() {}
    /// Logs "DataUser_AdsNotShow_Inter" and cancels the pending scheduled offers.
    void Show_Interstitial() override;

    /// The `ADInitialize` on the same object, taken at creation.
    Ref<gorlanth::ADInitialize> ADInitialize;
};

}  // namespace gorlanth
