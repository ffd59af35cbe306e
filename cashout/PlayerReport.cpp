// SPDX-License-Identifier: MIT
#include "cashout/PlayerReport.h"

#include "cashout/PromoCode.h"
#include "core/PrefKeys.h"
#include "core/ProfileCounter.h"
#include "platform/store/Preferences.h"
#include "platform/util/Culture.h"

namespace gorlanth {

namespace {

// Builds the text report about the player from the profile, and in doing so moves two running sums
// forward. RaiseSum adds the asked units to a stored sum and returns what the matching revenue
// leaves over it; Text does this for both sums first, then reads the other values and appends line
// after line. The advert counts go through SumOfInts over the two key tables here. Since Text
// writes the profile, building the same report twice counts the units twice.
constexpr IntKey kAdsWatched[4] = {
    keys::DataUser_AdsWatched_Reward_Btn_0, keys::DataUser_AdsWatched_Reward_Btn_1,
    keys::DataUser_AdsWatched_Reward_Btn_2, keys::DataUser_AdsWatched_Reward_FreeCoin};
// The same four sources in the same order as kAdsWatched. A new source needs an entry in both
// tables, and the size 4 in the parameter of SumOfInts has to change with them.
constexpr IntKey kAdsClicked[4] = {keys::DataUser_AdsClick_Reward_Btn_0, keys::DataUser_AdsClick_Reward_Btn_1,
                                   keys::DataUser_AdsClick_Reward_Btn_2,
                                   keys::DataUser_AdsClick_Reward_FreeCoin};

}  // namespace

float PlayerReport::RaiseSum(FloatKey sumKey, FloatKey revenueKey, float units) {
    const float sum = Read(prefs_, sumKey) + units;
    Write(prefs_, sumKey, sum);
    return Read(prefs_, revenueKey) - sum;
}

float PlayerReport::RaiseProfit(float units) {
    return RaiseSum(keys::UserP, keys::UserTR_Ads, units);
}

float PlayerReport::RaiseSessionProfit(float units) {
    return RaiseSum(keys::UserPS, keys::UserTRS_Ads, units);
}

std::string PlayerReport::TotalRevenue() const {
    return culture_.FormatFixed(Read(prefs_, keys::UserTR_Ads), 3);
}

std::string PlayerReport::TotalRevenueSession() const {
    return culture_.FormatFixed(Read(prefs_, keys::UserTRS_Ads), 3);
}

std::int32_t PlayerReport::SumOfInts(const IntKey (&counters)[4]) const {
    // Held at the 32-bit ends rather than wrapping into a negative count.
    std::int32_t sum = 0;
    for (IntKey key : counters) sum = AddClamped(sum, Read(prefs_, key));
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
    auto integer = [&](IntKey key) { return whole(Read(p, key)); };
    auto text = [&](TextKey key) { return Read(p, key); };
    auto stored = [&](FloatKey key) { return Read(p, key); };

    // The two profit totals write the profile: one each, in this order, before anything else is read.
    const float profit = RaiseProfit(v);
    const float profitSession = RaiseSessionProfit(v);
    // Read once, because the figure stands in both the revenue line and the advert line.
    const std::int32_t ads = AdsWatched();
    const float stars = v * PromoCode::kStarsPerUnit;

    std::string r;
    r += "ID - " + number(v) + "$ - " + number(v * row.ToUSD) + "(" + text(keys::Data_Country_Currency) +
         "/" + text(keys::Data_Country_Currency_Duplicate) + ")";
    r += "\n$Profit - [" + number(profit) + "*" + number(profitSession) + "]";
    r += "\n$Revenue - " + TotalRevenue() + "*" + TotalRevenueSession();
    r += "\n$Rev. Ads - " + culture.FormatFixed(stored(keys::UserTR_Ads), 3) + "*" +
         culture.FormatFixed(stored(keys::UserTRS_Ads), 3) + " - [" + whole(ads) + "]";
    r += "\nAds R*B - [" + whole(AdsClicked()) + "*" + whole(ads) + "] - [" +
         integer(keys::DataUser_AdsShow_Banner) + "]";
    r += "\nOfferwall - [" + integer(keys::Data_Mode_Offerwall_Count) + "*" +
         integer(keys::Data_Mode_Offerwall_Credits_Total) + "*" +
         integer(keys::Data_Mode_Offerwall_Credits_Income) + "]";
    r += "\nGameInfo - " + integer(keys::DataUser_ClickedEnemy) + "*" + integer(keys::DataUser_EnemyKill) +
         "*" + integer(keys::DataUser_ClickedEnemy_Auto);
    r += "\nBuff - " + integer(keys::Buff_x3) + "*" + integer(keys::Buff_Point) + "*" +
         integer(keys::Buff_MoreClick);
    // Both play times are written twice, as stored and divided by 3600 with two decimals: a stored
    // 5400 gives 5400 and one and a half, with the decimal sign of the culture.
    const std::int32_t playedTotal = Read(p, keys::DataUser_TimePlayed_Total);
    const std::int32_t played = Read(p, keys::DataUser_TimePlayed);
    r += "\nTime - [" + integer(keys::DataUser_GameOpened_Total) + "*" + integer(keys::DataUser_GameOpened) +
         "] - [" + whole(playedTotal) + "*" + whole(played) + "] - [" +
         culture.FormatFixed(static_cast<float>(playedTotal) / 3600.f, 2) + "*" +
         culture.FormatFixed(static_cast<float>(played) / 3600.f, 2) + "]";
    // The stored count is widened before 1 is added, so a value at the 32-bit maximum does not
    // overflow.
    r += "\nVouchers - [" + whole(static_cast<long long>(Read(p, keys::Vouchers_Used)) + 1) + "*" +
         number(stars) + "*" + number(row.ToUSD) + "] - [" + text(keys::PromoCode_Referral) + "*" +
         integer(keys::PromoCode_Referral_Reward) + "]";
    const std::int32_t balance = Read(p, keys::DataUser_CurrencyStar);
    // The request's stars are still in the balance when the report is built, so the second figure
    // takes them off here. A balance of 500 and a price of 120 stars reads 500*380.
    r += "\nCurrency - " + whole(balance) + "*" + number(static_cast<float>(balance) - stars);
    r += "\nGameData - " + text(keys::Data_Country) + "*" + text(keys::Data_Country_Duplicate) + "*" +
         game.systemLanguage + "*" + GORLANTH_VERSION + "*(" + whole(game.bundleVersion) + ")";
    r += "\nID - " + text(keys::DataUser_Name) + "*" + text(keys::DataUser_DeviceID);
    r += "\nIP - " + text(keys::Data_Country_IP) + "**" + text(keys::Data_Country_IP_Duplicate);
    r += "\nDate - " + text(keys::DataUser_Date_Registration) + "**" + text(keys::DataUser_Date_PayOut) +
         "**" + text(keys::DataUser_Date_PayOut_Old);
    return r;
}

}  // namespace gorlanth
