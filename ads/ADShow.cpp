// SPDX-License-Identifier: MIT
#include "ads/ADShow.h"

#include "ads/ADInitialize.h"
#include "core/PrefKeys.h"
#include "core/ProfileCounter.h"
#include "platform/ads/AdMediation.h"
#include "platform/store/Preferences.h"

#include "platform/analytics/Analytics.h"
#include "platform/engine/Engine.h"
#include "platform/log/DebugLog.h"

namespace gorlanth {

namespace {
// Handles reward button presses and the interstitial timer. A press passes through
// Show_Reward_Btns, which stores the reward name in ADInitialize's static, counts the click and
// starts the video; ADInitialize later grants whatever that static names. The timer set in
// OnFirstRun leads only to an analytics event.
struct ClickCounter {
    const char* name;
    IntKey counter;
};
const ClickCounter kClicks[] = {
    {"x3", keys::DataUser_AdsClick_Reward_Btn_0},
    {"AddPoint", keys::DataUser_AdsClick_Reward_Btn_1},
    {"AddMoreClick", keys::DataUser_AdsClick_Reward_Btn_2},
    {"FreeCoins", keys::DataUser_AdsClick_Reward_FreeCoin},
    {"Christmas", keys::DataUser_AdsClick_Reward_Christmas},
};
}  // namespace

void ADShow::Describe(ClassBuilder<ADShow>& c) {
    c.Field("ADInitialize", &ADShow::ADInitialize)
        .Op("Show_Interstitial", &ADShow::Show_Interstitial)
        .Op("Show_Reward_Btns", &ADShow::Show_Reward_Btns)
        .Op("Show_Offerwall", &ADShow::Show_Offerwall);
}

void ADShow::OnCreate() {
    // The member hides the class of the same name, hence the gorlanth:: qualifier.
    ADInitialize = Object().GetComponent<gorlanth::ADInitialize>();
}

void ADShow::Show_Reward_Btns(const std::string& name) {
    AdMediation* ads = GetEngine().Ads();
    // Checked first, so a press without a ready video neither counts as a click nor replaces the
    // stored name.
    if (!ads || !ads->IsRewardedVideoAvailable()) return;
    // Must be set before ShowAdsReward, because the reward callback carries no reward name that
    // ADInitialize uses.
    gorlanth::ADInitialize::NameRewardAD = name;
    for (const ClickCounter& c : kClicks) {
        if (name != c.name) continue;
        CountAndLog(GetEngine().Prefs(), GetEngine().GetAnalytics(), c.counter);
    }
    DebugLog::Get().Info("NameRewardAD - " + name);
    ADInitialize->ShowAdsReward();
}

void ADShow::OnFirstRun() {
    DebugLog::Get().Info("ADInitialize Initialize");
    Schedule("Show_Interstitial", &ADShow::Show_Interstitial, 200.f, 400.f);
}

void ADShow::Show_Interstitial() {
    GetEngine().GetAnalytics().LogEvent("DataUser_AdsNotShow_Inter", 1);
    Cancel("Show_Interstitial");
}

}  // namespace gorlanth
