#include "views/RewardButtonsView.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "views/ViewText.h"

namespace gorlanth {

std::string RewardButtonsView::StatusText(bool enabled, float waited, bool videoReady) {
    if (enabled) return {};
    if (waited < ADInitialize::kButtonWait) {
        // Whole seconds, counted up: "1 s" until the wait is over, never "0 s".
        const auto left = static_cast<std::int64_t>(std::ceil(ADInitialize::kButtonWait - waited - 1e-4f));
        return ViewText("Main.RewardWait", {std::max<std::int64_t>(left, 1)});
    }
    // The wait is over: a ready video enables the buttons at the next step; until then one is loading.
    return videoReady ? std::string() : ViewText("Main.RewardLoading");
}

void RewardButtonsView::OnFrame(float) {
    if (!Ads) return;
    const AdMediation* ads = GetEngine().Ads();
    const bool ready = ads && ads->IsRewardedVideoAvailable();
    const std::string text = StatusText(Ads->CheckLoadAds, Ads->ValueWait, ready);
    if (text == shown_ && language_ == LocalizationManager::NowLanguage) return;
    shown_ = text;
    language_ = LocalizationManager::NowLanguage;
    for (Label* label : Status) {
        if (!label) continue;
        label->SetText(text);
        label->Object().SetActive(!text.empty());
    }
}

}  // namespace gorlanth
