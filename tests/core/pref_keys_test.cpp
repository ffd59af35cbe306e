// SPDX-License-Identifier: MIT
#include "core/PrefKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/store/memory/MemoryPreferences.h"

namespace gorlanth {
namespace {

// Pins down the link between a key constant, the text it is stored under and the type of its
// value. The static_asserts settle at compile time what Write accepts and what Read returns for a
// key type. The first test then writes through each listed key into an empty store and looks at
// the raw entry; the second goes the other way, storing by text and reading through the key.
// Together they guard saved profiles, where a changed text or type would leave a stored value
// unread.
template <class K, class V>
concept Writable = requires(Preferences& p, K key, V value) {
    Write(p, key, value);
};

// A key's type decides what may be written to it and what a read gives back, at compile time.
static_assert(Writable<IntKey, int> && Writable<FloatKey, float> && Writable<TextKey, std::string>);
// Writable only asks whether the call compiles, so nothing is stored here. Text is refused by a
// number key, whether it comes as a std::string or as a character pointer.
static_assert(!Writable<IntKey, std::string> && !Writable<FloatKey, const char*>);
static_assert(!Writable<TextKey, int> && !Writable<TextKey, float>);
// Read sits inside decltype and is never run, so declval can stand in for a store that does not
// exist. The type must match exactly; one that merely converts, such as int for float, fails.
static_assert(std::is_same_v<decltype(Read(std::declval<const Preferences&>(), keys::StMusic)), std::string>);
static_assert(std::is_same_v<decltype(Read(std::declval<const Preferences&>(), keys::UserTR_Ads)), float>);
static_assert(std::is_same_v<decltype(Read(std::declval<const Preferences&>(), keys::DataUser_CurrencyStar)),
                             std::int32_t>);

using AnyKey = std::variant<IntKey, FloatKey, TextKey>;
// Indexes of the stored value's alternatives in PrefValue.
constexpr std::size_t kInt = 0, kFloat = 1, kText = 2;

// One row of the catalogue. The key keeps its own type inside the variant, while text and type are
// written out by hand, so the check does not lean on the constant it is testing.
struct Stored {
    AnyKey key;
    const char* text;
    std::size_t type;
};

// Profiles written by earlier builds are read by these names and types: each constant must store its value
// under exactly this text, as exactly this type.
TEST(PrefKeysTest, EveryKeyStoresItsValueUnderItsOwnTextAndType) {
    // A new key needs a row here to be checked. The spelling of a text is part of the saved
    // format, odd ones such as CristmasEvent2021 included: changing it would make existing
    // profiles read as if the value had never been stored.
    const Stored catalogue[] = {
        {keys::FirstStart, "FirstStart", kInt},
        {keys::DataUser_CurrencyStar, "DataUser_CurrencyStar", kInt},
        {keys::CurrentEnemyID, "CurrentEnemyID", kInt},
        {keys::CurrentEnemyHealth, "CurrentEnemyHealth", kInt},
        {keys::CurrentClick, "CurrentClick", kInt},
        {keys::DataUser_ClickedEnemy, "DataUser_ClickedEnemy", kInt},
        {keys::DataUser_ClickedEnemy_Auto, "DataUser_ClickedEnemy_Auto", kInt},
        {keys::DataUser_EnemyKill, "DataUser_EnemyKill", kInt},
        {keys::Buff_x3, "Buff_x3", kInt},
        {keys::Buff_MoreClick, "Buff_MoreClick", kInt},
        {keys::Buff_Point, "Buff_Point", kInt},
        {keys::StMusic, "StMusic", kText},
        {keys::DataUser_Name, "DataUser_Name", kText},
        {keys::DataUser_Date_Registration, "DataUser_Date_Registration", kText},
        {keys::DataUser_DeviceID, "DataUser_DeviceID", kText},
        {keys::DataUser_Banned, "DataUser_Banned", kText},
        {keys::DataUser_GameOpened, "DataUser_GameOpened", kInt},
        {keys::DataUser_GameOpened_Total, "DataUser_GameOpened_Total", kInt},
        {keys::DataUser_TimePlayed, "DataUser_TimePlayed", kInt},
        {keys::DataUser_TimePlayed_Total, "DataUser_TimePlayed_Total", kInt},
        {keys::DataUser_AdsClick_Reward_Btn_0, "DataUser_AdsClick_Reward_Btn_0", kInt},
        {keys::DataUser_AdsClick_Reward_Btn_1, "DataUser_AdsClick_Reward_Btn_1", kInt},
        {keys::DataUser_AdsClick_Reward_Btn_2, "DataUser_AdsClick_Reward_Btn_2", kInt},
        {keys::DataUser_AdsClick_Reward_FreeCoin, "DataUser_AdsClick_Reward_FreeCoin", kInt},
        {keys::DataUser_AdsClick_Reward_Christmas, "DataUser_AdsClick_Reward_Christmas", kInt},
        {keys::DataUser_AdsWatched_Reward_Btn_0, "DataUser_AdsWatched_Reward_Btn_0", kInt},
        {keys::DataUser_AdsWatched_Reward_Btn_1, "DataUser_AdsWatched_Reward_Btn_1", kInt},
        {keys::DataUser_AdsWatched_Reward_Btn_2, "DataUser_AdsWatched_Reward_Btn_2", kInt},
        {keys::DataUser_AdsWatched_Reward_FreeCoin, "DataUser_AdsWatched_Reward_FreeCoin", kInt},
        {keys::DataUser_AdsWatched_Reward_Christmas, "DataUser_AdsWatched_Reward_Christmas", kInt},
        {keys::DataUser_AdsShow_Inter, "DataUser_AdsShow_Inter", kInt},
        {keys::DataUser_AdsShow_Banner, "DataUser_AdsShow_Banner", kInt},
        {keys::UserTR_Ads, "UserTR_Ads", kFloat},
        {keys::UserTRS_Ads, "UserTRS_Ads", kFloat},
        {keys::OpenGemsPanel, "OpenGemsPanel", kInt},
        {keys::Payment_Email, "Payment_Email", kText},
        {keys::Payment_Card_ID, "Payment_Card_ID", kInt},
        {keys::Payment_Card_Text, "Payment_Card_Text", kText},
        {keys::Payment_Card_Data, "Payment_Card_Data", kText},
        {keys::PromoCode_Pay, "PromoCode_Pay", kInt},
        {keys::PromoCode_Referral, "PromoCode_Referral", kText},
        {keys::PromoCode_Referral_Reward, "PromoCode_Referral_Reward", kInt},
        {keys::DataUser_Date_PayOut, "DataUser_Date_PayOut", kText},
        {keys::DataUser_Date_PayOut_Old, "DataUser_Date_PayOut_Old", kText},
        {keys::DataUser_PromoCode_Used_New, "DataUser_PromoCode_Used_New", kInt},
        {keys::UserP, "UserP", kFloat},
        {keys::UserPS, "UserPS", kFloat},
        {keys::Vouchers_Used, "Vouchers_Used", kInt},
        {keys::Data_Mode_Offerwall_Count, "Data_Mode_Offerwall_Count", kInt},
        {keys::Data_Mode_Offerwall_Credits_Total, "Data_Mode_Offerwall_Credits_Total", kInt},
        {keys::Data_Mode_Offerwall_Credits_Income, "Data_Mode_Offerwall_Credits_Income", kInt},
        {keys::Data_Country, "Data_Country", kText},
        {keys::Data_Country_Currency, "Data_Country_Currency", kText},
        {keys::Data_Country_IP, "Data_Country_IP", kText},
        {keys::Data_Country_Duplicate, "Data_Country_Duplicate", kText},
        {keys::Data_Country_Currency_Duplicate, "Data_Country_Currency_Duplicate", kText},
        {keys::Data_Country_IP_Duplicate, "Data_Country_IP_Duplicate", kText},
        {keys::FirebaseFirstSetData, "FirebaseFirstSetData", kInt},
        {keys::DataUser_Firebase_ID, "DataUser_Firebase_ID", kText},
        {keys::Language, "Language", kText},
        {keys::DataUser_CurrencyChristmasMoney, "DataUser_CurrencyChristmasMoney", kFloat},
        {keys::CristmasEvent2021, "CristmasEvent2021", kInt},
        {keys::TimeServerUnixEnd, "TimeServerUnixEnd", kInt},
        {keys::DataUser_ClickedTree, "DataUser_ClickedTree", kInt},
        {keys::StSound, "StSound", kText},
        {keys::DataUser_ClickedEnemy_Total, "DataUser_ClickedEnemy_Total", kInt},
        {keys::DataUser_EnemyKill_Total, "DataUser_EnemyKill_Total", kInt},
        {keys::DataUser_EnemyMet, "DataUser_EnemyMet", kInt},
        {keys::DataUser_CurrencyStar_Total, "DataUser_CurrencyStar_Total", kInt},
        {keys::DataUser_AdsWatched_Total, "DataUser_AdsWatched_Total", kInt},
        {keys::FirstRunHint, "FirstRunHint", kInt},
    };
    for (const Stored& c : catalogue) {
        SCOPED_TRACE(c.text);
        // A new store for each row, so that the single entry found below can come from this key
        // alone.
        MemoryPreferences prefs;
        // The variant hides which key type a row holds; visit compiles the lambda once for each of
        // the three, which lets Read's return type choose the value to write.
        std::visit(
            [&](auto key) {
                using T = std::decay_t<decltype(Read(prefs, key))>;
                // Has to be if constexpr: with a plain if, both branches would be compiled for
                // each key type, and writing "v" through an IntKey or FloatKey does not compile.
                if constexpr (std::is_same_v<T, std::string>) {
                    Write(prefs, key, "v");
                } else {
                    // T{3} is an integer 3 for an IntKey and 3.0f for a FloatKey, so the value
                    // already has the key's type.
                    Write(prefs, key, T{3});
                }
                EXPECT_TRUE(Has(prefs, key));
            },
            c.key);
        const auto snapshot = prefs.Snapshot();
        // ASSERT rather than EXPECT, because the lines below dereference begin(), which an empty
        // snapshot does not allow.
        ASSERT_EQ(snapshot.size(), 1u);
        EXPECT_EQ(snapshot.begin()->first, c.text);
        // Compares the alternative and not the value, since 3 and 3.0f would compare equal: for
        // UserP the index must be 1.
        EXPECT_EQ(snapshot.begin()->second.index(), c.type);
    }
}

TEST(PrefKeysTest, AValueWrittenByTextIsReadThroughTheKeyAndAnAbsentKeyIsNotThere) {
    MemoryPreferences prefs;
    // Read gives a value for a missing key instead of failing, so code that must know whether
    // something was stored has to ask Has.
    EXPECT_FALSE(Has(prefs, keys::DataUser_DeviceID));
    EXPECT_EQ(Read(prefs, keys::DataUser_DeviceID), "");
    prefs.SetString("DataUser_DeviceID", "");
    EXPECT_TRUE(Has(prefs, keys::DataUser_DeviceID)) << "an empty text is still a stored value";
    prefs.SetInt("DataUser_CurrencyStar", 1234567);
    EXPECT_EQ(Read(prefs, keys::DataUser_CurrencyStar), 1234567);
    prefs.SetFloat("UserTRS_Ads", 2.25f);
    EXPECT_FLOAT_EQ(Read(prefs, keys::UserTRS_Ads), 2.25f);
}

}  // namespace
}  // namespace gorlanth
