// SPDX-License-Identifier: MIT
#include "cashout/UIGem.h"

#include "cashout/PromoCode.h"
#include "core/PrefKeys.h"
#include "platform/anim/Animation.h"
#include "platform/engine/Engine.h"
#include "platform/store/Preferences.h"

namespace gorlanth {

namespace {

// Game seconds.
constexpr float kOpenLock = 1.05f;
// Longer than the two delays below, so both sub-panel closings, due at 0.45 s and 0.525 s, come
// before the button answers again.
constexpr float kCloseLock = 1.25f;
constexpr float kHideCode = 0.45f;
constexpr float kHideDetails = 0.525f;

}  // namespace

void UIGem::Describe(ClassBuilder<UIGem>& c) {
    c.Field("PanelGem", &UIGem::PanelGem)
        .Field("PanelGemBlur", &UIGem::PanelGemBlur)
        .Field("OpenUI", &UIGem::OpenUI)
        .Field("WaitOpenUI", &UIGem::WaitOpenUI)
        .Op("Btn_OpenUIGem", &UIGem::Btn_OpenUIGem)
        .Op("Help_0", &UIGem::Help_0);
}

// OpenUI flips at the press while WaitOpenUI stays set until Help_0 runs, so an accepted press
// schedules its Help_0 before another press can count.
void UIGem::Btn_OpenUIGem() {
    if (WaitOpenUI) return;
    if (OpenUI) {
        PlayClip(PanelGem, "UIGemBack");
        OpenUI = false;
        WaitOpenUI = true;
        Schedule("Help_0", &UIGem::Help_0, kCloseLock);
        if (PromoCode* promo = Object().GetComponent<PromoCode>()) {
            promo->bCode = false;
            promo->bDetails = false;
            PlayClip(promo->UICode, "UICodeBack");
            PlayClip(promo->UIDetails, "UIDetailsBack");
            promo->Schedule("CloseCode", &PromoCode::CloseCode, kHideCode);
            promo->Schedule("CloseDetails", &PromoCode::CloseDetails, kHideDetails);
        }
        return;
    }
    PlayClip(PanelGem, "UIGem");
    OpenUI = true;
    WaitOpenUI = true;
    // The backdrop comes on as the opening starts; a closing leaves it on until Help_0.
    if (PanelGemBlur) PanelGemBlur->SetActive(true);
    if (Read(GetEngine().Prefs(), keys::OpenGemsPanel) == 1) {
        if (PromoCode* promo = GetEngine().FindObjectOfType<PromoCode>(); promo && promo->UIWithdrawal)
            promo->UIWithdrawal->SetActive(true);
    }
    Schedule("Help_0", &UIGem::Help_0, kOpenLock);
}

void UIGem::Help_0() {
    WaitOpenUI = false;
    // OpenUI already holds the new state here: true 1.05 s after an opening, so the backdrop
    // stays, and false 1.25 s after a closing, so it goes.
    if (!OpenUI && PanelGemBlur) PanelGemBlur->SetActive(false);
}

}  // namespace gorlanth
