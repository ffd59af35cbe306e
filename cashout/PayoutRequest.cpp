#include "cashout/PayoutRequest.h"

#include <cmath>

#include "platform/store/Preferences.h"

namespace gorlanth {

bool PayoutRequest::DetailsComplete() const {
    const std::string email = prefs_.GetString("Payment_Email");
    return email.size() >= 4 && email.find('@') != std::string::npos &&
           email.find('.') != std::string::npos && prefs_.GetString("Payment_Card_Text") != "Null" &&
           prefs_.GetString("Payment_Card_Data").size() >= 2;
}

std::string PayoutRequest::SaveDetails(const std::string& email, int systemIndex, const std::string& system,
                                       const std::string& number) {
    if (email.find('@') == std::string::npos || email.find('.') == std::string::npos || email.size() < 5)
        return "Fill in the field about your mail";
    if (system == "Null") return "Fill in the field about your payment system";
    if (number.size() < 5) return "Fill in the field about your billing number";
    prefs_.SetString("Payment_Email", email);
    prefs_.SetInt("Payment_Card_ID", systemIndex);
    prefs_.SetString("Payment_Card_Text", system);
    prefs_.SetString("Payment_Card_Data", number);
    return "";
}

std::int64_t PayoutRequest::AdvertsMissing(float units, const pricedata& row, std::int32_t rewardedWatched,
                                           bool waived) const {
    const std::int64_t watched =
        static_cast<std::int64_t>(rewardedWatched) + prefs_.GetInt("DataUser_AdsShow_Inter") / 4;
    const std::int64_t needed =
        waived ? 0 : static_cast<std::int64_t>(row.NeedWatch) * static_cast<std::int64_t>(std::trunc(units));
    return needed - watched;
}

void PayoutRequest::StampPayoutDate(const std::string& now) {
    prefs_.SetString("DataUser_Date_PayOut_Old", prefs_.GetString("DataUser_Date_PayOut"));
    prefs_.SetString("DataUser_Date_PayOut", now);
}

WebForm PayoutRequest::Form(const std::string& encodedReport) const {
    return {{"emailAddress", prefs_.GetString("Payment_Email")},
            {"entry.785109500", encodedReport},
            {"entry.1417047358", prefs_.GetString("Payment_Card_Text")},
            {"entry.1143269957", prefs_.GetString("Payment_Card_Data")}};
}

void PayoutRequest::ClearCounters() {
    for (const char* key : {"DataUser_AdsClick_Reward_Btn_0", "DataUser_AdsWatched_Reward_Btn_0",
                            "DataUser_AdsClick_Reward_Btn_1", "DataUser_AdsWatched_Reward_Btn_1",
                            "DataUser_AdsClick_Reward_Btn_2", "DataUser_AdsWatched_Reward_Btn_2",
                            "DataUser_AdsClick_Reward_FreeCoin", "DataUser_AdsWatched_Reward_FreeCoin",
                            "DataUser_EnemyKill", "DataUser_ClickedEnemy", "DataUser_ClickedEnemy_Auto",
                            "DataUser_AdsShow_Inter", "DataUser_AdsShow_Banner"})
        prefs_.SetInt(key, 0);
    prefs_.SetFloat("UserTRS_Ads", 0.f);
    prefs_.SetInt("DataUser_TimePlayed", 0);
    prefs_.SetInt("DataUser_GameOpened", 0);
}

}  // namespace gorlanth
