// SPDX-License-Identifier: MIT
#include "platform/ads/SimulatedAdNetwork.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/log/DebugLog.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/KeyRole.h"
#include "platform/ui/Label.h"
#include "platform/ui/Modal.h"

namespace gorlanth {

namespace {
// Above the game's panels and its notification, below nothing.
constexpr int kVideoSortingOrder = 1000;
// Lower than the video's order, so a running video covers the banner strip.
constexpr int kBannerSortingOrder = 900;

GameObject& Child(GameObject& parent, const char* name, float x, float y, float w, float h) {
    GameObject& o = parent.AddChild(name);
    o.Transform().localPosition = {x, y, 0};
    o.Transform().size = {w, h};
    return o;
}

// Returns the label itself, so a caller can keep its address and rewrite the text later, as
// countdown_ does.
Label& Text(GameObject& o, std::string text, int size, unsigned color = 0xFFFFFFFFu) {
    Label& l = o.AddComponent<Label>();
    l.text = std::move(text);
    l.fontSize = size;
    l.color = color;
    return l;
}
}  // namespace

// One generator serves the load delays, banner failures, revenues and network names. Adding or
// dropping a draw anywhere therefore shifts all the later ones for the same seed.
SimulatedAdNetwork::SimulatedAdNetwork(SimulatedAdSettings settings, std::uint32_t seed)
    : settings_(std::move(settings)), random_(seed) {}

// The engine may already be gone (it ends before the facilities it was given); leave it alone.
SimulatedAdNetwork::~SimulatedAdNetwork() = default;

// The old hook goes first, otherwise the previous engine would go on calling Update. Passing null
// detaches, and a hookToken_ of 0 means that no hook is held.
void SimulatedAdNetwork::Attach(Engine* engine) {
    if (engine_ && hookToken_) engine_->RemoveFrameHook(hookToken_);
    engine_ = engine;
    hookToken_ = engine_ ? engine_->AddFrameHook([this] { Update(); }) : 0;
}

// The clock for all the deadlines kept here. Without an engine it stands at 0, so a load with a
// positive delay does not come due.
double SimulatedAdNetwork::Now() const {
    return engine_ ? engine_->RealTime() : 0;
}

void SimulatedAdNetwork::InitQuality(const std::string& appKey) {
    // The key is the app's own; it is checked, never written anywhere.
    qualityInitialised_ = !appKey.empty();
}

void SimulatedAdNetwork::SetMetaData(const std::string& key, const std::string& value) {
    metaData_.emplace_back(key, value);
}

void SimulatedAdNetwork::Init(const std::string& appKey, const std::vector<AdUnit>& units) {
    // Returning before initialised_ is set keeps LoadBanner without effect and rewarded videos
    // unavailable, unless forcedAvailable_ says otherwise.
    if (appKey.empty()) {
        DebugLog::Get().Error("Ads: the application key is empty; no advert will load");
        return;
    }
    initialised_ = true;
    if (std::find(units.begin(), units.end(), AdUnit::RewardedVideo) != units.end())
        StartVideoLoad(random_.RangeInclusive(static_cast<float>(settings_.loadDelayMin),
                                              static_cast<float>(settings_.loadDelayMax)));
}

int SimulatedAdNetwork::AddListener(AdListener listener) {
    listeners_.emplace_back(nextToken_, std::move(listener));
    return nextToken_++;
}

void SimulatedAdNetwork::RemoveListener(int token) {
    std::erase_if(listeners_, [token](const auto& l) { return l.first == token; });
}

// Notices are only stored here and go out in Dispatch, so no listener runs inside the call that
// caused its notice.
void SimulatedAdNetwork::Queue(std::function<void(const AdListener&)> notify) {
    pending_.push_back(std::move(notify));
}

void SimulatedAdNetwork::StartVideoLoad(double delay) {
    videoReadyAt_ = Now() + delay;
}

// A running video rules out another even when availability is forced; the forced value in turn
// outranks Init and the loading time. The 1e-9 absorbs rounding, so a deadline reached exactly is
// not missed by a frame.
bool SimulatedAdNetwork::IsRewardedVideoAvailable() const {
    if (showing_) return false;
    if (forcedAvailable_) return *forcedAvailable_;
    return initialised_ && videoReadyAt_ && Now() + 1e-9 >= *videoReadyAt_;
}

// A call while no video is available is dropped without a notice. Clearing videoReadyAt_ uses up
// the loaded video, and EndVideo starts loading the next one.
void SimulatedAdNetwork::ShowRewardedVideo(const std::string& placement) {
    if (!IsRewardedVideoAvailable()) return;
    lastPlacement_ = placement;
    showing_ = Showing{placement, Now() + settings_.videoSeconds};
    videoReadyAt_.reset();
    BuildVideoOverlay();
}

bool SimulatedAdNetwork::FinishVideo() {
    if (!showing_) return false;
    EndVideo(true);
    return true;
}

bool SimulatedAdNetwork::CloseVideo() {
    if (!showing_) return false;
    EndVideo(false);
    return true;
}

// Needs showing_ to be set, which its callers check. The placement is copied out first because the
// reset destroys it, and countdown_ is cleared along with the overlay it belongs to. A watched
// video queues its reward ahead of its impression; one closed early queues neither.
void SimulatedAdNetwork::EndVideo(bool watched) {
    const std::string placement = showing_->placement;
    showing_.reset();
    if (engine_ && videoOverlay_) engine_->Destroy(*videoOverlay_);
    videoOverlay_ = nullptr;
    countdown_ = nullptr;
    if (watched) {
        Queue([placement](const AdListener& l) {
            if (l.rewarded) l.rewarded(placement);
        });
        ImpressionData data;
        // Networks report revenue to a millionth of a dollar.
        const float drawn = random_.RangeInclusive(static_cast<float>(settings_.revenueMin),
                                                   static_cast<float>(settings_.revenueMax));
        // A draw of 0.01234567 becomes 12345.67, rounds to 12346 and is reported as 0.012346.
        data.revenue = std::round(static_cast<double>(drawn) * 1e6) / 1e6;
        data.adNetwork = settings_.networks.empty()
                             ? std::string("house")
                             : settings_.networks[random_.Below(static_cast<int>(settings_.networks.size()))];
        data.adUnit = "rewarded_video";
        // The total is worked out before DeliverImpression adds the same revenue to
        // lifetimeRevenue_. With 0.5 so far and 0.02 now, the report says 0.52 and the stored
        // total then becomes 0.52; in the other order the report would count this revenue twice.
        data.instanceName = "Rewarded Video";
        // The network's own reports carry its running total, this impression included.
        data.lifetimeRevenue = lifetimeRevenue_ + *data.revenue;
        DeliverImpression(std::move(data));
    } else {
        Queue([placement](const AdListener& l) {
            if (l.closedEarly) l.closedEarly(placement);
        });
    }
    // The next video loads as a real network's would, after a showing.
    StartVideoLoad(random_.RangeInclusive(static_cast<float>(settings_.loadDelayMin),
                                          static_cast<float>(settings_.loadDelayMax)));
}

void SimulatedAdNetwork::DeliverImpression(ImpressionData data) {
    // Passed on as given: a report without its lifetime revenue is one the game must be able to receive.
    if (data.revenue) lifetimeRevenue_ += *data.revenue;
    // The report is captured by value, since it is delivered after this call has returned.
    Queue([data](const AdListener& l) {
        if (l.impression) l.impression(data);
    });
}

void SimulatedAdNetwork::DeliverBannerFailure(const std::string& error) {
    bannerDueAt_.reset();
    Queue([error](const AdListener& l) {
        if (l.bannerLoadFailed) l.bannerLoadFailed(error);
    });
}

// Clearing the deadline keeps Update from reporting the same load again. The count lets a later
// DisplayBanner know that there is something to show.
void SimulatedAdNetwork::DeliverBannerLoad() {
    bannerDueAt_.reset();
    ++bannerLoads_;
    Queue([](const AdListener& l) {
        if (l.bannerLoaded) l.bannerLoaded();
    });
}

void SimulatedAdNetwork::LoadBanner() {
    if (!initialised_) return;
    // Asking again before the deadline starts the wait afresh, so the two requests end in one
    // notice.
    bannerDueAt_ = Now() + settings_.bannerLoadDelay;
}

void SimulatedAdNetwork::DisplayBanner() {
    bannerShown_ = true;
    // Covers a banner loaded before it is displayed. When the display comes first, bannerShown_
    // makes Update build the strip once the load succeeds.
    if (bannerLoads_ > 0) BuildBannerStrip();
}

void SimulatedAdNetwork::DestroyBanner() {
    bannerShown_ = false;
    // Drops a load still under way, which then reports neither success nor failure.
    bannerDueAt_.reset();
    if (engine_ && bannerStrip_) engine_->Destroy(*bannerStrip_);
    bannerStrip_ = nullptr;
}

// Runs once a frame through the hook set in Attach. Dispatch comes last so that notices queued by
// the steps above go out in the same frame; while paused_ is set, nothing advances and queued
// notices wait.
void SimulatedAdNetwork::Update() {
    if (paused_ || !engine_) return;
    const double now = Now();
    if (bannerDueAt_ && now + 1e-9 >= *bannerDueAt_) {
        // One draw decides each load, as both outcomes clear the deadline. A failure rate of 0
        // lets every load through, because no draw lies below it.
        if (random_.RangeInclusive(0.f, 1.f) < settings_.bannerFailureRate) {
            DeliverBannerFailure("No fill");
        } else {
            DeliverBannerLoad();
            if (bannerShown_) BuildBannerStrip();
        }
    }
    if (videoReadyAt_ && !showing_ && now + 1e-9 >= *videoReadyAt_ && settings_.fillRate < 1 &&
        !forcedAvailable_) {
        // A load that does not fill is tried again later.
        if (random_.RangeInclusive(0.f, 1.f) >= settings_.fillRate) StartVideoLoad(settings_.retryDelay);
    }
    // The strip stays up for the whole run: it follows a change of language.
    if (bannerText_) {
        std::string text = BannerText();
        if (text != bannerText_->text) bannerText_->SetText(std::move(text));
    }
    if (showing_) {
        const double left = showing_->endsAt - now;
        if (left <= 1e-9) {
            EndVideo(true);
        } else if (countdown_) {
            // Rounded up, so 4.2 seconds left reads "5" and the last second reads "1"; zero is not
            // shown because the video has ended by then. Taking off 1e-9 keeps a rounding error
            // just above 3 from reading "4".
            countdown_->SetText(std::to_string(static_cast<int>(std::ceil(left - 1e-9))));
        }
    }
    Dispatch();
}

void SimulatedAdNetwork::Dispatch() {
    // Deliver what arrived; a listener may show another video or remove itself.
    std::vector<std::function<void(const AdListener&)>> ready = std::move(pending_);
    pending_.clear();
    for (auto& notify : ready) {
        // Copied for each notice, so listeners can be added or removed during a callback. One
        // removed by an earlier listener still gets the current notice, but not the next.
        auto listeners = listeners_;
        for (auto& [token, l] : listeners) notify(l);
    }
}

// Falls back to the English when settings_.text holds no function, so the adverts have captions
// without any language tables.
std::string SimulatedAdNetwork::Say(std::string_view key, std::string_view english) const {
    return settings_.text ? settings_.text(key, english) : std::string(english);
}

std::string SimulatedAdNetwork::BannerText() const {
    return Say("Main.AdvertBanner", "Advert — Gorlanth: more monsters await");
}

void SimulatedAdNetwork::BuildVideoOverlay() {
    // With no engine the video still counts as showing, just without a picture; FinishVideo or
    // CloseVideo can end it.
    if (!engine_) return;
    const float w = settings_.screenWidth, h = settings_.screenHeight;
    GameObject& root = engine_->CreateObject("AdVideo");
    root.AddComponent<Canvas>().sortingOrder = kVideoSortingOrder;
    root.Transform().pivot = {0, 0};
    root.Transform().size = {w, h};
    // Keeps a scene change from taking the overlay away while videoOverlay_ and countdown_ still
    // point into it.
    engine_->KeepAcrossLoads(root);
    GameObject& shade = Child(root, "Shade", w / 2, h / 2, w, h);
    shade.AddComponent<Image>().color = 0x101624F0u;
    // Swallows taps meant for the game below; the shade itself is the backdrop.
    shade.AddComponent<Modal>().dim = 0;
    Text(Child(root, "Title", w / 2, h * 0.62f, w * 0.9f, 80), "Gorlanth", 56, 0xFFE27AFFu);
    Text(Child(root, "Tagline", w / 2, h * 0.54f, w * 0.9f, 60),
         Say("Main.AdvertTagline", "Tap the monster, collect Stars!"), 24);
    Text(Child(root, "Sponsored", w / 2, h * 0.46f, w * 0.9f, 40), Say("Main.Advert", "Advert"), 22,
         0xB0B8C8FFu);
    countdown_ = &Text(Child(root, "Countdown", w / 2, h * 0.36f, 160, 90),
                       std::to_string(static_cast<int>(std::ceil(settings_.videoSeconds))), 64);
    GameObject& close = Child(root, "Close", w - 60, h - 60, 80, 80);
    close.AddComponent<Image>().color = 0x00000080u;
    Text(close, "\u00D7", 48);
    // Ends the video as unwatched, so closedEarly follows and no reward. The callback holds a
    // plain `this`, so the network must outlive the button.
    close.AddComponent<Button>().AddListener([this] { CloseVideo(); });
    // Escape closes the video as its cross does.
    close.AddComponent<KeyRole>();
    videoOverlay_ = &root;
}

void SimulatedAdNetwork::BuildBannerStrip() {
    // Both DisplayBanner and Update can ask for the strip; the check keeps a repeated load or
    // display from stacking a second one over the first.
    if (!engine_ || bannerStrip_) return;
    const float w = settings_.screenWidth, hb = settings_.bannerHeight;
    GameObject& root = engine_->CreateObject("AdBanner");
    root.AddComponent<Canvas>().sortingOrder = kBannerSortingOrder;
    root.Transform().pivot = {0, 0};
    root.Transform().size = {w, hb};
    engine_->KeepAcrossLoads(root);
    GameObject& strip = Child(root, "Strip", w / 2, hb / 2, w, hb);
    strip.AddComponent<Image>().color = 0x1E2A44FFu;
    bannerText_ = &Text(strip, BannerText(), 18, 0xE8ECF4FFu);
    bannerStrip_ = &root;
}

}  // namespace gorlanth
