#include "cashout/PlayerReport.h"

#include "cashout/PromoCode.h"
#include "core/ProfileCounter.h"
#include "platform/store/Preferences.h"
#include "platform/util/Culture.h"

namespace gorlanth {

namespace {

constexpr const char* kAdsWatched[4] = {
    "DataUser_AdsWatched_Reward_Btn_0", "DataUser_AdsWatched_Reward_Btn_1",
    "DataUser_AdsWatched_Reward_Btn_2", "DataUser_AdsWatched_Reward_FreeCoin"};
constexpr const char* kAdsClicked[4] = {"DataUser_AdsClick_Reward_Btn_0", "DataUser_AdsClick_Reward_Btn_1",
                                        "DataUser_AdsClick_Reward_Btn_2",
                                        "DataUser_AdsClick_Reward_FreeCoin"};

}  // namespace

float PlayerReport::RaiseSum(const char* sumKey, const char* revenueKey, float units) {
    const float sum = prefs_.GetFloat(sumKey) + units;
    prefs_.SetFloat(sumKey, sum);
    return prefs_.GetFloat(revenueKey) - sum;
}

float PlayerReport::RaiseProfit(float units) {
    return RaiseSum("UserP", "UserTR_Ads", units);
}

float PlayerReport::RaiseSessionProfit(float units) {
    return RaiseSum("UserPS", "UserTRS_Ads", units);
}

std::string PlayerReport::TotalRevenue() const {
    return culture_.FormatFixed(prefs_.GetFloat("UserTR_Ads"), 3);
}

std::string PlayerReport::TotalRevenueSession() const {
    return culture_.FormatFixed(prefs_.GetFloat("UserTRS_Ads"), 3);
}

std::int32_t PlayerReport::SumOfInts(const char* const (&keys)[4]) const {
    // Held at the 32-bit ends rather than wrapping into a negative count.
    std::int32_t sum = 0;
    for (const char* key : keys) sum = AddClamped(sum, prefs_.GetInt(key));
    return sum;
}

std::int32_t PlayerReport::AdsWatched() const {
    return SumOfInts(kAdsWatched);
}

std::int32_t PlayerReport::AdsClicked() const {
    return SumOfInts(kAdsClicked);
}

std::string PlayerReport::Text(float v, const pricedata& row, const Game& game) {
    const Preferences& p = prefs_;
    const Culture& culture = culture_;
    auto number = [&](float value) { return culture.FormatNumber(value); };
    auto whole = [&](long long value) { return culture.FormatInt(value); };
    auto integer = [&](const char* key) { return whole(p.GetInt(key)); };
    auto text = [&](const char* key) { return p.GetString(key); };
    auto stored = [&](const char* key) { return p.GetFloat(key); };

    // The two profit totals write the profile: one each, in this order, before anything else is read.
    const float profit = RaiseProfit(v);
    const float profitSession = RaiseSessionProfit(v);
    const std::int32_t ads = AdsWatched();
    const float stars = v * PromoCode::kStarsPerUnit;

    std::string r;
    r += "ID - " + number(v) + "$ - " + number(v * row.ToUSD) + "(" + text("Data_Country_Currency") + "/" +
         text("Data_Country_Currency_Duplicate") + ")";
    r += "\n$Profit - [" + number(profit) + "*" + number(profitSession) + "]";
    r += "\n$Revenue - " + TotalRevenue() + "*" + TotalRevenueSession();
    r += "\n$Rev. Ads - " + culture.FormatFixed(stored("UserTR_Ads"), 3) + "*" +
         culture.FormatFixed(stored("UserTRS_Ads"), 3) + " - [" + whole(ads) + "]";
    r += "\nAds R*B - [" + whole(AdsClicked()) + "*" + whole(ads) + "] - [" +
         integer("DataUser_AdsShow_Banner") + "]";
    r += "\nOfferwall - [" + integer("Data_Mode_Offerwall_Count") + "*" +
         integer("Data_Mode_Offerwall_Credits_Total") + "*" + integer("Data_Mode_Offerwall_Credits_Income") +
         "]";
    r += "\nGameInfo - " + integer("DataUser_ClickedEnemy") + "*" + integer("DataUser_EnemyKill") + "*" +
         integer("DataUser_ClickedEnemy_Auto");
    r += "\nBuff - " + integer("Buff_x3") + "*" + integer("Buff_Point") + "*" + integer("Buff_MoreClick");
    const std::int32_t playedTotal = p.GetInt("DataUser_TimePlayed_Total");
    const std::int32_t played = p.GetInt("DataUser_TimePlayed");
    r += "\nTime - [" + integer("DataUser_GameOpened_Total") + "*" + integer("DataUser_GameOpened") +
         "] - [" + whole(playedTotal) + "*" + whole(played) + "] - [" +
         culture.FormatFixed(static_cast<float>(playedTotal) / 3600.f, 2) + "*" +
         culture.FormatFixed(static_cast<float>(played) / 3600.f, 2) + "]";
    r += "\nVouchers - [" + whole(static_cast<long long>(p.GetInt("Vouchers_Used")) + 1) + "*" +
         number(stars) + "*" + number(row.ToUSD) + "] - [" + text("PromoCode_Referral") + "*" +
         integer("PromoCode_Referral_Reward") + "]";
    const std::int32_t balance = p.GetInt("DataUser_CurrencyStar");
    r += "\nCurrency - " + whole(balance) + "*" + number(static_cast<float>(balance) - stars);
    r += "\nGameData - " + text("Data_Country") + "*" + text("Data_Country_Duplicate") + "*" +
         game.systemLanguage + "*" + GORLANTH_VERSION + "*(" + whole(game.bundleVersion) + ")";
    r += "\nID - " + text("DataUser_Name") + "*" + text("DataUser_DeviceID");
    r += "\nIP - " + text("Data_Country_IP") + "**" + text("Data_Country_IP_Duplicate");
    r += "\nDate - " + text("DataUser_Date_Registration") + "**" + text("DataUser_Date_PayOut") + "**" +
         text("DataUser_Date_PayOut_Old");
    return r;
}

}  // namespace gorlanth
