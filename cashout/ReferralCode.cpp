#include "cashout/ReferralCode.h"

#include <algorithm>
#include <cctype>

namespace gorlanth {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::string ReferralCode::Key(const std::string& name) {
    return Lower(name);
}

const promocode* ReferralCode::Find(const List_PromoCode& list, const std::string& typed) {
    const std::string key = Lower(typed);
    for (const promocode& row : list.promocode)
        if (row.Type == "Hype" && Lower(row.Name) == key) return &row;
    return nullptr;
}

bool ReferralCode::WaivesAdverts(const List_PromoCode& list, const std::string& redeemed) {
    for (const promocode& row : list.promocode)
        if (row.Type == "Hype" && Lower(row.Name) == redeemed && row.Ads == "No") return true;
    return false;
}

}  // namespace gorlanth
