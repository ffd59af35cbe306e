// SPDX-License-Identifier: MIT
#include "views/PaymentDetailsView.h"

#include "views/ViewText.h"

namespace gorlanth {

namespace {

// What the hints show: a made-up address and digits only, never a real person's.
constexpr const char* kCardHint = "0000 0000 0000 0000";
constexpr const char* kMailHint = "name@example.com";

}  // namespace

PaymentDetailsView::Texts PaymentDetailsView::TextsFor(const std::string& system) {
    if (system == "PayPal" || system == "Payoneer") return {ViewText("Main.PaymentNumberMail"), kMailHint};
    if (system == "Visa/Mastercard") return {ViewText("Main.PaymentNumberCard"), kCardHint};
    if (system == "Bank transfer")
        return {ViewText("Main.PaymentNumberBank"), ViewText("Main.PaymentHintBank")};
    return {ViewText("Main.PaymentNumber"), kCardHint};
}

void PaymentDetailsView::OnFrame(float) {
    if (!Systems || !Systems->Object().ActiveInHierarchy()) return;
    const Dropdown& d = *Systems;
    const std::string system =
        d.value >= 0 && d.value < static_cast<int>(d.options.size()) ? d.options[d.value] : std::string();
    Texts texts = TextsFor(system);
    // The language may change under an unchanged choice: what was last written is what counts.
    std::string all = texts.label + '\n' + texts.hint;
    if (all == shown_) return;
    shown_ = std::move(all);
    if (NumberLabel) NumberLabel->SetText(std::move(texts.label));
    if (Number) Number->placeholder = std::move(texts.hint);
}

}  // namespace gorlanth
