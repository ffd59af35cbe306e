// SPDX-License-Identifier: MIT
#include "cashout/PromoCode.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/PrefKeys.h"
#include "support/GameFixture.h"
#include "support/TestFacilities.h"

namespace gorlanth {
namespace {

/// A cash-out object (a slider of payout units and `PromoCode`) on an in-memory profile, in a culture.
class ReportWorld {
  public:
    // The engine is made in the body because its facilities use the members declared below, which
    // must exist first.
    explicit ReportWorld(const Culture& culture = Culture::EnUS()) {
        EngineFacilities s = testing::InMemoryFacilities(prefs, analytics, audio, device);
        s.culture = culture;
        s.systemLanguage = "Russian";
        engine = std::make_unique<Engine>(std::move(s));
        // slider and promo are null until this builder has run, which it has by the end of the
        // constructor.
        engine->RegisterScene("Cash", [this](Engine& e) {
            GameObject& o = e.CreateObject("CashOut");
            slider = &o.AddComponent<Slider>();
            slider->minValue = 0;
            slider->maxValue = 50;
            promo = &o.AddComponent<PromoCode>();
            promo->Slider = slider;
            // The fourth field, 0.75, is the rate: 2 units give the 1.5 of the first line.
            promo->pricecode = std::make_shared<const pricedata>(pricedata{"Russia", 1, 50, 0.75f, 10});
        });
        engine->LoadScene("Cash");
        engine->ApplyPendingLoad();
    }
    ~ReportWorld() { engine.reset(); }

    // getline keeps empty lines, so an index into the result is a line's place in the report.
    std::vector<std::string> Report(float v) {
        slider->SetValue(v);
        std::vector<std::string> lines;
        std::istringstream in(promo->GetData());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    testing::LogCapture log;
    MemoryPreferences prefs;
    Analytics analytics;
    RecordingAudio audio;
    testing::FakeDevice device;
    std::unique_ptr<Engine> engine;
    Slider* slider = nullptr;
    PromoCode* promo = nullptr;
};

/// A player with a history: revenue, adverts, play, boosts, a referral code, Stars and a country.
void SeasonedPlayer(Preferences& p) {
    Write(p, keys::UserTR_Ads, 12.5f);
    Write(p, keys::UserTRS_Ads, 2.25f);
    Write(p, keys::UserP, 4);
    Write(p, keys::UserPS, 1);
    const IntKey watched[] = {keys::DataUser_AdsWatched_Reward_Btn_0, keys::DataUser_AdsWatched_Reward_Btn_1,
                              keys::DataUser_AdsWatched_Reward_Btn_2,
                              keys::DataUser_AdsWatched_Reward_FreeCoin};
    const IntKey clicked[] = {keys::DataUser_AdsClick_Reward_Btn_0, keys::DataUser_AdsClick_Reward_Btn_1,
                              keys::DataUser_AdsClick_Reward_Btn_2, keys::DataUser_AdsClick_Reward_FreeCoin};
    // The counts differ so that a missed or doubled kind shows: watched are 3, 4, 5 and 6,
    // together 18; clicked are 1, 2, 3 and 4, together 10.
    for (int i = 0; i < 4; ++i) {
        Write(p, watched[i], 3 + i);
        Write(p, clicked[i], 1 + i);
    }
    // Christmas videos are not among the totals.
    Write(p, keys::DataUser_AdsWatched_Reward_Christmas, 100);
    Write(p, keys::DataUser_AdsClick_Reward_Christmas, 100);
    Write(p, keys::DataUser_AdsShow_Banner, 7);
    Write(p, keys::DataUser_ClickedEnemy, 1500);
    Write(p, keys::DataUser_EnemyKill, 12);
    Write(p, keys::DataUser_ClickedEnemy_Auto, 300);
    Write(p, keys::Buff_x3, 2);
    Write(p, keys::Buff_Point, 5);
    Write(p, keys::Buff_MoreClick, 1);
    Write(p, keys::DataUser_GameOpened_Total, 9);
    Write(p, keys::DataUser_GameOpened, 3);
    // In seconds; the report also gives them as hours, 5400 / 3600 = 1.50 and 900 / 3600 = 0.25.
    Write(p, keys::DataUser_TimePlayed_Total, 5400);
    Write(p, keys::DataUser_TimePlayed, 900);
    Write(p, keys::PromoCode_Referral, "FRIEND1");
    Write(p, keys::PromoCode_Referral_Reward, 50000);
    // Two units cost 4,000,000 Stars, so this balance leaves the 1,000,000 that ends the Currency
    // line.
    Write(p, keys::DataUser_CurrencyStar, 5000000);
    Write(p, keys::Data_Country, "Russia");
    Write(p, keys::Data_Country_Duplicate, "Russia");
    Write(p, keys::Data_Country_Currency, "RUB");
    Write(p, keys::Data_Country_Currency_Duplicate, "RUB");
    Write(p, keys::Data_Country_IP, "203.0.113.7");
    Write(p, keys::Data_Country_IP_Duplicate, "203.0.113.8");
    Write(p, keys::DataUser_Name, "Player_123456");
    Write(p, keys::DataUser_DeviceID, "0cc175b9c0f1b6a831c399e269772661");
    Write(p, keys::DataUser_Date_Registration, "22/12/2026 19:30:05");
    Write(p, keys::DataUser_Date_PayOut, "23/12/2026 10:00:00");
}

// The culture changes the decimal separator and nothing else: 1.5 becomes 1,5, while Stars are
// written without grouping in both.
TEST(PlayerReportTest, FifteenLinesInTheDeviceCulture) {
    const std::string version = GORLANTH_VERSION;
    const std::vector<std::string> common = {
        "Ads R*B - [10*18] - [7]",
        "Offerwall - [0*0*0]",
        "GameInfo - 1500*12*300",
        "Buff - 2*5*1",
    };
    // Profit is revenue less the running sum with this request already added: 12.5 - (4 + 2) = 6.5
    // in total, and 2.25 - (1 + 2) = -0.75 for the session.
    const struct {
        const Culture* culture;
        std::vector<std::string> lines;
    } cases[] = {
        {&Culture::EnUS(),
         {"ID - 2$ - 1.5(RUB/RUB)", "$Profit - [6.5*-0.75]", "$Revenue - 12.500*2.250",
          "$Rev. Ads - 12.500*2.250 - [18]", "", "", "", "", "Time - [9*3] - [5400*900] - [1.50*0.25]",
          "Vouchers - [1*4000000*0.75] - [FRIEND1*50000]", "Currency - 5000000*1000000",
          "GameData - Russia*Russia*Russian*" + version + "*(265)",
          "ID - Player_123456*0cc175b9c0f1b6a831c399e269772661", "IP - 203.0.113.7**203.0.113.8",
          "Date - 22/12/2026 19:30:05**23/12/2026 10:00:00**"}},
        {&Culture::RuRU(),
         {"ID - 2$ - 1,5(RUB/RUB)", "$Profit - [6,5*-0,75]", "$Revenue - 12,500*2,250",
          "$Rev. Ads - 12,500*2,250 - [18]", "", "", "", "", "Time - [9*3] - [5400*900] - [1,50*0,25]",
          "Vouchers - [1*4000000*0,75] - [FRIEND1*50000]", "Currency - 5000000*1000000",
          "GameData - Russia*Russia*Russian*" + version + "*(265)",
          "ID - Player_123456*0cc175b9c0f1b6a831c399e269772661", "IP - 203.0.113.7**203.0.113.8",
          "Date - 22/12/2026 19:30:05**23/12/2026 10:00:00**"}},
    };
    for (const auto& c : cases) {
        ReportWorld w(*c.culture);
        SeasonedPlayer(w.prefs);
        std::vector<std::string> expected = c.lines;
        // Fills the four empty placeholders, indexes 4 to 7; both lists must keep that count.
        std::copy(common.begin(), common.end(), expected.begin() + 4);
        EXPECT_EQ(w.Report(2), expected) << c.culture->name;
        EXPECT_FLOAT_EQ(Read(w.prefs, keys::UserP), 6);
        EXPECT_FLOAT_EQ(Read(w.prefs, keys::UserPS), 3);
    }
}

// A profile here sets at most one key, so a failure points at one figure. Keys never written read
// as zero or empty text, which leaves bare separators, as in the four asterisks of the dates.
TEST(PlayerReportTest, PiecesOfParticularProfiles) {
    // Differences may go below zero: revenue 1 with 3 asked gives 1 - 3 = -2 and 0 - 3 = -3. The
    // revenue 0.0625 is exact in binary and halfway between 0.062 and 0.063, so that row pins the
    // half going up.
    const struct {
        const char* name;
        std::function<void(Preferences&)> profile;
        float v;
        std::size_t line;  // 1 to 15
        const char* text;
    } cases[] = {
        {"an hour and a half played", [](Preferences& p) { Write(p, keys::DataUser_TimePlayed_Total, 5400); },
         1, 9, "Time - [0*0] - [5400*0] - [1.50*0.00]"},
        {"more asked than the ads earned", [](Preferences& p) { Write(p, keys::UserTR_Ads, 1); }, 3, 2,
         "$Profit - [-2*-3]"},
        {"five million Stars asking for two units",
         [](Preferences& p) { Write(p, keys::DataUser_CurrencyStar, 5000000); }, 2, 11,
         "Currency - 5000000*1000000"},
        {"fewer Stars than asked", [](Preferences& p) { Write(p, keys::DataUser_CurrencyStar, 1500000); }, 1,
         11, "Currency - 1500000*-500000"},
        {"a fresh profile's voucher", [](Preferences&) {}, 1, 10, "Vouchers - [1*2000000*0.75] - [*0]"},
        {"a fresh profile's offerwall", [](Preferences&) {}, 1, 6, "Offerwall - [0*0*0]"},
        {"a fresh profile's country", [](Preferences&) {}, 1, 1, "ID - 1$ - 0.75(/)"},
        {"a fresh profile's addresses", [](Preferences&) {}, 1, 14, "IP - **"},
        {"a fresh profile's dates", [](Preferences&) {}, 1, 15, "Date - ****"},
        {"a fraction of a unit", [](Preferences&) {}, 0.5f, 1, "ID - 0.5$ - 0.375(/)"},
        {"revenue rounded to three decimals", [](Preferences& p) { Write(p, keys::UserTR_Ads, 0.0625f); }, 1,
         3, "$Revenue - 0.063*0.000"},
    };
    for (const auto& c : cases) {
        ReportWorld w;
        c.profile(w.prefs);
        const std::vector<std::string> lines = w.Report(c.v);
        // Ends the test on a wrong count, as the index below could run past a shorter report.
        ASSERT_EQ(lines.size(), 15u) << c.name;
        EXPECT_EQ(lines[c.line - 1], c.text) << c.name;
    }
}

// Revenue is 10 and 4. The first report brings both sums to 3, giving 7 and 1; the second brings
// them to 6, giving 4 and -2.
TEST(PlayerReportTest, EachReportRaisesTheRunningSumsOnce) {
    ReportWorld w;
    Write(w.prefs, keys::UserTR_Ads, 10);
    Write(w.prefs, keys::UserTRS_Ads, 4);
    const auto first = w.Report(3);
    const auto second = w.Report(3);
    EXPECT_FLOAT_EQ(Read(w.prefs, keys::UserP), 6);
    EXPECT_FLOAT_EQ(Read(w.prefs, keys::UserPS), 6);
    EXPECT_EQ(first[1], "$Profit - [7*1]");
    EXPECT_EQ(second[1], "$Profit - [4*-2]");

    // The totals on their own do the same, each to its own sum.
    EXPECT_FLOAT_EQ(w.promo->GetTotalP(), 1);
    // GetTotalP raised its own sum from 6 to 9, hence 10 - 9 = 1.
    EXPECT_FLOAT_EQ(Read(w.prefs, keys::UserPS), 6);
    // Now the session sum goes from 6 to 9, and 4 - 9 = -5.
    EXPECT_FLOAT_EQ(w.promo->GetTotalPSession(), -5);
    EXPECT_FLOAT_EQ(Read(w.prefs, keys::UserP), 9);
}

TEST(PlayerReportTest, AdvertTotalsCountTheFourRewardedKinds) {
    ReportWorld w;
    SeasonedPlayer(w.prefs);
    // Had the Christmas counters been included, these would be 118 and 110.
    EXPECT_EQ(w.promo->GetTotalAds(), 18);
    EXPECT_EQ(w.promo->GetTotalAdsClick(), 10);
    EXPECT_EQ(w.promo->GetTotalRevenue(), "12.500");
    EXPECT_EQ(w.promo->GetTotalRevenueSession(), "2.250");

    // Counters near the top of their range give the top, not a negative sum.
    const int big = std::numeric_limits<std::int32_t>::max() - 1;
    // Two such counters already pass the 32-bit maximum, before the 5 and 6 left from the profile
    // are added.
    Write(w.prefs, keys::DataUser_AdsWatched_Reward_Btn_0, big);
    Write(w.prefs, keys::DataUser_AdsWatched_Reward_Btn_1, big);
    EXPECT_EQ(w.promo->GetTotalAds(), std::numeric_limits<std::int32_t>::max());
}

// A report that cannot be made must leave the running sums as they were, so the price row and the
// slider are checked before anything is stored. The last two lines cover the three failed calls
// together.
TEST(PlayerReportTest, WithoutAPriceRowOrASliderNothingIsWritten) {
    ReportWorld w;
    w.promo->pricecode.reset();
    EXPECT_THROW(w.Report(2), std::logic_error);
    // Puts a row back so that the null slider is the sole cause of the next exceptions.
    w.promo->pricecode = std::make_shared<const pricedata>(pricedata{"Other", 1, 50, 1, 10});
    w.promo->Slider = nullptr;
    EXPECT_THROW(w.promo->GetData(), std::logic_error);
    EXPECT_THROW(w.promo->GetTotalP(), std::logic_error);
    EXPECT_FALSE(Has(w.prefs, keys::UserP));
    EXPECT_FALSE(Has(w.prefs, keys::UserPS));
}

}  // namespace
}  // namespace gorlanth
