// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "cashout/PromoCode.h"
#include "cashout/UIGem.h"
#include "core/SysNotification.h"
#include "platform/anim/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "services/AppRemoteConfig.h"
#include "services/InitIP.h"
#include "support/GameFixture.h"

namespace gorlanth::testing {

/// The real game scene with its cash-out panel, and the two service components it reads (the remote
/// configuration's tables and the geolocation's currency) standing as the start scene would leave them.
class CashoutWorld : public GameFixture {
  public:
    /// Opens Main with `rows` as the price table and `codes` as the promo list; runs the first refresh.
    void Open(std::vector<pricedata> rows, std::vector<promocode> codes = {}, std::string currency = "EUR") {
        Start();
        config = &engine->CreateObject("RemoteConfig").AddComponent<AppRemoteConfig>();
        config->List_PayoutCountry.payout_country = std::move(rows);
        config->List_PromoCode.promocode = std::move(codes);
        ip = &engine->CreateObject("InitIP").AddComponent<InitIP>();
        ip->UserLocation.CurrencyCode = std::move(currency);
        promo = &Get<PromoCode>();
        gem = &Get<UIGem>();
        Run(0.05);
    }

    /// Moves the slider and lets the refresh that follows it run.
    void Slide(float v) { promo->Slider->SetValue(v); }
    bool PayoutEnabled() const { return promo->CoinsButton->GetComponent<Button>()->interactable; }
    std::string Message() const { return SysNotification::Instance->tMain->text; }
    static std::string Playing(GameObject* o) { return o->GetComponent<Animation>()->playing; }

    AppRemoteConfig* config = nullptr;
    InitIP* ip = nullptr;
    PromoCode* promo = nullptr;
    UIGem* gem = nullptr;
};

}  // namespace gorlanth::testing
