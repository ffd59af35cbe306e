// SPDX-License-Identifier: MIT
#include "cashout/ReferralCode.h"

#include "platform/util/Text.h"

namespace gorlanth {

// Finds referral rows in the promo list by lower-cased name, so "ABC" typed matches a row named
// "Abc".
std::string ReferralCode::Key(const std::string& name) {
    return AsciiLower(name);
}

const promocode* ReferralCode::Find(const List_PromoCode& list, const std::string& typed) {
    const std::string key = AsciiLower(typed);
    for (const promocode& row : list.promocode)
        if (row.Type == "Hype" && AsciiLower(row.Name) == key) return &row;
    return nullptr;
}

// `redeemed` is compared as it stands, so it must already be a lower-case key; one with a capital
// letter matches no row.
bool ReferralCode::WaivesAdverts(const List_PromoCode& list, const std::string& redeemed) {
    for (const promocode& row : list.promocode)
        if (row.Type == "Hype" && AsciiLower(row.Name) == redeemed && row.Ads == "No") return true;
    return false;
}

}  // namespace gorlanth
