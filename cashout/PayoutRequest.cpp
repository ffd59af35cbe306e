// SPDX-License-Identifier: MIT
#include "cashout/PayoutRequest.h"

#include <cmath>

#include "core/PrefKeys.h"
#include "localization/ShownText.h"
#include "platform/net/Origin.h"
#include "platform/store/Preferences.h"
#include "platform/util/Text.h"

namespace gorlanth {

// Handles the profile side of a payout request, with the preferences as the state its methods
// share. The details typed by the player are checked and stored first; the completeness test and
// the posted form later read them back from the same keys. FormPost wraps the form fields into one
// POST. The advert balance draws on a counter that ClearCounters sets back to zero, so the reset
// has to come after the adverts have been checked.
bool PayoutRequest::DetailsComplete() const {
    const std::string email = Read(prefs_, keys::Payment_Email);
    return Utf8Length(email) >= 4 && email.find('@') != std::string::npos &&
           email.find('.') != std::string::npos && Read(prefs_, keys::Payment_Card_Text) != "Null" &&
           Utf8Length(Read(prefs_, keys::Payment_Card_Data)) >= 2;
}

std::string PayoutRequest::SaveDetails(const std::string& email, int systemIndex, const std::string& system,
                                       const std::string& number) {
    // All the checks come before the first write, so details that are turned down leave the stored
    // ones as they were. The limits are at least as strict as those of DetailsComplete, so
    // whatever is stored here passes there too.
    if (email.find('@') == std::string::npos || email.find('.') == std::string::npos || Utf8Length(email) < 5)
        return Shown(shown::kFillMail);
    if (system == "Null") return Shown(shown::kFillPaySystem);
    if (Utf8Length(number) < 5) return Shown(shown::kFillBilling);
    Write(prefs_, keys::Payment_Email, email);
    Write(prefs_, keys::Payment_Card_ID, systemIndex);
    Write(prefs_, keys::Payment_Card_Text, system);
    Write(prefs_, keys::Payment_Card_Data, number);
    return "";
}

std::int64_t PayoutRequest::AdvertsMissing(float units, const pricedata& row, std::int32_t rewardedWatched,
                                           bool waived) const {
    const std::int64_t watched =
        static_cast<std::int64_t>(rewardedWatched) + Read(prefs_, keys::DataUser_AdsShow_Inter) / 4;
    // The fraction of a unit is dropped before the multiplication. With NeedWatch 3 and 2.7 units,
    // 6 adverts are needed; 4 rewarded ones and 9 interstitials count as 4 + 2, which leaves 0
    // missing.
    const std::int64_t needed =
        waived ? 0 : static_cast<std::int64_t>(row.NeedWatch) * static_cast<std::int64_t>(std::trunc(units));
    return needed - watched;
}

void PayoutRequest::StampPayoutDate(const std::string& now) {
    // The old date has to be moved before the new one is written, or both keys would hold `now`.
    Write(prefs_, keys::DataUser_Date_PayOut_Old, Read(prefs_, keys::DataUser_Date_PayOut));
    Write(prefs_, keys::DataUser_Date_PayOut, now);
}

WebForm PayoutRequest::Form(const std::string& encodedReport) const {
    return {{"emailAddress", Read(prefs_, keys::Payment_Email)},
            {"entry.785109500", encodedReport},
            {"entry.1417047358", Read(prefs_, keys::Payment_Card_Text)},
            {"entry.1143269957", Read(prefs_, keys::Payment_Card_Data)}};
}

WebRequestInfo PayoutRequest::FormPost(const std::string& url, const std::string& encodedReport,
                                       const std::string& servicesAddress, const std::string& token) const {
    WebRequestInfo info;
    info.method = "POST";
    info.url = url;
    info.headers.emplace_back("Content-Type: application/x-www-form-urlencoded");
    if (!token.empty() && SameOrigin(url, servicesAddress))
        info.headers.push_back("Authorization: Bearer " + token);
    info.body = EncodeForm(Form(encodedReport));
    return info;
}

void PayoutRequest::ClearCounters() {
    for (IntKey key :
         {keys::DataUser_AdsClick_Reward_Btn_0, keys::DataUser_AdsWatched_Reward_Btn_0,
          keys::DataUser_AdsClick_Reward_Btn_1, keys::DataUser_AdsWatched_Reward_Btn_1,
          keys::DataUser_AdsClick_Reward_Btn_2, keys::DataUser_AdsWatched_Reward_Btn_2,
          keys::DataUser_AdsClick_Reward_FreeCoin, keys::DataUser_AdsWatched_Reward_FreeCoin,
          keys::DataUser_EnemyKill, keys::DataUser_ClickedEnemy, keys::DataUser_ClickedEnemy_Auto,
          keys::DataUser_AdsShow_Inter, keys::DataUser_AdsShow_Banner})
        Write(prefs_, key, 0);
    Write(prefs_, keys::UserTRS_Ads, 0.f);
    // The keys ending in `_Total` are left alone, so those figures in the report run on past an
    // accepted request.
    Write(prefs_, keys::DataUser_TimePlayed, 0);
    Write(prefs_, keys::DataUser_GameOpened, 0);
}

}  // namespace gorlanth
