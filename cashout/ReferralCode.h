// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "services/promocode.h"

namespace gorlanth {

/// Referral codes in the remote promo list: rows of the type "Hype", matched without regard to case.
class ReferralCode {
  public:
    /// A code's name as it is compared and stored (in "PromoCode_Referral"): in lower case.
    static std::string Key(const std::string& name);
    /// The first referral row of `list` named `typed`, else nullptr.
    static const promocode* Find(const List_PromoCode& list, const std::string& typed);
    /// Whether `redeemed` (a stored key) names a referral row that lets a payout go without watched adverts.
    static bool WaivesAdverts(const List_PromoCode& list, const std::string& redeemed);
};

}  // namespace gorlanth
