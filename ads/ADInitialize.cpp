// SPDX-License-Identifier: MIT
#include "ads/ADInitialize.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "core/Buff.h"
#include "core/PrefKeys.h"
#include "core/ProfileCounter.h"
#include "events/CristmasEvent.h"
#include "platform/analytics/Analytics.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SingleInstance.h"
#include "platform/log/DebugLog.h"
#include "platform/settings/Settings.h"
#include "platform/store/Preferences.h"

namespace gorlanth {

namespace {
// Turns callbacks from the ad mediation service into game effects. OnFirstRun configures the
// service and registers one listener, whose handlers re-enter this component through Guard;
// OnDestroy takes that listener back. A reward travels through the static NameRewardAD: ADShow
// writes it before the video starts, and the rewarded handler looks it up in kRewards to grant and
// count it. OnFixedStep and that handler share CheckLoadAds and ValueWait, which pace the reward
// buttons. A failed banner load schedules another attempt, and impressions update the stored
// revenue and go to analytics.
constexpr float kBannerRetry = 2.5f;

/// The counter and the grant of each reward name.
struct RewardRow {
    const char* name;
    IntKey counter;
    void (*grant)(Engine&);
};

// Throws when the component is missing or its object is inactive, so a grant either reaches a live
// target or stops the reward handler.
template <class T>
T& Required(Engine& e, const char* what) {
    T* c = e.FindObjectOfType<T>();
    if (!c || !c->Object().ActiveInHierarchy())
        throw std::runtime_error(std::string("no active ") + what + " in the scene for the reward");
    return *c;
}

// Names are compared exactly, case included, with what ADShow stored in NameRewardAD; a new reward
// needs the same spelling here and in ADShow's click table.
const RewardRow kRewards[] = {
    {"x3", keys::DataUser_AdsWatched_Reward_Btn_0,
     [](Engine& e) { Required<Buff>(e, "Buff").Btn_Click_x3(); }},
    {"AddPoint", keys::DataUser_AdsWatched_Reward_Btn_1,
     [](Engine& e) { Required<Buff>(e, "Buff").Btn_Click_Point(); }},
    {"AddMoreClick", keys::DataUser_AdsWatched_Reward_Btn_2,
     [](Engine& e) { Required<Buff>(e, "Buff").Btn_Click_MoreClick(); }},
    {"FreeCoins", keys::DataUser_AdsWatched_Reward_FreeCoin,
     [](Engine& e) { Required<Buff>(e, "Buff").Btn_FreeCoins(); }},
    {"Christmas", keys::DataUser_AdsWatched_Reward_Christmas,
     [](Engine& e) { Required<CristmasEvent>(e, "CristmasEvent").Reward2(); }},
};
}  // namespace

std::string RevenueText(double revenue, const Culture& culture) {
    // The shortest text that reads back as the same double, in the culture's separators.
    char digits[64];
    // The shortest form of a double takes at most 24 characters, so the buffer cannot overflow and
    // the error code needs no check.
    auto end = std::to_chars(digits, digits + sizeof digits, revenue).ptr;
    std::string text(digits, end);
    if (auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, culture.decimalSeparator);
    return text;
}

// With a comma culture, 0.0123456789 becomes "0,0123456789", then "0.0123456789" again, is parsed
// as a float, printed as "1.234568e-02" and parsed once more to give 0.01234568.
float ImpressionRevenue(double revenue, const Culture& culture) {
    std::string text = RevenueText(revenue, culture);
    // from_chars accepts only '.' as the decimal point, whatever the culture; a whole number such
    // as "3" has no separator and passes unchanged.
    if (auto sep = text.find(culture.decimalSeparator); sep != std::string::npos)
        text.replace(sep, culture.decimalSeparator.size(), 1, '.');
    // Starts at 0 because from_chars leaves its target untouched on failure, for instance when the
    // revenue is beyond the range of a float.
    float parsed = 0;
    std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Seven significant digits, nearest.
    char rounded[32];
    std::snprintf(rounded, sizeof rounded, "%.6e", static_cast<double>(parsed));
    float f = 0;
    std::from_chars(rounded, rounded + std::char_traits<char>::length(rounded), f);
    return f;
}

void ADInitialize::Describe(ClassBuilder<ADInitialize>& c) {
    c.Static("NameRewardAD", &ADInitialize::NameRewardAD)
        .Static("Instance", &ADInitialize::Instance)
        .Field("Buff_x3", &ADInitialize::Buff_x3)
        .Field("Buff_Point", &ADInitialize::Buff_Point)
        .Field("Buff_MoreClick", &ADInitialize::Buff_MoreClick)
        .Field("Buff_Money", &ADInitialize::Buff_Money)
        .Field("ValueWait", &ADInitialize::ValueWait)
        .Field("CheckLoadAds", &ADInitialize::CheckLoadAds)
        .Op("ShowAdsReward", &ADInitialize::ShowAdsReward)
        .Op("AdsEnable", &ADInitialize::AdsEnable)
        .Op("AdsDissable", &ADInitialize::AdsDissable)
        .Op("CreateAndLoad_Banner", &ADInitialize::CreateAndLoad_Banner)
        .Op("BannerAdLoadedEvent", &ADInitialize::BannerAdLoadedEvent)
        .Op("BannerAdLoadFailedEvent", &ADInitialize::BannerAdLoadFailedEvent)
        .Op("RewardedVideoAdRewardedEvent", &ADInitialize::RewardedVideoAdRewardedEvent);
}

void ADInitialize::OnCreate() {
    // The result gates OnFirstRun: a component refused here never registers a listener, so its
    // listenerToken_ stays 0.
    instance_ = ApplySingleInstanceRule(Instance, *this, false);
}

void ADInitialize::OnFirstRun() {
    if (!instance_) return;
    AdMediation* ads = GetEngine().Ads();
    if (!ads) {
        DebugLog::Get().Warning("ADInitialize: no ad mediation service; the reward buttons stay disabled");
        if (GetEngine().SceneName() == "Main") AdsDissable();
        return;
    }
    const std::string& key = GetEngine().GetSettings().ad_app_key.Reveal();
    ads->InitQuality(key);
    // Consent and metadata go in before Init, so the service already has them when it starts.
    ads->SetConsent(true);
    ads->SetMetaData("do_not_sell", "false");
    ads->SetMetaData("is_child_directed", "false");
    ads->Init(key, {AdUnit::RewardedVideo, AdUnit::Interstitial, AdUnit::Banner});
    // The service may outlive this component: every handler goes through a reference that reads as null.
    // A failing handler is logged under its own name, and the game goes on.
    Ref<ADInitialize> self = this;
    // The handlers capture their arguments and fn by reference, which holds only while Guard runs
    // the callback before returning; deferring it would leave them dangling.
    auto guarded = [self](const char* op, const std::function<void(ADInitialize&)>& fn) {
        if (ADInitialize* a = self) a->GetEngine().Guard(a, op, [a, &fn] { fn(*a); });
    };
    AdListener l;
    l.bannerLoaded = [guarded] {
        guarded("BannerAdLoadedEvent", [](ADInitialize& a) { a.BannerAdLoadedEvent(); });
    };
    l.bannerLoadFailed = [guarded](const std::string& error) {
        guarded("BannerAdLoadFailedEvent", [&error](ADInitialize& a) { a.BannerAdLoadFailedEvent(error); });
    };
    l.impression = [guarded](const ImpressionData& d) {
        guarded("ImpressionSuccessEvent", [&d](ADInitialize& a) { a.ImpressionSuccessEvent(d); });
    };
    l.rewarded = [guarded](const std::string&) {
        guarded("RewardedVideoAdRewardedEvent", [](ADInitialize& a) { a.RewardedVideoAdRewardedEvent(); });
    };
    // Registered before the first loads below, so that their results reach the handlers.
    listenerToken_ = ads->AddListener(std::move(l));
    ads->LoadInterstitial();
    CreateAndLoad_Banner();
    if (GetEngine().SceneName() == "Main") AdsDissable();
}

void ADInitialize::OnDestroy() {
    if (listenerToken_)
        if (AdMediation* ads = GetEngine().Ads()) ads->RemoveListener(listenerToken_);
    ReleaseInstance(Instance, *this);
}

// Time counts only while the buttons are off. If no video is ready at 10 seconds, ValueWait keeps
// growing, so a video that becomes ready at 14 seconds enables the buttons on the next step.
void ADInitialize::OnFixedStep(float dt) {
    if (!CheckLoadAds) ValueWait += dt;
    AdMediation* ads = GetEngine().Ads();
    if (ValueWait >= kButtonWait && !CheckLoadAds && ads && ads->IsRewardedVideoAvailable()) {
        CheckLoadAds = true;
        // Reset here because the reward handler clears only CheckLoadAds; the next wait then
        // starts from zero.
        ValueWait = 0;
        AdsEnable();
    }
}

void ADInitialize::OnPause(bool paused) {
    if (AdMediation* ads = GetEngine().Ads()) ads->OnApplicationPause(paused);
}

// Returns without a result: a reward, if earned, arrives later through
// RewardedVideoAdRewardedEvent.
void ADInitialize::ShowAdsReward() {
    if (AdMediation* ads = GetEngine().Ads()) ads->ShowRewardedVideo("DefaultRewardedVideo");
}

void ADInitialize::SetButtons(bool interactable) {
    for (Button* b : {Buff_x3.Get(), Buff_Point.Get(), Buff_MoreClick.Get(), Buff_Money.Get()})
        if (b) b->interactable = interactable;
}

void ADInitialize::AdsEnable() {
    SetButtons(true);
}

// Leaves CheckLoadAds alone, so a caller that wants the wait to start again must clear it too.
void ADInitialize::AdsDissable() {
    SetButtons(false);
}

void ADInitialize::CreateAndLoad_Banner() {
    AdMediation* ads = GetEngine().Ads();
    if (!ads) return;
    // Removes the previous banner first, since this also runs as the retry after a failed load.
    ads->DestroyBanner();
    ads->LoadBanner();
    ads->DisplayBanner();
    DebugLog::Get().Info("CreateAndLoad_Banner - Done");
}

void ADInitialize::BannerAdLoadedEvent() {
    CountAndLog(GetEngine().Prefs(), GetEngine().GetAnalytics(), keys::DataUser_AdsShow_Banner);
    DebugLog::Get().Info("HandleAdLoaded event received");
}

void ADInitialize::BannerAdLoadFailedEvent(const std::string& error) {
    DebugLog::Get().Info("HandleFailedToReceiveAd event received with message: " + error);
    // There is no retry limit: each failure schedules one more attempt.
    Schedule("CreateAndLoad_Banner", &ADInitialize::CreateAndLoad_Banner, kBannerRetry);
}

// The buttons go off and the wait restarts before the grant, so both hold even if the grant
// throws. A name without a row grants and counts nothing but is still logged.
void ADInitialize::RewardedVideoAdRewardedEvent() {
    CheckLoadAds = false;
    AdsDissable();
    // A copy, so that the lookup and the final log line agree even if the shared static changes
    // during the grant.
    const std::string name = NameRewardAD;
    for (const RewardRow& row : kRewards) {
        if (name != row.name) continue;
        // A missing Buff or CristmasEvent throws here, before anything is counted.
        row.grant(GetEngine());
        CountAndLog(GetEngine().Prefs(), GetEngine().GetAnalytics(), row.counter);
        AddToProfileInt(GetEngine().Prefs(), keys::DataUser_AdsWatched_Total, 1);
        break;
    }
    DebugLog::Get().Info("Ads#2 - " + name);
}

void ADInitialize::ImpressionSuccessEvent(const ImpressionData& data) {
    // A report without its revenues is dropped.
    if (!data.revenue || !data.lifetimeRevenue) return;
    const double r = *data.revenue;
    const Culture& culture = GetEngine().GetCulture();
    const float f = ImpressionRevenue(r, culture);
    Preferences& prefs = GetEngine().Prefs();
    // The lifetime figure replaces the stored one, while UserTRS_Ads accumulates: 1.5 stored plus
    // an impression of 0.25 gives 1.75.
    Write(prefs, keys::UserTR_Ads, static_cast<float>(*data.lifetimeRevenue));
    Write(prefs, keys::UserTRS_Ads, Read(prefs, keys::UserTRS_Ads) + f);
    DebugLog::Get().Info("Data#0 - " + RevenueText(r, culture));
    // Analytics receives the unrounded double, not the rounded f added to the profile.
    std::vector<AnalyticsParam> params = {
        {"ad_platform", GetEngine().GetSettings().ad_platform},
        {"ad_source", data.adNetwork},
        {"ad_unit_name", data.adUnit},
        {"ad_format", data.instanceName},
        {"currency", std::string("USD")},
        {"value", r},
    };
    // Passes params as an lvalue because the second event still needs them; only the last call may
    // move them.
    GetEngine().GetAnalytics().LogEvent("ad_impression", params);
    // The second event's name is read by the collector's consumers, who know it by this name: it stays as
    // it is, whatever the mediation service is called.
    GetEngine().GetAnalytics().LogEvent("ad_iron_source", std::move(params));
}

}  // namespace gorlanth
