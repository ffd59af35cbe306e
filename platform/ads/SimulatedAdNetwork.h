// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/AdMediation.h"
#include "platform/engine/Ref.h"
#include "platform/util/Random.h"

namespace gorlanth {

class Engine;
class GameObject;
class Label;

/// How the simulated network behaves. Times are real seconds, revenues US dollars.
struct SimulatedAdSettings {
    /// Chance that a rewarded-video load fills.
    double fillRate = 1.0;
    /// A rewarded video becomes available this long after its load started (drawn in the range).
    double loadDelayMin = 2;
    double loadDelayMax = 4;
    /// A load that did not fill is tried again after this long.
    double retryDelay = 5;
    /// Length of the house advert video.
    double videoSeconds = 5;
    double revenueMin = 0.001;
    double revenueMax = 0.02;
    /// Chance that a banner load fails, and how long a banner load takes.
    double bannerFailureRate = 0.1;
    double bannerLoadDelay = 1;
    /// Ad networks named in impression reports, drawn at random: the simulator's own invented names.
    std::vector<std::string> networks{"Network A", "Network B", "Network C", "Network D", "Network E"};
    /// The screen the overlays cover, in canvas units.
    float screenWidth = 720;
    float screenHeight = 1280;
    /// The height of the banner strip at the bottom of the screen.
    float bannerHeight = 70;
    /// The house adverts' texts in the player's language: given a text's key and its English, the text to
    /// show. Without it the English is shown.
    std::function<std::string(std::string_view key, std::string_view english)> text;
};

/// An ad mediation service that behaves like a real one without any network: rewarded videos become
/// available a few seconds after a load, a shown video is a full-screen house advert with a countdown and
/// a close control, watching it to the end rewards the player and counts one impression, and banners load
/// (or fail) and show a house strip at the bottom. Randomness comes from its own seed, so runs repeat.
/// Notifications are queued and handed to the game by a frame hook, between frames.
class SimulatedAdNetwork : public AdMediation {
  public:
    SimulatedAdNetwork(SimulatedAdSettings settings, std::uint32_t seed);
    ~SimulatedAdNetwork() override;

    /// Connects to the engine whose frames drive the network and whose screen shows the adverts.
    void Attach(Engine* engine);

    void InitQuality(const std::string& appKey) override;
    void SetConsent(bool consent) override { consent_ = consent; }
    void SetMetaData(const std::string& key, const std::string& value) override;
    void Init(const std::string& appKey, const std::vector<AdUnit>& units) override;
    int AddListener(AdListener listener) override;
    void RemoveListener(int token) override;
    void LoadInterstitial() override { interstitialLoaded_ = true; }
    void LoadBanner() override;
    void DisplayBanner() override;
    void DestroyBanner() override;
    bool IsRewardedVideoAvailable() const override;
    void ShowRewardedVideo(const std::string& placement) override;
    void OnApplicationPause(bool paused) override { paused_ = paused; }

    // Controls of the scenario driver and the tests.
    /// From now on a rewarded video is (or is not) ready, whatever the load timing says.
    void ForceAvailability(std::optional<bool> available) { forcedAvailable_ = available; }
    /// Ends the video on screen: watched to the end, or closed early. False when none is showing.
    bool FinishVideo();
    bool CloseVideo();
    bool VideoShowing() const { return showing_.has_value(); }
    /// Queues an impression report as the service would send it, exactly as given: a missing number stays
    /// missing. Its revenue counts towards LifetimeRevenue.
    void DeliverImpression(ImpressionData data);
    void DeliverBannerFailure(const std::string& error);
    void DeliverBannerLoad();
    /// Hands the queued notifications to the listeners now (the frame hook does it every frame).
    void Dispatch();

    // What the game told the service, for the state dump and tests.
    bool Consent() const { return consent_; }
    const std::vector<std::pair<std::string, std::string>>& MetaData() const { return metaData_; }
    bool Initialised() const { return initialised_; }
    bool QualityInitialised() const { return qualityInitialised_; }
    bool Paused() const { return paused_; }
    bool BannerShown() const { return bannerShown_; }
    int BannerLoads() const { return bannerLoads_; }
    std::string LastPlacement() const { return lastPlacement_; }
    /// The running sum of this player's impression revenue.
    double LifetimeRevenue() const { return lifetimeRevenue_; }

  private:
    struct Showing {
        std::string placement;
        double endsAt = 0;
    };
    void Update();
    double Now() const;
    void StartVideoLoad(double delay);
    void EndVideo(bool watched);
    void BuildVideoOverlay();
    void BuildBannerStrip();
    void Queue(std::function<void(const AdListener&)> notify);
    std::string Say(std::string_view key, std::string_view english) const;
    std::string BannerText() const;

    SimulatedAdSettings settings_;
    Random random_;
    Engine* engine_ = nullptr;
    int hookToken_ = 0;

    std::vector<std::pair<int, AdListener>> listeners_;
    int nextToken_ = 1;
    std::vector<std::function<void(const AdListener&)>> pending_;

    bool consent_ = false;
    bool initialised_ = false;
    bool qualityInitialised_ = false;
    bool interstitialLoaded_ = false;
    bool paused_ = false;
    std::vector<std::pair<std::string, std::string>> metaData_;

    std::optional<double> videoReadyAt_;  // a load under way, or done when past
    std::optional<bool> forcedAvailable_;
    std::optional<Showing> showing_;
    std::string lastPlacement_;
    double lifetimeRevenue_ = 0;
    Ref<GameObject> videoOverlay_;
    Ref<Label> countdown_;

    std::optional<double> bannerDueAt_;
    bool bannerShown_ = false;
    int bannerLoads_ = 0;
    Ref<GameObject> bannerStrip_;
    Ref<Label> bannerText_;
};

}  // namespace gorlanth
