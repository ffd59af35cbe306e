/*
 * Wires the online clients to one web client and one request pump. HttpOnlineFacilities owns the
 * clients and publishes them as raw pointers in online_, whose Poll drives a frame: responses come
 * in first, then their handlers run.
 */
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
    // With an empty path uploader_ stays null and Poll skips it.
    if (!analyticsQueue.empty()) {
        uploader_ = std::make_unique<AnalyticsUploader>(web, online_.pump, analyticsQueue,
                                                        settings.analytics_address);
        // The sign-in token is the services server's own: a collector elsewhere never sees it.
        if (SameOrigin(settings.analytics_address, settings.services_address))
            uploader_->SetToken([services = services_.get()] { return services->Token(); });
    }
    online_.web = &web;
    online_.settings = &settings;
    online_.services = services_.get();
    online_.cloud = cloud_.get();
    online_.appStore = appStore_.get();
    online_.uploader = uploader_.get();
}

// Defined here because unique_ptr needs the complete client types, which the header only
// forward-declares.
HttpOnlineFacilities::~HttpOnlineFacilities() = default;

}  // namespace gorlanth
