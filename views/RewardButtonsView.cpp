// SPDX-License-Identifier: MIT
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
    // What the line says changes a few times a run: look the text up only then.
    const bool enabled = Ads->CheckLoadAds;
    const float wait = ADInitialize::kButtonWait;
    const int state = enabled                 ? -1
                      : Ads->ValueWait < wait ? static_cast<int>(std::ceil(wait - Ads->ValueWait - 1e-4f))
                      : ready                 ? -2
                                              : -3;
    if (state == state_ && language_ == LocalizationManager::NowLanguage) return;
    const std::string text = StatusText(enabled, Ads->ValueWait, ready);
    state_ = state;
    language_ = LocalizationManager::NowLanguage;
    for (Label* label : Status) {
        if (!label) continue;
        label->SetText(text);
        label->Object().SetActive(!text.empty());
    }
}

}  // namespace gorlanth
