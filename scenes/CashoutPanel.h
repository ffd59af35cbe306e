// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include "cashout/UIGem.h"

namespace gorlanth {

class Engine;
class Label;

/// What the game scene wires to the cash-out panel: the component its cash-out button calls, and the
/// captions of the promo-code and payment-details sub-panels' close controls (the language menu's
/// positions 7 and 8).
struct CashoutPanel {
    UIGem* uiGem = nullptr;
    std::array<Label*, 2> closeCaptions{};
};

/// Builds the cash-out panel on a canvas of its own over the game scene: `PromoCode` and `UIGem`, the
/// withdrawal slider with its prices, the promo-code and payment-details sub-panels, the withdrawal line,
/// the payout button (disabled until the first refresh allows it) and the two social buttons. Hidden until
/// opened.
CashoutPanel BuildCashoutPanel(Engine& engine);

}  // namespace gorlanth
