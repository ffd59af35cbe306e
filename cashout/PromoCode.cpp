#include "cashout/PromoCode.h"

#include <stdexcept>

#include "cashout/GameBundleVersion.h"
#include "cashout/Rc4.h"
#include "core/ProfileCounter.h"
#include "platform/engine/Engine.h"
#include "platform/store/Preferences.h"

namespace gorlanth {

namespace {

constexpr const char* kAdsWatched[4] = {
    "DataUser_AdsWatched_Reward_Btn_0", "DataUser_AdsWatched_Reward_Btn_1",
    "DataUser_AdsWatched_Reward_Btn_2", "DataUser_AdsWatched_Reward_FreeCoin"};
constexpr const char* kAdsClicked[4] = {"DataUser_AdsClick_Reward_Btn_0", "DataUser_AdsClick_Reward_Btn_1",
                                        "DataUser_AdsClick_Reward_Btn_2",
                                        "DataUser_AdsClick_Reward_FreeCoin"};

}  // namespace

void PromoCode::Describe(ClassBuilder<PromoCode>& c) {
    c.Field("Slider", &PromoCode::Slider)
        .Field("pricecode", &PromoCode::pricecode)
        .Op("GetData", &PromoCode::GetData)
        .Op("GetTotalP", &PromoCode::GetTotalP)
        .Op("GetTotalPSession", &PromoCode::GetTotalPSession)
        .Op("GetTotalRevenue", &PromoCode::GetTotalRevenue)
        .Op("GetTotalRevenueSession", &PromoCode::GetTotalRevenueSession)
        .Op("GetTotalAds", &PromoCode::GetTotalAds)
        .Op("GetTotalAdsClick", &PromoCode::GetTotalAdsClick);
}

std::vector<std::uint8_t> PromoCode::Encrypt(const std::vector<std::uint8_t>& pwd,
                                             const std::vector<std::uint8_t>& data) {
    return Rc4(pwd, data);
}

std::vector<std::uint8_t> PromoCode::Decrypt(const std::vector<std::uint8_t>& pwd,
                                             const std::vector<std::uint8_t>& data) {
    return Rc4(pwd, data);
}

float PromoCode::Amount() const {
    if (!Slider) throw std::logic_error("PromoCode - no Slider to read the amount from");
    return Slider->Value();
}

float PromoCode::RaiseSum(const char* sumKey, const char* revenueKey, float v) {
    Preferences& p = GetEngine().Prefs();
    const float sum = p.GetFloat(sumKey) + v;
    p.SetFloat(sumKey, sum);
    return p.GetFloat(revenueKey) - sum;
}

float PromoCode::GetTotalP() {
    return RaiseSum("UserP", "UserTR_Ads", Amount());
}

float PromoCode::GetTotalPSession() {
    return RaiseSum("UserPS", "UserTRS_Ads", Amount());
}

std::string PromoCode::GetTotalRevenue() {
    return GetEngine().GetCulture().FormatFixed(GetEngine().Prefs().GetFloat("UserTR_Ads"), 3);
}

std::string PromoCode::GetTotalRevenueSession() {
    return GetEngine().GetCulture().FormatFixed(GetEngine().Prefs().GetFloat("UserTRS_Ads"), 3);
}

std::int32_t PromoCode::SumOfInts(const char* const (&keys)[4]) const {
    const Preferences& p = GetEngine().Prefs();
    // Held at the 32-bit ends rather than wrapping into a negative count.
    std::int32_t sum = 0;
    for (const char* key : keys) sum = AddClamped(sum, p.GetInt(key));
    return sum;
}

std::int32_t PromoCode::GetTotalAds() {
    return SumOfInts(kAdsWatched);
}

std::int32_t PromoCode::GetTotalAdsClick() {
    return SumOfInts(kAdsClicked);
}

std::string PromoCode::GetData() {
    const float v = Amount();
    if (!pricecode) throw std::logic_error("PromoCode - no price row to build the report with");
    const pricedata row = *pricecode;

    Engine& engine = GetEngine();
    const Preferences& p = engine.Prefs();
    const Culture& culture = engine.GetCulture();
    auto number = [&](float value) { return culture.FormatNumber(value); };
    auto whole = [&](long long value) { return culture.FormatInt(value); };
    auto integer = [&](const char* key) { return whole(p.GetInt(key)); };
    auto text = [&](const char* key) { return p.GetString(key); };
    auto stored = [&](const char* key) { return p.GetFloat(key); };

    // The two profit totals write the profile: one each, in this order, before anything else is read.
    const float profit = RaiseSum("UserP", "UserTR_Ads", v);
    const float profitSession = RaiseSum("UserPS", "UserTRS_Ads", v);
    const std::int32_t ads = GetTotalAds();
    const float stars = v * kStarsPerUnit;

    std::string r;
    r += "ID - " + number(v) + "$ - " + number(v * row.ToUSD) + "(" + text("Data_Country_Currency") + "/" +
         text("Data_Country_Currency_Duplicate") + ")";
    r += "\n$Profit - [" + number(profit) + "*" + number(profitSession) + "]";
    r += "\n$Revenue - " + GetTotalRevenue() + "*" + GetTotalRevenueSession();
    r += "\n$Rev. Ads - " + culture.FormatFixed(stored("UserTR_Ads"), 3) + "*" +
         culture.FormatFixed(stored("UserTRS_Ads"), 3) + " - [" + whole(ads) + "]";
    r += "\nAds R*B - [" + whole(GetTotalAdsClick()) + "*" + whole(ads) + "] - [" +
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
         engine.Services().systemLanguage + "*" + GORLANTH_VERSION + "*(" + whole(kGameBundleVersion) + ")";
    r += "\nID - " + text("DataUser_Name") + "*" + text("DataUser_DeviceID");
    r += "\nIP - " + text("Data_Country_IP") + "**" + text("Data_Country_IP_Duplicate");
    r += "\nDate - " + text("DataUser_Date_Registration") + "**" + text("DataUser_Date_PayOut") + "**" +
         text("DataUser_Date_PayOut_Old");
    return r;
}

}  // namespace gorlanth
