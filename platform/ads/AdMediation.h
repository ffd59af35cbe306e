// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gorlanth {

/// What an impression report carries. Revenues are US dollars; either may be missing.
struct ImpressionData {
    std::optional<double> revenue;
    std::optional<double> lifetimeRevenue;
    std::string adNetwork;
    std::string adUnit;
    std::string instanceName;
};

/// The kinds of advert the game asks the mediation service for.
enum class AdUnit { RewardedVideo, Interstitial, Banner };

/// The game's notifications from the ad mediation service. Delivered on the main thread, between frames.
struct AdListener {
    std::function<void()> bannerLoaded;
    std::function<void(const std::string& error)> bannerLoadFailed;
    std::function<void(const ImpressionData&)> impression;
    /// The player watched a rewarded video to the end at this placement.
    std::function<void(const std::string& placement)> rewarded;
    /// The player closed a rewarded video before its end at this placement: no reward follows.
    std::function<void(const std::string& placement)> closedEarly;
};

/// The ad mediation service and its ad-quality companion, as the game uses them. Main thread only.
class AdMediation {
  public:
    virtual ~AdMediation() = default;

    /// The ad-quality companion, started with the application key.
    virtual void InitQuality(const std::string& appKey) = 0;
    virtual void SetConsent(bool consent) = 0;
    virtual void SetMetaData(const std::string& key, const std::string& value) = 0;
    /// Starts the service with the application key and the units it is to serve.
    virtual void Init(const std::string& appKey, const std::vector<AdUnit>& units) = 0;

    /// Adds a listener; returns a token for RemoveListener.
    virtual int AddListener(AdListener listener) = 0;
    virtual void RemoveListener(int token) = 0;

    virtual void LoadInterstitial() = 0;
    /// Loads a banner of the standard size at the bottom of the screen; the outcome arrives as a
    /// notification.
    virtual void LoadBanner() = 0;
    virtual void DisplayBanner() = 0;
    virtual void DestroyBanner() = 0;

    virtual bool IsRewardedVideoAvailable() const = 0;
    virtual void ShowRewardedVideo(const std::string& placement) = 0;

    /// The app's paused state.
    virtual void OnApplicationPause(bool paused) = 0;
};

}  // namespace gorlanth
