// SPDX-License-Identifier: MIT
#include "views/TapAnswersView.h"

#include "cashout/UIGem.h"
#include "core/Buff.h"
#include "core/SysNotification.h"
#include "platform/ads/AdMediation.h"
#include "platform/engine/Engine.h"
#include "platform/ui/UiTree.h"
#include "views/ViewText.h"

namespace gorlanth {

void TapAnswersView::OnCreate() {
    for (Button* b : RewardButtons)
        if (b)
            b->AddListener([self = Ref<TapAnswersView>(this)] {
                if (TapAnswersView* v = self) v->RewardTapped();
            });
    if (AdMediation* ads = GetEngine().Ads()) {
        AdListener l;
        l.closedEarly = [self = Ref<TapAnswersView>(this)](const std::string&) {
            if (TapAnswersView* v = self) v->Say(ViewText("Main.VideoClosedEarly"));
        };
        listener_ = ads->AddListener(std::move(l));
    }
}

void TapAnswersView::OnDestroy() {
    if (listener_)
        if (AdMediation* ads = GetEngine().Ads()) ads->RemoveListener(listener_);
}

void TapAnswersView::RewardTapped() {
    const AdMediation* ads = GetEngine().Ads();
    if (!ads || !ads->IsRewardedVideoAvailable()) Say(ViewText("Main.NoVideo"));
}

void TapAnswersView::Say(const std::string& text) {
    if (!Line || text.empty()) return;
    Line->SetText(text);
    Line->Object().Parent()->SetActive(true);
    lineLeft_ = kLineSeconds;
}

void TapAnswersView::OnFrame(float dt) {
    if (lineLeft_ > 0) {
        lineLeft_ -= dt;
        if (lineLeft_ <= 0 && Line) Line->Object().Parent()->SetActive(false);
    }

    // A panel stops taps while it is shown, not while it slides away.
    if (Modal* m = GemModal) m->closing = Gem && !Gem->OpenUI;
    if (Modal* m = NotificationModal) m->closing = Notification && Notification->IsScheduled("DisablePanel");

    // The offer's seconds left, and its copy over whatever panel is open.
    const gorlanth::Buff* buff = Boosts;
    const bool offerUp = Offer && Offer->Object().ActiveSelf();
    // The offer goes at the tick after its count reaches 0: one second more than the count.
    const int left = offerUp && buff ? static_cast<int>(buff->FreeCoinsEnd()) + 1 : -1;
    // Covered: a panel (a modal layer that is not on its way out) is drawn after the offer.
    bool panelOpen = false;
    if (offerUp) {
        CollectUiNodes(GetEngine(), GetEngine().GameTime(), nodes_);
        bool pastOffer = false;
        for (const UiNode& n : nodes_) {
            if (n.object == &Offer->Object()) pastOffer = true;
            if (pastOffer && n.modal && !n.inert) panelOpen = true;
        }
    }
    if (GameObject* copy = OfferCopy; copy && copy->ActiveSelf() != (offerUp && panelOpen))
        copy->SetActive(offerUp && panelOpen);
    if (left == offerShown_ && language_ == LocalizationManager::NowLanguage) return;
    offerShown_ = left;
    language_ = LocalizationManager::NowLanguage;
    const std::string text = left > 0 ? ViewText("Main.FreeStarsLeft", {std::int64_t{left}}) : std::string();
    if (Label* l = OfferLeft) l->SetText(text);
    if (Label* l = OfferCopyLeft) l->SetText(text);
    if (Label* l = OfferCopyCaption) l->SetText(ViewText("Main.FreeCoins"));
}

}  // namespace gorlanth
