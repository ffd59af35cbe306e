#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "services/pricedata.h"
#include "platform/engine/Registered.h"
#include "platform/ui/Slider.h"

namespace gorlanth {

/// The cash-out panel's component. So far: the player report that goes with a payout request, its totals,
/// and the report cipher.
class PromoCode : public Registered<PromoCode> {
  public:
    static constexpr const char* kClassName = "PromoCode";
    static void Describe(ClassBuilder<PromoCode>& c);

    /// Stars per payout unit (the slider's unit).
    static constexpr float kStarsPerUnit = 2000000.f;

    /// RC4 of `data` under `pwd`, as a new array; neither argument is changed. Throws std::invalid_argument
    /// for an empty `pwd`.
    static std::vector<std::uint8_t> Encrypt(const std::vector<std::uint8_t>& pwd,
                                             const std::vector<std::uint8_t>& data);
    /// The same operation under its other name: RC4 is its own inverse.
    static std::vector<std::uint8_t> Decrypt(const std::vector<std::uint8_t>& pwd,
                                             const std::vector<std::uint8_t>& data);

    /// The player report: 15 lines of the amount asked, advert revenue and counters, play statistics, boosts,
    /// country, device and dates, read from the profile now, numbers in the device's culture. The slider is
    /// read once, so the whole report speaks of one amount. Raises "UserP" and "UserPS" by it. Throws
    /// std::logic_error, before anything is written, without a slider or a price row.
    std::string GetData();
    /// Raises "UserP" by the slider's value; returns "UserTR_Ads" less the new "UserP".
    float GetTotalP();
    /// Raises "UserPS" by the slider's value; returns "UserTRS_Ads" less the new "UserPS".
    float GetTotalPSession();
    /// "UserTR_Ads" with three decimals.
    std::string GetTotalRevenue();
    /// "UserTRS_Ads" with three decimals.
    std::string GetTotalRevenueSession();
    /// Rewarded adverts watched (the three reward buttons and the free coins; Christmas is not counted).
    std::int32_t GetTotalAds();
    /// Presses of the rewarded-advert buttons, the same four.
    std::int32_t GetTotalAdsClick();

    /// The amount to withdraw, in payout units.
    Ref<gorlanth::Slider> Slider;
    /// The current price row; empty until one has been chosen.
    std::shared_ptr<const pricedata> pricecode;

  private:
    /// The slider's value; throws std::logic_error without a slider.
    float Amount() const;
    float RaiseSum(const char* sumKey, const char* revenueKey, float v);
    std::int32_t SumOfInts(const char* const (&keys)[4]) const;
};

}  // namespace gorlanth
