// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "localization/Relabelled.h"
#include "platform/engine/Registered.h"
#include "services/pricedata.h"
#include "services/promocode.h"

namespace gorlanth {

class Label;
struct ConfigResponse;

/// Brings the promo codes, the payout price table and the newest version from the remote configuration,
/// fetched every 2 s once started; shows the installed version and offers the update when it is older.
class AppRemoteConfig : public Registered<AppRemoteConfig>, public Relabelled {
  public:
    static constexpr const char* kClassName = "AppRemoteConfig";
    static void Describe(ClassBuilder<AppRemoteConfig>& c);

    /// The user and app attributes sent with each fetch; neither has fields.
    struct UserAtrib {};
    struct AppStrib {};

    void OnCreate() override;
    void OnDestroy() override;

    /// Version labels, the fetch-completed handler and the fetch every 2 s.
    void FakeStart();
    /// One fetch; run by the schedule "CheckVersion".
    void CheckVersion();
    /// Applies the configuration the services platform holds now.
    void ApplySettingConfig(const ConfigResponse& response);
    /// Opens the store page of the game and quits.
    void OpenUrlGooglePlay();

    /// The installed version as a number: its digits without the dots.
    static std::int32_t VersionNumber(const std::string& version);

    gorlanth::List_PromoCode List_PromoCode;
    gorlanth::List_PayoutCountry List_PayoutCountry;
    Ref<GameObject> UpdatePanel;
    Ref<Label> CurrentVersion;
    Ref<Label> CurrentVersionMenu;
    std::int32_t appVersionBuild = 0;
    std::int32_t appVersionRemote = 0;

    static inline Ref<AppRemoteConfig> Instance;
    /// The build number the player report prints.
    static inline std::int32_t GameBundleVersion = 265;

    /// The version line in the current language.
    void Relabel() override;

  private:
    void WriteVersion();
    int fetchHandler_ = 0;
};

}  // namespace gorlanth
