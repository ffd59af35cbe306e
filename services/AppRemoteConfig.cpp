// SPDX-License-Identifier: MIT
#include "services/AppRemoteConfig.h"

#include <cstdint>

#include "localization/ShownText.h"
#include "platform/appstore/AppStore.h"
#include "platform/device/Application.h"
#include "platform/engine/SingleInstance.h"
#include "platform/log/DebugLog.h"
#include "platform/net/JsonMapper.h"
#include "platform/online/OnlineFacilities.h"
#include "platform/remoteconfig/ServicesPlatform.h"
#include "platform/ui/Label.h"

namespace gorlanth {

namespace {

// Keeps promo codes, payout data and the update offer in step with the remote configuration.
// FakeStart fills the labels, registers a handler for finished fetches and schedules CheckVersion,
// which only asks for a fetch. The answer arrives through the handler, and ApplySettingConfig then
// reads the values from the services platform. Without that platform the labels still work and the
// remote part does nothing.
ServicesPlatform* Platform(const Engine& e) {
    OnlineFacilities* o = e.Online();
    return o ? o->services : nullptr;
}

}  // namespace

void AppRemoteConfig::Describe(ClassBuilder<AppRemoteConfig>& c) {
    c.Field("List_PromoCode", &AppRemoteConfig::List_PromoCode)
        .Field("List_PayoutCountry", &AppRemoteConfig::List_PayoutCountry)
        .Field("UpdatePanel", &AppRemoteConfig::UpdatePanel)
        .Field("CurrentVersion", &AppRemoteConfig::CurrentVersion)
        .Field("CurrentVersionMenu", &AppRemoteConfig::CurrentVersionMenu)
        .Field("appVersionBuild", &AppRemoteConfig::appVersionBuild)
        .Field("appVersionRemote", &AppRemoteConfig::appVersionRemote)
        .Static("Instance", &AppRemoteConfig::Instance)
        .Static("GameBundleVersion", &AppRemoteConfig::GameBundleVersion)
        .Op("FakeStart", &AppRemoteConfig::FakeStart)
        .Op("CheckVersion", &AppRemoteConfig::CheckVersion)
        .Op("OpenUrlGooglePlay", &AppRemoteConfig::OpenUrlGooglePlay);
}

// Only digits count, so "1.2.3" becomes 123 and a text without digits 0. Dots carry no weight: two
// versions compare in release order only while their parts keep the same number of digits.
std::int32_t AppRemoteConfig::VersionNumber(const std::string& version) {
    // 64 bits leave room for one more step: `n` is at most INT32_MAX before it is multiplied by
    // ten, so the range test below sees the true value.
    std::int64_t n = 0;
    for (char ch : version) {
        if (ch < '0' || ch > '9') continue;
        n = n * 10 + (ch - '0');
        if (n > INT32_MAX) return 0;  // the version text promises to fit; a broken one switches the check off
    }
    return static_cast<std::int32_t>(n);
}

void AppRemoteConfig::OnCreate() {
    ApplySingleInstanceRule(Instance, *this, true);
}

void AppRemoteConfig::OnDestroy() {
    // The handler holds a plain pointer to this object, so it must be removed before the object
    // goes. 0 means none was registered.
    if (fetchHandler_ != 0)
        if (ServicesPlatform* p = Platform(GetEngine())) p->FetchCompleted.Remove(fetchHandler_);
    fetchHandler_ = 0;
    ReleaseInstance(Instance, *this);
}

void AppRemoteConfig::WriteVersion() {
    if (CurrentVersion)
        CurrentVersion->SetText(
            Shown(shown::kVersion, {std::string(kApplicationVersion), std::to_string(GameBundleVersion)}));
}

void AppRemoteConfig::Relabel() {
    // An empty label means the version was not written yet; a language change before FakeStart
    // leaves it empty.
    if (CurrentVersion && !CurrentVersion->text.empty()) WriteVersion();
}

void AppRemoteConfig::FakeStart() {
    const std::string version = kApplicationVersion;
    const std::string bundle = std::to_string(GameBundleVersion);
    WriteVersion();
    if (CurrentVersionMenu) CurrentVersionMenu->SetText(version + " (" + bundle + ")");
    appVersionBuild = VersionNumber(version);
    if (Object().ChildCount() > 1) Object().Child(1).SetActive(true);
    // The zero test lets FakeStart run again without a second handler, which would apply each
    // answer twice. Registration comes before the schedule below, whose first fetch has no delay.
    if (ServicesPlatform* p = Platform(GetEngine()); p && fetchHandler_ == 0) {
        AppRemoteConfig* self = this;
        fetchHandler_ = p->FetchCompleted.Add([self](const ConfigResponse& r) {
            self->GetEngine().Guard(self, "ApplySettingConfig", [&] { self->ApplySettingConfig(r); });
        });
    }
    DebugLog::Get().Info("RConfig - Start");
    Schedule("CheckVersion", &AppRemoteConfig::CheckVersion, 0.f, 2.f);
}

void AppRemoteConfig::CheckVersion() {
    DebugLog::Get().Info("RConfig - Update");
    if (ServicesPlatform* p = Platform(GetEngine()))
        p->FetchConfigs(nlohmann::json::object(),
                        nlohmann::json::object());  // UserAtrib, AppStrib: no fields
}

// The response itself is not used; the values are read from the platform. Both lists are replaced
// whole, and a missing key reads as "{}".
void AppRemoteConfig::ApplySettingConfig(const ConfigResponse&) {
    ServicesPlatform* p = Platform(GetEngine());
    if (!p) return;
    // A key that is not valid JSON stops here (the guard logs it); the next fetch tries again.
    List_PromoCode = JsonMapper::FromJson<gorlanth::List_PromoCode>(p->GetString("game_promocode", "{}"));
    List_PayoutCountry =
        JsonMapper::FromJson<gorlanth::List_PayoutCountry>(p->GetString("game_payout_data", "{}"));
    const std::int64_t remote = p->GetInt("game_version_Android", 0);
    // A number outside 32 bits becomes 0, the same as a missing key, instead of being cut to some
    // other version.
    appVersionRemote = remote >= INT32_MIN && remote <= INT32_MAX ? static_cast<std::int32_t>(remote) : 0;
    // 0 means no known version: the panel stays as it is, shown or hidden.
    if (appVersionRemote == 0) return;
    if (!UpdatePanel) return;
    // With build 123, a remote 124 shows the panel, while 123 or less hides one that is open, so
    // an offer can be withdrawn while the game runs.
    if (appVersionRemote > appVersionBuild)
        UpdatePanel->SetActive(true);
    else if (UpdatePanel->ActiveSelf())
        UpdatePanel->SetActive(false);
}

void AppRemoteConfig::OpenUrlGooglePlay() {
    if (OnlineFacilities* o = GetEngine().Online(); o && o->appStore)
        o->appStore->OpenStorePage(kApplicationId);
    // Quits even when there is no store to open.
    GetEngine().Quit();
}

}  // namespace gorlanth
