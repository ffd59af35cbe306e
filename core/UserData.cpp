#include "core/UserData.h"

#include <algorithm>

#include "core/ProfileCounter.h"
#include "platform/analytics/Analytics.h"
#include "platform/device/DeviceIdentity.h"
#include "platform/engine/Engine.h"
#include "platform/log/DebugLog.h"
#include "platform/store/Preferences.h"
#include "platform/util/Md5.h"

namespace gorlanth {

void UserData::Describe(ClassBuilder<UserData>& c) {
    c.Field("TCoin", &UserData::TCoin)
        .Op("CurrencyPlus", &UserData::CurrencyPlus)
        .Op("CurrencyMinus", &UserData::CurrencyMinus)
        .Op("UpdateCurrency", &UserData::UpdateCurrency)
        .Op("UpdateTimePlayed", &UserData::UpdateTimePlayed)
        .Op("generateDeviceUniqueIdentifier", &UserData::generateDeviceUniqueIdentifier);
}

void UserData::WriteFirstStartValues() {
    Preferences& p = GetEngine().Prefs();
    p.SetInt("CurrentEnemyID", 0);
    p.SetInt("CurrentEnemyHealth", 169);
    p.SetInt("Buff_x3", 0);
    p.SetInt("Buff_Point", 0);
    p.SetInt("Buff_MoreClick", 0);
    p.SetInt("DataUser_CurrencyStar", 0);
    p.SetInt("CurrentClick", 7);
    p.SetString("StMusic", "True");
    p.SetString("DataUser_Date_Registration",
                GetEngine().GetCulture().FormatDateTime(GetEngine().UtcNow(), "dd/MM/yyyy HH:mm:ss"));
    p.SetString("DataUser_Name",
                "Player_" + std::to_string(GetEngine().GetRandom().RangeInclusive(100000, 999998)));
    p.SetString("DataUser_Banned", "False");
    p.SetInt("DataUser_GameOpened", 0);
    p.SetInt("DataUser_ClickedEnemy", 0);
    p.SetInt("DataUser_TimePlayed", 0);
    for (const char* key : {"DataUser_AdsClick_Reward_Btn_0", "DataUser_AdsClick_Reward_Btn_1",
                            "DataUser_AdsClick_Reward_Btn_2", "DataUser_AdsClick_Reward_FreeCoin",
                            "DataUser_AdsWatched_Reward_Btn_0", "DataUser_AdsWatched_Reward_Btn_1",
                            "DataUser_AdsWatched_Reward_Btn_2", "DataUser_AdsWatched_Reward_FreeCoin"})
        p.SetInt(key, 0);
    p.SetInt("DataUser_AdsShow_Inter", 0);
    p.SetInt("DataUser_AdsShow_Banner", 0);
    p.SetInt("DataUser_EnemyKill", 0);
    p.SetInt("FirstStart", 1);
}

void UserData::OnCreate() {
    Preferences& p = GetEngine().Prefs();
    if (p.GetInt("FirstStart") == 0) WriteFirstStartValues();
    // An existing identifier is never replaced, even an empty one.
    if (!p.HasKey("DataUser_DeviceID")) {
        p.SetString("DataUser_DeviceID", generateDeviceUniqueIdentifier(false));
        DebugLog::Get().Info("DeviceID - " + p.GetString("DataUser_DeviceID"));
    }
    AddToProfileInt(p, "DataUser_GameOpened", 1);
    AddToProfileInt(p, "DataUser_GameOpened_Total", 1);
}

void UserData::OnFirstRun() {
    UpdateCurrency();
    Schedule("UpdateTimePlayed", &UserData::UpdateTimePlayed, 1.f, 1.f);
}

void UserData::CurrencyPlus(int Amount) {
    AddToProfileInt(GetEngine().Prefs(), "DataUser_CurrencyStar", Amount);
    UpdateCurrency();
}

void UserData::CurrencyMinus(int Amount) {
    Preferences& p = GetEngine().Prefs();
    const std::int64_t balance = p.GetInt("DataUser_CurrencyStar");
    std::int64_t next = balance - Amount;
    // A deduction never takes the balance below zero, and does not deepen one that is already negative.
    if (Amount > 0 && next < 0) next = std::min<std::int64_t>(balance, 0);
    p.SetInt("DataUser_CurrencyStar", AddClamped(0, next));
    UpdateCurrency();
}

void UserData::UpdateCurrency() {
    std::int32_t balance = GetEngine().Prefs().GetInt("DataUser_CurrencyStar");
    if (TCoin) TCoin->SetText(FormatN0(balance));
}

void UserData::UpdateTimePlayed() {
    Engine& e = GetEngine();
    AddToProfileInt(e.Prefs(), "DataUser_TimePlayed", 1);
    AddToProfileInt(e.Prefs(), "DataUser_TimePlayed_Total", 1);
    e.GetAnalytics().LogEvent("DataUser_TimePlayed", 1);
    e.GetAnalytics().LogEvent("DataUser_CurrencyStar", e.Prefs().GetInt("DataUser_CurrencyStar"));
}

std::string UserData::generateDeviceUniqueIdentifier(bool /*oldBehavior*/) {
    DeviceIdentity& device = GetEngine().Device();
    std::string text;
    bool telephonyAnswered = false;
    try {
        text = device.TelephonyDeviceId().value_or("");
        telephonyAnswered = true;
    } catch (const std::exception&) {
        // No permission or no telephony: fall back to the secure id.
    }
    if (!telephonyAnswered) text = device.SecureId().value_or("");
    if (text.empty()) {
        auto line = device.AddressFileFirstLine();
        text = line ? *line : std::string(32, '0');
        std::erase(text, ':');
    }
    return getMd5Hash(text);
}

std::string UserData::getMd5Hash(const std::string& input) {
    return input.empty() ? std::string() : Md5Hex(input);
}

}  // namespace gorlanth
