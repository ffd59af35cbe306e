// SPDX-License-Identifier: MIT
#include "core/UserData.h"

#include <gtest/gtest.h>

#include <ostream>

#include <limits>

#include "core/PrefKeys.h"
#include "support/GameFixture.h"

namespace gorlanth {
namespace {

using testing::GameFixture;

TEST(UserDataTest, NewProfileGetsFirstStartValuesAndCountsTheStart) {
    GameFixture w;
    w.Start();
    struct Expected {
        IntKey key;
        int value;
    };
    const Expected ints[] = {
        {keys::FirstStart, 1},
        {keys::CurrentEnemyID, 0},
        {keys::Buff_x3, 0},
        {keys::Buff_Point, 0},
        {keys::Buff_MoreClick, 0},
        {keys::DataUser_CurrencyStar, 0},
        {keys::CurrentClick, 7},
        {keys::DataUser_ClickedEnemy, 0},
        {keys::DataUser_TimePlayed, 0},
        {keys::DataUser_AdsClick_Reward_Btn_0, 0},
        {keys::DataUser_AdsClick_Reward_FreeCoin, 0},
        {keys::DataUser_AdsWatched_Reward_Btn_2, 0},
        {keys::DataUser_AdsShow_Inter, 0},
        {keys::DataUser_AdsShow_Banner, 0},
        {keys::DataUser_EnemyKill, 0},
        {keys::DataUser_GameOpened, 1},
        {keys::DataUser_GameOpened_Total, 1},
    };
    for (const auto& k : ints) {
        // Presence is checked apart from the value, so an expected 0 has to be really stored and
        // not just be what a missing key might read as.
        EXPECT_TRUE(Has(w.prefs, k.key)) << k.key.text;
        EXPECT_EQ(Read(w.prefs, k.key), k.value) << k.key.text;
    }
    // Monster 0 of the roster has less than the first-start 169, so it is set up at its full health.
    EXPECT_LE(Read(w.prefs, keys::CurrentEnemyHealth), 169);
    EXPECT_EQ(Read(w.prefs, keys::StMusic), "True");
    EXPECT_EQ(Read(w.prefs, keys::DataUser_Banned), "False");
    EXPECT_EQ(Read(w.prefs, keys::DataUser_Date_Registration), "22/12/2026 19:30:05");
    // The automatic click counter is not among the first-start values, so its key must still be
    // absent.
    EXPECT_FALSE(Has(w.prefs, keys::DataUser_ClickedEnemy_Auto));

    std::string name = Read(w.prefs, keys::DataUser_Name);
    // Seven characters of "Player_" plus six digits make 13. The length is asserted because
    // substr(7) below throws on a name shorter than the prefix.
    ASSERT_EQ(name.size(), 13u);
    EXPECT_EQ(name.substr(0, 7), "Player_");
    int number = std::stoi(name.substr(7));
    EXPECT_GE(number, 100000);
    EXPECT_LE(number, 999998);

    // A second start on the same profile keeps the values and counts again.
    Write(w.prefs, keys::DataUser_CurrencyStar, 42);
    // Were the first-start values written again, the balance of 42 would be back at 0 and the name
    // would most likely have another number.
    w.Start();
    EXPECT_EQ(Read(w.prefs, keys::DataUser_CurrencyStar), 42);
    EXPECT_EQ(Read(w.prefs, keys::DataUser_Name), name);
    EXPECT_EQ(Read(w.prefs, keys::DataUser_GameOpened), 2);
    EXPECT_EQ(Read(w.prefs, keys::DataUser_GameOpened_Total), 2);
}

TEST(UserDataTest, RegistrationDateUsesTheCultureSeparators) {
    GameFixture w;
    // The culture has to be set before Start, because the date is turned into text during the
    // start and stored in that form. Only the date separators change; the time keeps its colons.
    w.culture = Culture::RuRU();
    w.Start();
    EXPECT_EQ(Read(w.prefs, keys::DataUser_Date_Registration), "22.12.2026 19:30:05");
}

TEST(UserDataTest, BalanceIsShownGroupedWithDots) {
    GameFixture w;
    w.Start();
    w.Run(0.1);
    UserData& u = w.Get<UserData>();
    struct Case {
        int balance;
        const char* shown;
    };
    // Groups of three are counted from the right, so 999 gets no dot, and the minus sign stands
    // before the first group without counting as a digit.
    const Case cases[] = {{1234567, "1.234.567"}, {999, "999"}, {0, "0"}, {-1500, "-1.500"}};
    for (const auto& c : cases) {
        Write(w.prefs, keys::DataUser_CurrencyStar, c.balance);
        u.UpdateCurrency();
        EXPECT_EQ(u.TCoin->Text(), c.shown) << c.balance;
    }
    // Adding nothing still rewrites the label from the store.
    Write(w.prefs, keys::DataUser_CurrencyStar, 1000);
    // The label still shows -1.500 from the last case, so "1.000" can only come from this call.
    u.CurrencyPlus(0);
    EXPECT_EQ(u.TCoin->Text(), "1.000");
}

TEST(UserDataTest, BalanceStopsAtTheEndsOfItsRange) {
    GameFixture w;
    w.Start();
    UserData& u = w.Get<UserData>();
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    // Five below the maximum, adding 100 would overflow an int; the sum has to stop at the maximum
    // instead of wrapping to a negative balance.
    Write(w.prefs, keys::DataUser_CurrencyStar, kMax - 5);
    u.CurrencyPlus(100);
    EXPECT_EQ(Read(w.prefs, keys::DataUser_CurrencyStar), kMax);
    u.CurrencyPlus(kMax);
    EXPECT_EQ(Read(w.prefs, keys::DataUser_CurrencyStar), kMax);
    u.CurrencyMinus(kMax);
    EXPECT_EQ(Read(w.prefs, keys::DataUser_CurrencyStar), 0);
    Write(w.prefs, keys::DataUser_CurrencyStar, 7);
    u.CurrencyMinus(10);
    EXPECT_EQ(Read(w.prefs, keys::DataUser_CurrencyStar), 0) << "a deduction stops at zero";
    // A balance that is already negative is a case of its own: taking 10 from the minimum plus 3
    // would overflow, and clamping to zero would be a gift. It stays as it is.
    Write(w.prefs, keys::DataUser_CurrencyStar, kMin + 3);
    u.CurrencyMinus(10);
    EXPECT_EQ(Read(w.prefs, keys::DataUser_CurrencyStar), kMin + 3) << "a broken balance is not made worse";
    // A negative deduction adds: minimum + 3 + 5 gives minimum + 8. The result is still below zero
    // and is not lifted to zero.
    u.CurrencyMinus(-5);
    EXPECT_EQ(Read(w.prefs, keys::DataUser_CurrencyStar), kMin + 8);
}

TEST(UserDataTest, TheBalanceHoldsAtBothEndsOfItsRangeToTheLastStar) {
    GameFixture w;
    w.Start();
    UserData& u = w.Get<UserData>();
    constexpr int kMax = std::numeric_limits<int>::max();
    // Each end met exactly and passed by one: a change that lets the balance reach -1, or wrap past the
    // top, fails a row.
    struct Case {
        int balance;
        bool plus;
        int amount;
        int after;
    };
    const Case cases[] = {
        {10, false, 10, 0},
        {10, false, 11, 0},
        {1, false, 1, 0},
        {1, false, 2, 0},
        {0, false, 1, 0},
        {kMax, false, kMax, 0},
        {kMax - 1, true, 1, kMax},
        {kMax - 1, true, 2, kMax},
        {kMax, true, 1, kMax},
        {kMax - 100, true, 100, kMax},
        {kMax - 100, true, 99, kMax - 1},
    };
    for (const Case& c : cases) {
        Write(w.prefs, keys::DataUser_CurrencyStar, c.balance);
        if (c.plus)
            u.CurrencyPlus(c.amount);
        else
            u.CurrencyMinus(c.amount);
        EXPECT_EQ(Read(w.prefs, keys::DataUser_CurrencyStar), c.after)
            << c.balance << (c.plus ? " + " : " - ") << c.amount;
    }
}

struct DeviceCase {
    const char* name;
    std::optional<std::string> telephony;  // nullopt: the query raises
    std::optional<std::string> secure;
    std::optional<std::string> address;
    const char* expected;
};
/// A case prints as its name in test listings, not as its bytes.
void PrintTo(const DeviceCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceIdTest : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceIdTest, FollowsTheFallbackChain) {
    const DeviceCase& c = GetParam();
    GameFixture w;
    // The sources must be in place before Start, since the id is worked out and stored during it.
    w.device.telephony = c.telephony;
    w.device.secure = c.secure;
    w.device.addressLine = c.address;
    w.Start();
    EXPECT_EQ(Read(w.prefs, keys::DataUser_DeviceID), c.expected);
    EXPECT_TRUE(w.Logged(LogLevel::Info, std::string("DeviceID - ") + c.expected));
}

// The address loses its colons before it is hashed, and emptiness is judged after that. So ":::::"
// ends like an empty address, with an empty id and no hash, while an address query that raises
// still yields a hashed fallback.
INSTANTIATE_TEST_SUITE_P(Sources, DeviceIdTest,
                         ::testing::Values(
                             // md5("android-123")
                             DeviceCase{"SecureIdWhenTelephonyRaises", std::nullopt, "android-123",
                                        "aa:bb:cc:dd:ee:ff", "033374c2cb64134b46f81ba691b53450"},
                             // An empty telephony answer skips the secure id: md5("aabbccddeeff").
                             DeviceCase{"AddressWhenTelephonyAnswersEmpty", std::string(), "android-123",
                                        "aa:bb:cc:dd:ee:ff", "d6ce01d2e191f83c4396ee41eed4e076"},
                             DeviceCase{"TelephonyIdWhenItAnswers", std::string("356938035643809"),
                                        "android-123", std::nullopt, "af2d48f2495881aed1737bb21017f9b6"},
                             DeviceCase{"ThirtyTwoZerosWhenEverythingFails", std::nullopt, std::string(),
                                        std::nullopt, "cd9e459ea708a948d5c2f5a6ca8838cf"},
                             DeviceCase{"EmptyWhenTheAddressLineIsEmpty", std::nullopt, std::string(),
                                        std::string(), ""},
                             DeviceCase{"EmptyWhenTheAddressLineIsOnlyColons", std::nullopt, std::nullopt,
                                        std::string(":::::"), ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UserDataTest, ExistingDeviceIdIsNeverReplacedEvenWhenEmpty) {
    GameFixture w;
    // The key exists with an empty value, and a usable secure id is on offer. An id made on either
    // start would show up here, so it is the key's presence that counts, not its content.
    Write(w.prefs, keys::DataUser_DeviceID, "");
    w.device.secure = "android-123";
    w.Start();
    w.Start();
    EXPECT_TRUE(Has(w.prefs, keys::DataUser_DeviceID));
    EXPECT_EQ(Read(w.prefs, keys::DataUser_DeviceID), "");
    EXPECT_FALSE(w.Logged(LogLevel::Info, "DeviceID - "));
}

TEST(UserDataTest, TimePlayedTicksOnceASecondWithItsEvents) {
    GameFixture w;
    w.Start();
    Write(w.prefs, keys::DataUser_CurrencyStar, 0);
    w.Run(10.0);
    EXPECT_EQ(Read(w.prefs, keys::DataUser_TimePlayed), 10);
    EXPECT_EQ(Read(w.prefs, keys::DataUser_TimePlayed_Total), 10);
    EXPECT_EQ(w.CountEvents("DataUser_TimePlayed"), 10);
    // The balance event carries the balance, not 1.
    const AnalyticsEvent* last = nullptr;
    // Runs through to the end to keep the latest event, the one whose value should match the
    // balance left in the store after the run.
    for (const auto& e : w.analytics.Events())
        if (e.name == "DataUser_CurrencyStar") last = &e;
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->params.size(), 1u);
    EXPECT_EQ(last->params[0].name, "Value");
    EXPECT_EQ(std::get<std::int64_t>(last->params[0].value), Read(w.prefs, keys::DataUser_CurrencyStar));
    // The balance was set to 0 before the run, so it has to have grown past 1. Otherwise an event
    // carrying a plain 1 could pass for one carrying the balance.
    EXPECT_GT(Read(w.prefs, keys::DataUser_CurrencyStar), 1);
}

}  // namespace
}  // namespace gorlanth
