// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "core/PrefKeys.h"
#include "services/pricedata.h"

namespace gorlanth {

struct Culture;
class Preferences;

/// The player report sent with a payout request, and the totals it is made of, read from the profile at
/// the moment they are asked for; numbers in `culture`.
class PlayerReport {
  public:
    /// What the report says of the game itself: the device's system language and the remote bundle version.
    struct Game {
        std::string systemLanguage;
        std::int32_t bundleVersion = 0;
    };

    /// Reads and writes `prefs`; both must outlive this.
    PlayerReport(Preferences& prefs, const Culture& culture) : prefs_(prefs), culture_(culture) {}

    /// The 15 lines for a request of `units` under `row`: the amount asked, advert revenue and counters,
    /// play statistics, boosts, country, device and dates. Raises "UserP" and "UserPS" by `units` first.
    std::string Text(float units, const pricedata& row, const Game& game);

    /// Raises "UserP" by `units`; returns "UserTR_Ads" less the new "UserP".
    float RaiseProfit(float units);
    /// Raises "UserPS" by `units`; returns "UserTRS_Ads" less the new "UserPS".
    float RaiseSessionProfit(float units);
    /// "UserTR_Ads" with three decimals.
    std::string TotalRevenue() const;
    /// "UserTRS_Ads" with three decimals.
    std::string TotalRevenueSession() const;
    /// Rewarded adverts watched (the three reward buttons and the free coins; Christmas is not counted).
    std::int32_t AdsWatched() const;
    /// Presses of the rewarded-advert buttons, the same four.
    std::int32_t AdsClicked() const;

  private:
    float RaiseSum(FloatKey sumKey, FloatKey revenueKey, float units);
    std::int32_t SumOfInts(const IntKey (&counters)[4]) const;

    Preferences& prefs_;
    const Culture& culture_;
};

}  // namespace gorlanth
