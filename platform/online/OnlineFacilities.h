// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/online/RequestPump.h"

namespace gorlanth {

class WebClient;
struct Settings;
class ServicesPlatform;
class Cloud;
class AppStore;
class AnalyticsUploader;
class KeptAccounts;

/// The online facilities components reach through the engine (`Engine::Online()`): the web client, the
/// settings, the services platform, the cloud and the app-store opener. Not owned, except the pump that
/// hands the platforms' completions to the game. Poll once per frame on the main thread, before the
/// engine's frame.
class OnlineFacilities {
  public:
    WebClient* web = nullptr;
    const Settings* settings = nullptr;
    ServicesPlatform* services = nullptr;
    Cloud* cloud = nullptr;
    AppStore* appStore = nullptr;
    /// Sends the analytics queue; nullptr when nothing uploads it.
    AnalyticsUploader* uploader = nullptr;
    /// The services player of this device: the one signed in, else the one kept from an earlier run (""
    /// for none), whom the analytics file records events for. Empty when there is no services platform.
    std::function<std::string()> playerId;
    RequestPump pump;

    /// Delivers finished requests, then the platforms' completions; `realTime` in seconds.
    void Poll(double realTime);
};

/// The facilities of a played game: each client on the web client, at the addresses of the settings.
class HttpOnlineFacilities {
  public:
    /// `analyticsQueue` is the analytics file to upload ("" for none), `accounts` the file that keeps the
    /// anonymous accounts of both sign-ins from one run to the next ("" for none: each run signs in as new
    /// players). `web` and `settings` must outlive this.
    HttpOnlineFacilities(WebClient& web, const Settings& settings,
                         const std::filesystem::path& analyticsQueue,
                         const std::filesystem::path& accounts = {});
    ~HttpOnlineFacilities();
    OnlineFacilities& Get() { return online_; }

  private:
    std::string PlayerId() const;
    /// The services token to send `player`'s events with ("" for none).
    std::string TokenFor(const std::string& player) const;

    OnlineFacilities online_;
    /// Before the clients that use it.
    std::unique_ptr<KeptAccounts> kept_;
    std::unique_ptr<ServicesPlatform> services_;
    std::unique_ptr<Cloud> cloud_;
    std::unique_ptr<AppStore> appStore_;
    std::unique_ptr<AnalyticsUploader> uploader_;
};

}  // namespace gorlanth
