// SPDX-License-Identifier: MIT
#include "views/CashoutInfoView.h"

#include <algorithm>
#include <cmath>

#include "cashout/PayoutRequest.h"
#include "core/PrefKeys.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/util/Culture.h"
#include "views/ViewText.h"

namespace gorlanth {

namespace {

/// The Stars the least pack costs: the slider's lowest value, and at least one unit (0 pays nothing).
std::int64_t FirstPackStars(float minUnits) {
    // Rounds up to whole units, so a minimum of 2.5 is priced as 3 and one of 0.2 as 1.
    return PromoCode::StarsFor(std::max(1.f, std::ceil(minUnits)));
}

}  // namespace

std::string CashoutInfoView::BalanceText(const Facts& f) {
    std::string line = ViewText("Main.CashoutBalance", {FormatN0(f.balance)});
    if (!f.prices) return line;
    // Zero or less means the balance already covers the first pack.
    const std::int64_t missing = FirstPackStars(f.minUnits) - f.balance;
    const std::string first = missing <= 0 ? ViewText("Main.CashoutFirstReady")
                                           : ViewText("Main.CashoutToFirst", {FormatN0(missing)});
    // When the second part has no text, the separator is left out too.
    return first.empty() ? line : line + "  \u00B7  " + first;
}

// The first matching reason wins, so the order is the priority: the button's own state, a payout
// in progress, missing prices, the amount, then the Stars. An empty result means there is nothing
// to tell.
std::string CashoutInfoView::ReasonText(const Facts& f) {
    if (f.buttonEnabled) return f.detailsComplete ? std::string() : ViewText("Main.PayoutNeedDetails");
    if (f.busy) return ViewText("Main.PayoutBusy");
    if (!f.prices) return ViewText("Main.PayoutNoPrices");
    if (f.units < 1) return ViewText("Main.PayoutChooseAmount");
    // Only whole units are priced, so 3.7 on the slider asks for the Stars of 3. The check above
    // guarantees at least 1 here.
    const std::int64_t missing = PromoCode::StarsFor(std::floor(f.units)) - f.balance;
    if (missing > 0) return ViewText("Main.PayoutNeedStars", {FormatN0(missing)});
    // Enough Stars, and the once-a-second refresh has not enabled the button yet.
    return f.detailsComplete ? std::string() : ViewText("Main.PayoutNeedDetails");
}

std::string CashoutInfoView::EndText(float units) {
    // Integer division drops the remainder: 2,500,000 Stars show as 2, and anything under a
    // million as 0.
    const std::int64_t millions = PromoCode::StarsFor(units) / 1000000;
    return ViewText("Main.SliderEnd", {FormatN0(millions)});
}

void CashoutInfoView::DetailsSaved() {
    if (!Promo || !Promo->tEmail || !Promo->tPaySystem || !Promo->tPayment) return;
    Preferences& p = GetEngine().Prefs();
    const Dropdown& systems = *Promo->tPaySystem;
    // Checked first in the chain below, so the options are never indexed with an invalid
    // selection.
    const bool chosen = systems.value >= 0 && systems.value < static_cast<int>(systems.options.size());
    // Compares the stored values with the form to learn whether the save took. Any difference sets
    // the time to 0, which also ends an earlier saved message.
    const bool taken = chosen && Read(p, keys::Payment_Email) == Promo->tEmail->text &&
                       Read(p, keys::Payment_Card_Text) == systems.options[systems.value] &&
                       Read(p, keys::Payment_Card_Data) == Promo->tPayment->text;
    savedLeft_ = taken ? kSavedSeconds : 0;
}

CashoutInfoView::Facts CashoutInfoView::Gather() const {
    Preferences& p = GetEngine().Prefs();
    Facts f;
    f.balance = Read(p, keys::DataUser_CurrencyStar);
    f.detailsComplete = PayoutRequest(p).DetailsComplete();
    // Without Promo only the balance and the details are known; the other facts keep their
    // defaults.
    if (!Promo) return f;
    f.prices = Promo->pricecode != nullptr;
    f.busy = Promo->BlockBtnRecive;
    if (const Slider* s = Promo->Slider) {
        f.minUnits = s->minValue;
        f.units = s->Value();
    }
    if (Promo->CoinsButton)
        if (const Button* b = Promo->CoinsButton->GetComponent<Button>()) f.buttonEnabled = b->interactable;
    return f;
}

void CashoutInfoView::OnFrame(float dt) {
    // Counts down before the visibility check, so the saved message also runs out while the panel
    // is hidden.
    savedLeft_ = std::max(0.f, savedLeft_ - dt);
    // Only while the panel can be seen: the lines are cheap, but not free, and nobody reads them hidden.
    if (const Label* line = Balance; line && !line->Object().ActiveInHierarchy()) return;
    const Facts f = Gather();
    std::string balance = BalanceText(f);
    // The confirmation takes the place of the reason until its time is up.
    std::string reason = savedLeft_ > 0 ? ViewText("Main.PaymentSaved") : ReasonText(f);
    // Both stay empty without prices or a slider, which clears any end labels shown before.
    std::string minEnd, maxEnd;
    if (f.prices && Promo && Promo->Slider) {
        minEnd = EndText(Promo->Slider->minValue);
        maxEnd = EndText(Promo->Slider->maxValue);
    }
    // One joined key covers all four lines, so a frame that changes none of them touches no label.
    // It must be built before the strings are moved out below.
    std::string all = balance + '\n' + reason + '\n' + minEnd + '\n' + maxEnd;
    if (all == shown_) return;
    shown_ = std::move(all);
    if (Balance) Balance->SetText(std::move(balance));
    if (Reason) Reason->SetText(std::move(reason));
    if (MinEnd) MinEnd->SetText(std::move(minEnd));
    if (MaxEnd) MaxEnd->SetText(std::move(maxEnd));
}

}  // namespace gorlanth
