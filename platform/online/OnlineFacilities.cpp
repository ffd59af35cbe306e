// SPDX-License-Identifier: MIT
#include "platform/online/OnlineFacilities.h"

#include "platform/analytics/AnalyticsUploader.h"
#include "platform/appstore/AppStore.h"
#include "platform/cloud/HttpCloud.h"
#include "platform/net/Origin.h"
#include "platform/net/WebClient.h"
#include "platform/online/KeptAccounts.h"
#include "platform/remoteconfig/HttpServicesPlatform.h"
#include "platform/settings/Settings.h"

namespace gorlanth {

void OnlineFacilities::Poll(double realTime) {
    // The web client goes first so that a request it finishes here is already done when the pump
    // looks; otherwise its handler would wait for the next frame.
    if (web) web->Poll();
    pump.Poll();
    if (uploader) uploader->Poll(realTime);
}

HttpOnlineFacilities::HttpOnlineFacilities(WebClient& web, const Settings& settings,
                                           const std::filesystem::path& analyticsQueue,
                                           const std::filesystem::path& accounts)
    : kept_(std::make_unique<KeptAccounts>(accounts)),
      services_(
          std::make_unique<HttpServicesPlatform>(web, online_.pump, settings.services_address, kept_.get())),
      cloud_(std::make_unique<HttpCloud>(web, online_.pump, settings.cloud_address, kept_.get())),
      appStore_(std::make_unique<LoggingAppStore>()) {
    if (!analyticsQueue.empty()) {
        uploader_ = std::make_unique<AnalyticsUploader>(web, online_.pump, analyticsQueue,
                                                        settings.analytics_address);
        // The sign-in token is the services server's own: a collector elsewhere never sees it.
        if (SameOrigin(settings.analytics_address, settings.services_address)) {
            uploader_->SetToken([this](const std::string& player) { return TokenFor(player); });
            // No token is coming: what waited for it goes as it is.
            services_->SignInFailed.Add([this](const std::string&) { uploader_->AwaitSignIn(false); });
        }
    }
    online_.web = &web;
    online_.settings = &settings;
    online_.services = services_.get();
    online_.cloud = cloud_.get();
    online_.appStore = appStore_.get();
    online_.uploader = uploader_.get();
    online_.playerId = [this] { return PlayerId(); };
}

// Defined here because unique_ptr needs the complete client types, which the header only
// forward-declares.
HttpOnlineFacilities::~HttpOnlineFacilities() = default;

std::string HttpOnlineFacilities::PlayerId() const {
    if (std::string id = services_->PlayerId(); !id.empty()) return id;
    const auto kept = kept_->Get(KeptAccounts::Kind::Services);
    return kept ? kept->id : "";
}

std::string HttpOnlineFacilities::TokenFor(const std::string& player) const {
    if (!services_->Token().empty() && (player.empty() || player == services_->PlayerId()))
        return services_->Token();
    // A kept token signs in as its player, so an earlier run's events go owned before this run's sign-in
    // answers; those recorded before the device knew any player are the first one's, the one kept.
    const auto kept = kept_->Get(KeptAccounts::Kind::Services);
    return kept && (player.empty() || kept->id == player) ? kept->token : "";
}

}  // namespace gorlanth
