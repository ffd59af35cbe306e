/*
 * Each frame takes one snapshot of panel and profile, builds both lines from that snapshot alone,
 * and touches the labels only when the text differs from the last one written. A change of
 * language is caught the same way, since the text is rebuilt before the comparison.
 */
#include "views/CashoutInfoView.h"

#include <algorithm>
#include <cmath>

#include "cashout/PayoutRequest.h"
#include "core/PrefKeys.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/util/Culture.h"
#include "views/ViewText.h"

namespace gorlanth {

namespace {

/// The Stars the least pack costs: the slider's lowest value, and at least one unit (0 pays nothing).
std::int64_t FirstPackStars(float minUnits) {
    // A fractional minimum rounds up: 2.3 gives the price of 3 units, and 0 that of 1.
    return PromoCode::StarsFor(std::max(1.f, std::ceil(minUnits)));
}

}  // namespace

std::string CashoutInfoView::BalanceText(const Facts& f) {
    std::string line = ViewText("Main.CashoutBalance", {FormatN0(f.balance)});
    if (!f.prices) return line;
    // With a first pack of 300 Stars and a balance of 120 this is 180; zero or less means the pack
    // is already affordable.
    const std::int64_t missing = FirstPackStars(f.minUnits) - f.balance;
    const std::string first = missing <= 0 ? ViewText("Main.CashoutFirstReady")
                                           : ViewText("Main.CashoutToFirst", {FormatN0(missing)});
    return first.empty() ? line : line + "  \u00B7  " + first;
}

std::string CashoutInfoView::ReasonText(const Facts& f) {
    // The first match wins, so an enabled button hides every reason except missing details.
    if (f.buttonEnabled) return f.detailsComplete ? std::string() : ViewText("Main.PayoutNeedDetails");
    if (f.busy) return ViewText("Main.PayoutBusy");
    if (!f.prices) return ViewText("Main.PayoutNoPrices");
    if (f.units < 1) return ViewText("Main.PayoutChooseAmount");
    // Only whole units are priced: 2.7 on the slider costs as much as 2. The check above
    // guarantees at least 1 here.
    const std::int64_t missing = PromoCode::StarsFor(std::floor(f.units)) - f.balance;
    if (missing > 0) return ViewText("Main.PayoutNeedStars", {FormatN0(missing)});
    // Enough Stars, and the once-a-second refresh has not enabled the button yet.
    return f.detailsComplete ? std::string() : ViewText("Main.PayoutNeedDetails");
}

CashoutInfoView::Facts CashoutInfoView::Gather() const {
    Preferences& p = GetEngine().Prefs();
    Facts f;
    f.balance = Read(p, keys::DataUser_CurrencyStar);
    f.detailsComplete = PayoutRequest(p).DetailsComplete();
    // Without a panel the defaults stand, so no prices are reported and the balance appears alone.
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

void CashoutInfoView::OnFrame(float) {
    // Only while the panel can be seen: the lines are cheap, but not free, and nobody reads them hidden.
    if (const Label* line = Balance; line && !line->Object().ActiveInHierarchy()) return;
    const Facts f = Gather();
    std::string balance = BalanceText(f), reason = ReasonText(f);
    // One joined string lets a single comparison cover both lines. The newline makes it non-empty
    // even when both are, so the first pass always differs from the initial shown_.
    std::string all = balance + '\n' + reason;
    if (all == shown_) return;
    shown_ = std::move(all);
    if (Balance) Balance->SetText(std::move(balance));
    if (Reason) Reason->SetText(std::move(reason));
}

}  // namespace gorlanth
