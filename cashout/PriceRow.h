// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "localization/ShownText.h"

#include "services/pricedata.h"

namespace gorlanth {

struct Culture;

/// The price row of the player's country and the texts the withdrawal panel shows with it: the slider's
/// ends, the money an amount comes to, and the Stars pack the amount makes.
class PriceRow {
  public:
    /// A size of Stars pack: the star icon's size and the description under the price.
    struct Pack {
        float icon;
        ShownText description;
    };

    /// The row of `country` in `rows`, else the table's last row; nullptr for an empty table.
    static const pricedata* Choose(const std::vector<pricedata>& rows, const std::string& country);
    /// Whether two rows say the same, field by field.
    static bool Same(const pricedata& a, const pricedata& b);
    /// The Stars `units` payout units cost, rounded, as "1.234.567<size=45> Stars</size>" (the word in the
    /// player's language).
    static std::string StarsText(float units);
    /// The pack `units` make on a slider that goes up to `max`: bigger shares of the maximum, bigger packs.
    static const Pack& PackFor(float units, float max);

    /// Texts of `row` in `culture`; both must outlive this.
    PriceRow(const pricedata& row, const Culture& culture) : row_(row), culture_(culture) {}

    std::string MinText() const;
    std::string MaxText() const;
    /// The currency the money is shown in: US dollars for the fallback row "Other", else `located` (the
    /// currency of the country the geolocation found).
    std::string CurrencyCode(const std::string& located) const;
    /// The money `units` come to under the row, "15.00" then the currency in a smaller size; before the
    /// panel is unlocked (no payout asked for, no promo code paid), "VAL" stands for the currency.
    std::string MoneyText(float units, bool unlocked, const std::string& currencyCode) const;

  private:
    const pricedata& row_;
    const Culture& culture_;
};

}  // namespace gorlanth
