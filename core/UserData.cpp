// SPDX-License-Identifier: MIT
#include "core/UserData.h"

#include <algorithm>

#include "core/PrefKeys.h"
#include "core/ProfileCounter.h"
#include "platform/analytics/Analytics.h"
#include "platform/device/DeviceIdentity.h"
#include "platform/engine/Engine.h"
#include "platform/log/DebugLog.h"
#include "platform/store/Preferences.h"
#include "platform/util/Md5.h"

namespace gorlanth {

// Keeps the player's profile in the preference store and shows the Stars balance. OnCreate fills a
// new profile, makes sure a device identifier is stored and counts the start; OnFirstRun then
// shows the balance and starts the one-second play timer. The class holds no copy of the balance:
// the currency methods work on the stored value and refresh the label through UpdateCurrency.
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
    Write(p, keys::CurrentEnemyID, 0);
    Write(p, keys::CurrentEnemyHealth, 169);
    Write(p, keys::Buff_x3, 0);
    Write(p, keys::Buff_Point, 0);
    Write(p, keys::Buff_MoreClick, 0);
    Write(p, keys::DataUser_CurrencyStar, 0);
    Write(p, keys::CurrentClick, 7);
    Write(p, keys::StMusic, "True");
    Write(p, keys::DataUser_Date_Registration,
          GetEngine().GetCulture().FormatDateTime(GetEngine().UtcNow(), "dd/MM/yyyy HH:mm:ss"));
    Write(p, keys::DataUser_Name,
          "Player_" + std::to_string(GetEngine().GetRandom().RangeInclusive(100000, 999998)));
    Write(p, keys::DataUser_Banned, "False");
    // The `_Total` counterparts of this counter and of the time played are not written here, so
    // this block leaves them alone.
    Write(p, keys::DataUser_GameOpened, 0);
    Write(p, keys::DataUser_ClickedEnemy, 0);
    Write(p, keys::DataUser_TimePlayed, 0);
    for (IntKey key : {keys::DataUser_AdsClick_Reward_Btn_0, keys::DataUser_AdsClick_Reward_Btn_1,
                       keys::DataUser_AdsClick_Reward_Btn_2, keys::DataUser_AdsClick_Reward_FreeCoin,
                       keys::DataUser_AdsWatched_Reward_Btn_0, keys::DataUser_AdsWatched_Reward_Btn_1,
                       keys::DataUser_AdsWatched_Reward_Btn_2, keys::DataUser_AdsWatched_Reward_FreeCoin})
        Write(p, key, 0);
    Write(p, keys::DataUser_AdsShow_Inter, 0);
    Write(p, keys::DataUser_AdsShow_Banner, 0);
    Write(p, keys::DataUser_EnemyKill, 0);
    // Written last: if an earlier write throws, the flag still reads 0 and the next OnCreate fills
    // the whole profile again.
    Write(p, keys::FirstStart, 1);
}

void UserData::OnCreate() {
    Preferences& p = GetEngine().Prefs();
    if (Read(p, keys::FirstStart) == 0) WriteFirstStartValues();
    // An existing identifier is never replaced, even an empty one.
    if (!Has(p, keys::DataUser_DeviceID)) {
        Write(p, keys::DataUser_DeviceID, generateDeviceUniqueIdentifier(false));
        DebugLog::Get().Info("DeviceID - " + Read(p, keys::DataUser_DeviceID));
    }
    // Must follow the first-start block, which sets this counter to 0; a new profile therefore
    // ends its first OnCreate at 1.
    AddToProfileInt(p, keys::DataUser_GameOpened, 1);
    AddToProfileInt(p, keys::DataUser_GameOpened_Total, 1);
}

void UserData::OnFirstRun() {
    UpdateCurrency();
    Schedule("UpdateTimePlayed", &UserData::UpdateTimePlayed, 1.f, 1.f);
}

void UserData::CurrencyPlus(int Amount) {
    AddToProfileInt(GetEngine().Prefs(), keys::DataUser_CurrencyStar, Amount);
    // A negative amount lowers the balance but leaves the total untouched, so the total never
    // falls through this method.
    if (Amount > 0) AddToProfileInt(GetEngine().Prefs(), keys::DataUser_CurrencyStar_Total, Amount);
    UpdateCurrency();
}

void UserData::CurrencyMinus(int Amount) {
    Preferences& p = GetEngine().Prefs();
    const std::int64_t balance = Read(p, keys::DataUser_CurrencyStar);
    // 64-bit arithmetic keeps the subtraction from overflowing. With 3 Stars, a deduction of 5
    // gives -2 and becomes 0; with -4 it gives -9 and goes back to -4. A negative amount skips the
    // floor and adds.
    std::int64_t next = balance - Amount;
    // A deduction never takes the balance below zero, and does not deepen one that is already negative.
    if (Amount > 0 && next < 0) next = std::min<std::int64_t>(balance, 0);
    Write(p, keys::DataUser_CurrencyStar, AddClamped(0, next));
    UpdateCurrency();
}

void UserData::UpdateCurrency() {
    std::int32_t balance = Read(GetEngine().Prefs(), keys::DataUser_CurrencyStar);
    if (TCoin) TCoin->SetText(FormatN0(balance));
}

// Counts its own calls, not measured time, so the counters match seconds only while the schedule
// runs it once a second.
void UserData::UpdateTimePlayed() {
    Engine& e = GetEngine();
    AddToProfileInt(e.Prefs(), keys::DataUser_TimePlayed, 1);
    AddToProfileInt(e.Prefs(), keys::DataUser_TimePlayed_Total, 1);
    e.GetAnalytics().LogEvent(std::string(keys::DataUser_TimePlayed.text), 1);
    // This event carries the balance, not one occurrence.
    e.GetAnalytics().LogEvent(std::string(keys::DataUser_CurrencyStar.text),
                              Read(e.Prefs(), keys::DataUser_CurrencyStar));
}

std::string UserData::generateDeviceUniqueIdentifier(bool /*oldBehavior*/) {
    DeviceIdentity& device = GetEngine().Device();
    std::string text;
    bool telephonyAnswered = false;
    try {
        text = device.TelephonyDeviceId().value_or("");
        // Reached only when the call returned. A telephony id that is missing without an exception
        // also counts as an answer, so the secure id is skipped and the address file comes next.
        telephonyAnswered = true;
    } catch (const std::exception&) {
        // No permission or no telephony: fall back to the secure id.
    }
    if (!telephonyAnswered) text = device.SecureId().value_or("");
    if (text.empty()) {
        auto line = device.AddressFileFirstLine();
        text = line ? *line : std::string(32, '0');
        // "aa:bb:cc" becomes "aabbcc". An empty first line leaves the text empty, and the
        // identifier is then empty as well.
        std::erase(text, ':');
    }
    return getMd5Hash(text);
}

std::string UserData::getMd5Hash(const std::string& input) {
    return input.empty() ? std::string() : Md5Hex(input);
}

}  // namespace gorlanth
