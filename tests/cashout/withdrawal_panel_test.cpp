// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CashoutWorld.h"
#include "core/PrefKeys.h"

namespace gorlanth {
namespace {

using testing::CashoutWorld;

// Checks the cash-out panel by writing profile keys, opening the panel with given price rows and
// codes, moving the slider or filling fields, then reading back labels, button state and stored
// keys. The stored country picks a price row; the row gives the slider its range and the money
// text its rate, and a redeemed code unlocks the currency shown there. Keys go in before `Open`
// where the first display depends on them; later changes show after a one-second `Run` or a direct
// `ValueChanged`. Row order matters in this table: Germany appears twice and Other comes last.
const std::vector<pricedata> kTable = {{"Germany", 1, 10, 0.5f, 3},
                                       {"Russia", 2, 40, 25.f, 2},
                                       {"Germany", 5, 99, 9.f, 9},
                                       {"Other", 1, 50, 1.f, 4}};

// One lookup: the stored country, the rows offered and the row expected to win. `max` tells two
// rows of one country apart, since `chosen` alone would match either Germany row.
struct RowCase {
    const char* country;
    std::vector<pricedata> table;
    const char* chosen;
    int max;
};

// The first hit wins, so Germany gives the maximum 10 and not the 99 of its second row. Without a
// match the last row is used by position, not by name: Peru, with only Germany and Russia in the
// table, gets Russia and 40.
TEST(WithdrawalPanelTest, ThePriceRowIsTheFirstOfTheStoredCountryElseTheLastRow) {
    const RowCase cases[] = {
        {"Germany", kTable, "Germany", 10},  // the first of two rows for one country
        {"Russia", kTable, "Russia", 40},
        {"germany", kTable, "Other", 50},  // letter case counts
        {"", kTable, "Other", 50},
        {"Peru", kTable, "Other", 50},
        {"Peru", {{"Germany", 1, 10, 0.5f, 3}, {"Russia", 2, 40, 25.f, 2}}, "Russia", 40},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.country);
        CashoutWorld w;
        // The country is stored first because `Open` already chooses the row; the checks below
        // follow it with no `Run` in between.
        Write(w.prefs, keys::Data_Country, c.country);
        w.Open(c.table);
        ASSERT_TRUE(w.promo->pricecode);
        EXPECT_EQ(w.promo->pricecode->Country, c.chosen);
        EXPECT_EQ(w.promo->pricecode->Max, c.max);
        // The chosen row has to reach the slider and both end labels, not just `pricecode`.
        EXPECT_EQ(w.promo->Slider->maxValue, static_cast<float>(c.max));
        EXPECT_EQ(w.promo->tMax->text, std::to_string(c.max));
        EXPECT_EQ(w.promo->tMin->text, std::to_string(static_cast<int>(w.promo->Slider->minValue)));
    }
}

// An empty table leaves `pricecode` unset. The Stars cost needs no row, so 2 units at 2,000,000
// Stars each still read 4.000.000, while the money text stays empty for lack of a rate.
TEST(WithdrawalPanelTest, WithoutRowsOnlyTheStarsCostFollowsTheSliderUntilTheTableArrives) {
    CashoutWorld w;
    w.Open({});
    EXPECT_FALSE(w.promo->pricecode);
    // With no row to supply a maximum, the test sets one so that the slider can stand at 2.
    w.promo->Slider->maxValue = 10;
    w.Slide(2);
    EXPECT_EQ(w.promo->tDarkCoin->text, "4.000.000<size=45> Stars</size>");
    EXPECT_EQ(w.promo->tPrice->text, "");
    EXPECT_FALSE(w.PayoutEnabled()) << "the payout button starts disabled";

    // The rows arrive with the panel already open. No country is stored, so the refresh takes the
    // last row, Other, and 2 units at its rate of 1 read 2.00. The slider can stay at 2 because
    // that lies within the row's 1 to 50.
    w.config->List_PayoutCountry.payout_country = kTable;
    w.Run(1);
    ASSERT_TRUE(w.promo->pricecode) << "the next refresh picks the table up";
    EXPECT_EQ(w.promo->pricecode->Country, "Other");
    EXPECT_EQ(w.promo->tPrice->text, "2.00<size=21>VAL</size>");
}

TEST(WithdrawalPanelTest, ARowKeepsTheValuesItWasChosenWithUntilTheNextRefresh) {
    CashoutWorld w;
    Write(w.prefs, keys::Data_Country, "Russia");
    w.Open(kTable);
    // Replacing the list overwrites or frees the old rows, so `pricecode` has to hold values of
    // its own to go on reading 25. The run below then refreshes the rate to 7 and the slider's
    // minimum to 3.
    w.config->List_PayoutCountry.payout_country = {{"Russia", 3, 30, 7.f, 1}};
    EXPECT_EQ(w.promo->pricecode->ToUSD, 25.f);
    w.Run(1);
    EXPECT_EQ(w.promo->pricecode->ToUSD, 7.f);
    EXPECT_EQ(w.promo->Slider->minValue, 3.f);
}

// One amount to format. `unlocked` stores `PromoCode_Pay`, `v` is the slider position and
// `currency` is handed to `Open`. The expected text is `v` times the row's rate, with two
// decimals.
struct PriceCase {
    const char* name;
    bool unlocked;
    Culture culture;
    pricedata row;
    float v;
    const char* currency;
    const char* text;
};

// Locked amounts end in VAL at size 21 even when a currency is known; unlocked ones carry the
// currency at size 22. The row Other puts USD in place of the found EUR, and an empty currency
// leaves an empty tag instead of falling back to VAL. The Russian culture still expects a dot: 3
// units at 0.5 read 1.50, not 1,50.
TEST(WithdrawalPanelTest, TheMoneyAmountTakesTheLockedTheCommaRateOrTheOtherRateForm) {
    const PriceCase cases[] = {
        {"locked, whole",
         false,
         Culture::EnUS(),
         {"Germany", 0, 50, 2.f, 1},
         3,
         "EUR",
         "6.00<size=21>VAL</size>"},
        {"locked, a fraction gets two decimals",
         false,
         Culture::EnUS(),
         {"Germany", 0, 50, 0.5f, 3},
         3,
         "EUR",
         "1.50<size=21>VAL</size>"},
        {"locked whatever the country",
         false,
         Culture::EnUS(),
         {"Other", 0, 50, 1.f, 1},
         4,
         "EUR",
         "4.00<size=21>VAL</size>"},
        {"other rate",
         true,
         Culture::EnUS(),
         {"Germany", 0, 50, 2.f, 1},
         3,
         "EUR",
         "6.00<size=22>EUR</size>"},
        {"other rate, fraction",
         true,
         Culture::EnUS(),
         {"Germany", 0, 50, 0.75f, 1},
         2,
         "EUR",
         "1.50<size=22>EUR</size>"},
        {"the row Other is in dollars",
         true,
         Culture::EnUS(),
         {"Other", 0, 50, 1.f, 1},
         4,
         "EUR",
         "4.00<size=22>USD</size>"},
        {"no currency found yet",
         true,
         Culture::EnUS(),
         {"Germany", 0, 50, 1.f, 1},
         4,
         "",
         "4.00<size=22></size>"},
        {"comma rate",
         true,
         Culture::RuRU(),
         {"Germany", 0, 50, 0.5f, 1},
         3,
         "RUB",
         "1.50<size=22>RUB</size>"},
        {"whole rate on a comma device",
         true,
         Culture::RuRU(),
         {"Germany", 0, 50, 2.f, 1},
         3,
         "RUB",
         "6.00<size=22>RUB</size>"},
        {"a fraction from a whole rate on a comma device",
         true,
         Culture::RuRU(),
         {"Germany", 0, 50, 2.f, 1},
         0,
         "RUB",
         "0.00<size=22>RUB</size>"},
    };
    for (const PriceCase& c : cases) {
        SCOPED_TRACE(c.name);
        CashoutWorld w;
        w.culture = c.culture;
        // The country comes from the case's own row, so the row is found by name and not merely
        // because it is also the last one.
        Write(w.prefs, keys::Data_Country, c.row.Country);
        if (c.unlocked) Write(w.prefs, keys::PromoCode_Pay, 1);
        w.Open({c.row}, {}, c.currency);
        w.Slide(c.v);
        // Recomputes the text with the slider already at `v`, so the result does not hang on
        // whether `Slide` changed the value.
        w.promo->ValueChanged();
        EXPECT_EQ(w.promo->tPrice->text, c.text);
    }
}

// One key alone is enough. Each pass builds a new world, so the key stored in the first pass
// cannot unlock the second.
TEST(WithdrawalPanelTest, EitherUnlockKeyShowsTheCurrency) {
    for (IntKey key : {keys::OpenGemsPanel, keys::PromoCode_Pay}) {
        CashoutWorld w;
        Write(w.prefs, key, 1);
        Write(w.prefs, keys::Data_Country, "Germany");
        w.Open({{"Germany", 0, 50, 1.f, 1}});
        w.Slide(7);
        EXPECT_EQ(w.promo->tPrice->text, "7.00<size=22>EUR</size>") << key.text;
    }
}

// The bounds are inclusive: 7 still has the 55 icon and 8 takes 65. Icon and text change at
// different points: from 24 to 25 the icon grows from 75 to 85 under the same description, and
// from 29 on the text stays while the icon goes on to 105.
TEST(WithdrawalPanelTest, TheDescriptionAndIconFollowTheTierWhoseBoundTheAmountDoesNotPass) {
    struct Tier {
        float v;
        // Expected width and height alike, as the icon is square.
        float icon;
        const char* description;
    };
    // Maximum 50: the bounds are 7, 14, 24, 28, 35 and 42.
    const Tier tiers[] = {
        {1, 55, "The smallest and most affordable stars pack."},
        {7, 55, "The smallest and most affordable stars pack."},
        {8, 65, "The most popular stars pack among users."},
        {14, 65, "The most popular stars pack among users."},
        {15, 75, "Medium and more affordable stars pack."},
        {24, 75, "Medium and more affordable stars pack."},
        {25, 85, "Medium and more affordable stars pack."},
        {28, 85, "Medium and more affordable stars pack."},
        {29, 95, "Very largest stars pack available."},
        {35, 95, "Very largest stars pack available."},
        {36, 100, "Very largest stars pack available."},
        {42, 100, "Very largest stars pack available."},
        {43, 105, "Very largest stars pack available."},
        {50, 105, "Very largest stars pack available."},
    };
    CashoutWorld w;
    w.Open({{"Other", 0, 50, 1.f, 1}});
    for (const Tier& t : tiers) {
        w.Slide(t.v);
        EXPECT_EQ(w.promo->DarkImg->Object().Transform().size.x, t.icon) << t.v;
        EXPECT_EQ(w.promo->DarkImg->Object().Transform().size.y, t.icon) << t.v;
        EXPECT_EQ(w.promo->tDescription->text, t.description) << t.v;
    }
}

// A unit costs 2,000,000 Stars, and cost and balance must be compared as integers. Between
// 16,777,216 and 33,554,432 a float holds only even numbers, so 19,999,999 would round up and pass
// for the 20,000,000 that 10 units cost. The amount 0 is refused although any balance covers it.
TEST(WithdrawalPanelTest, ThePayoutButtonNeedsAnAmountAndTheStarsForItInWholeNumbers) {
    struct ButtonCase {
        float v;
        int balance;
        bool enabled;
    };
    const ButtonCase cases[] = {
        {2, 4000000, true},                            // exactly the cost
        {2, 3999999, false},                           // one Star short
        {0, 100000000, false},                         // nothing asked
        {10, 20000000, true},  {10, 19999999, false},  // as a float 19,999,999 reads 20,000,000
        {9, 18000001, true},
    };
    CashoutWorld w;
    w.Open({{"Other", 0, 50, 1.f, 1}});
    for (const ButtonCase& c : cases) {
        w.Slide(c.v);
        w.Run(1);
        // Set just before the refresh: the auto-clicker adds Stars every second.
        Write(w.prefs, keys::DataUser_CurrencyStar, c.balance);
        // No time passes between storing the balance and this call, so 3,999,999 cannot grow into
        // the 4,000,000 that 2 units cost.
        w.promo->ValueChanged();
        EXPECT_EQ(w.PayoutEnabled(), c.enabled) << c.v << " units, " << c.balance << " Stars";
    }
}

// Three units cost 6,000,000 of the 100,000,000 Stars, so only `BlockBtnRecive` keeps the button
// in its disabled starting state. Once the flag is cleared, the next refresh enables the button
// without another move of the slider.
TEST(WithdrawalPanelTest, WhileARequestIsUnderWayTheRefreshLeavesTheButtonAlone) {
    CashoutWorld w;
    w.Open({{"Other", 0, 50, 1.f, 1}});
    Write(w.prefs, keys::DataUser_CurrencyStar, 100000000);
    w.promo->BlockBtnRecive = true;
    w.Slide(3);
    w.Run(2);
    EXPECT_FALSE(w.PayoutEnabled());
    w.promo->BlockBtnRecive = false;
    w.Run(1);
    EXPECT_TRUE(w.PayoutEnabled());
}

// 5000 units cost 10,000,000,000, past the 2,147,483,647 a 32-bit int can hold, so the result has
// to be 64 bits wide. A negative amount costs 0, not a negative sum.
TEST(WithdrawalPanelTest, StarsForCutsTowardZeroInSixtyFourBits) {
    EXPECT_EQ(PromoCode::StarsFor(2.9f), 5800000);
    EXPECT_EQ(PromoCode::StarsFor(0), 0);
    EXPECT_EQ(PromoCode::StarsFor(-1), 0);
    EXPECT_EQ(PromoCode::StarsFor(5000), 10000000000LL);
}

// ---- Promo codes ----

const std::vector<promocode> kCodes = {{"GORLANTH", 500, "Hype", "Yes"},
                                       {"Friend", 1000, "Hype", "No"},
                                       {"GIFT", 50, "Gift", "Yes"},
                                       {"friend", 7, "Hype", "Yes"}};

// One redemption in a running sequence. `balance` is the total after the step, so a refused code
// repeats the previous value.
struct CodeStep {
    const char* typed;
    const char* message;  // "" for none
    int balance;
};

// All steps share one world, since each answer depends on the codes taken before. The lookup
// ignores letter case and takes the first hit: fRiEnD finds Friend with 1000, not friend with 7.
// It comes before the check for an earlier bonus, which is why nope is still "not found" at the
// end while gorlanth, a listed code, is refused as a second bonus.
TEST(PromoCodeTest, OneReferralCodeInAllWithItsMessages) {
    const CodeStep steps[] = {
        {"nope", "Code \"nope\" - not found!", 0},
        {"GIFT", "Code \"GIFT\" - not found!", 0},                            // only referral codes
        {"fRiEnD", "Code \"fRiEnD\" - activated!\n+1000 Stars Coins", 1000},  // the first of two rows
        {"FRIEND", "Code \"FRIEND\" - was activated!", 1000},
        {"gorlanth", "Bonuses of this type have already been activated.", 1000},
        {"nope", "Code \"nope\" - not found!", 1000},
    };
    CashoutWorld w;
    w.Open({{"Other", 0, 50, 1.f, 1}}, kCodes);
    for (const CodeStep& s : steps) {
        SCOPED_TRACE(s.typed);
        w.promo->promocodeEnter->SetText(s.typed);
        w.promo->CheckCode();
        EXPECT_EQ(w.Message(), s.message);
        EXPECT_EQ(Read(w.prefs, keys::DataUser_CurrencyStar), s.balance);
        EXPECT_EQ(w.promo->promocodeEnter->text, "");
    }
    // The code is stored in lower case, neither as typed nor as the row spells it.
    EXPECT_EQ(Read(w.prefs, keys::PromoCode_Referral), "friend");
    EXPECT_EQ(Read(w.prefs, keys::PromoCode_Referral_Reward), 1000);
    EXPECT_EQ(Read(w.prefs, keys::PromoCode_Pay), 1);
}

// Two silent outcomes: nothing typed, and a code typed with no list to look it up in. The second
// must not claim "not found", nor unlock the currency.
TEST(PromoCodeTest, AnEmptyFieldOrAnEmptyListShowsNothing) {
    CashoutWorld w;
    w.Open({{"Other", 0, 50, 1.f, 1}}, {});
    w.promo->CheckCode();
    w.promo->promocodeEnter->SetText("GORLANTH");
    w.promo->CheckCode();
    EXPECT_EQ(w.Message(), "");
    EXPECT_EQ(w.promo->promocodeEnter->text, "") << "the field is emptied all the same";
    EXPECT_EQ(Read(w.prefs, keys::PromoCode_Pay), 0);
}

TEST(PromoCodeTest, TypingKeepsOnlyAsciiLettersAndDigitsInTheirOrder) {
    CashoutWorld w;
    w.Open({{"Other", 0, 50, 1.f, 1}}, kCodes);
    // The two escaped bytes are one accented letter in UTF-8, and both have to go or half a
    // character would stay behind. The z ends the second escape because it is not a hex digit.
    w.promo->promocodeEnter->SetText("Go rl-an_th! 2\xC3\xA9z");
    EXPECT_EQ(w.promo->promocodeEnter->text, "Gorlanth2z");
}

// Amount 3 and rate 1 stay the same throughout, so the change from VAL to EUR can only come from
// the redeemed code. The label is read after a one-second run, which holds a refresh.
TEST(PromoCodeTest, ARedeemedCodeUnlocksTheCurrency) {
    CashoutWorld w;
    Write(w.prefs, keys::Data_Country, "Germany");
    w.Open({{"Germany", 0, 50, 1.f, 1}}, kCodes);
    w.Slide(3);
    EXPECT_EQ(w.promo->tPrice->text, "3.00<size=21>VAL</size>");
    w.promo->promocodeEnter->SetText("GORLANTH");
    w.promo->CheckCode();
    w.Run(1);
    EXPECT_EQ(w.promo->tPrice->text, "3.00<size=22>EUR</size>");
}

// ---- Payment details ----

struct SaveCase {
    const char* email;
    int system;  // 0 is "Null"
    const char* number;
    const char* message;  // "" when saved
};

// Mail and number each need five characters, and length alone does not make a mail:
// player.example.com has 18 but no @. Four Cyrillic letters fill eight bytes and are still too
// short, so counting bytes would let them through.
TEST(PaymentDetailsTest, SavingChecksMailSystemAndNumberInThatOrder) {
    const SaveCase cases[] = {
        {"player.example.com", 1, "41111111", "Fill in the field about your mail"},
        {"a@b.", 1, "41111111", "Fill in the field about your mail"},  // 4 characters
        {"a@b.c", 0, "41111111", "Fill in the field about your payment system"},
        {"a@b.c", 2, "4111", "Fill in the field about your billing number"},
        {"nomail", 0, "1", "Fill in the field about your mail"},  // the first failure only
        {"a@b.c", 2, "41111", ""},
        // Lengths are counted in characters: each Cyrillic letter takes two bytes.
        {"\xD1\x91@b.", 1, "41111111", "Fill in the field about your mail"},
        {"a@b.c", 2, "\xD0\xB6\xD1\x91\xD0\xB6\xD0\xB8", "Fill in the field about your billing number"},
        {"\xD1\x91@b.c", 2, "\xD0\xB6\xD1\x91\xD0\xB6\xD0\xB8\xD0\xBA", ""},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.email);
        CashoutWorld w;
        w.Open({{"Other", 0, 50, 1.f, 1}});
        w.promo->tEmail->SetText(c.email);
        w.promo->tPaySystem->Choose(c.system);
        w.promo->tPayment->SetText(c.number);
        w.promo->SavePayment();
        EXPECT_EQ(w.Message(), c.message);
        const bool saved = std::string(c.message).empty();
        EXPECT_EQ(Has(w.prefs, keys::Payment_Email), saved);
        EXPECT_EQ(Has(w.prefs, keys::Payment_Card_Data), saved);
        if (saved) {
            EXPECT_EQ(Read(w.prefs, keys::Payment_Email), c.email);
            EXPECT_EQ(Read(w.prefs, keys::Payment_Card_ID), c.system);
            // The label of the chosen system is stored beside its index.
            EXPECT_EQ(Read(w.prefs, keys::Payment_Card_Text), w.promo->tPaySystem->options[c.system]);
            EXPECT_EQ(Read(w.prefs, keys::Payment_Card_Data), c.number);
        }
    }
}

TEST(PaymentDetailsTest, SavingClosesAnOpenDetailsPanelAndOpeningItRefillsTheFields) {
    CashoutWorld w;
    w.Open({{"Other", 0, 50, 1.f, 1}});
    // Written after `Open`, so it is `OnAnimationDetails` that has to load these values into the
    // fields.
    Write(w.prefs, keys::Payment_Email, "old@example.com");
    Write(w.prefs, keys::Payment_Card_ID, 3);
    Write(w.prefs, keys::Payment_Card_Data, "123456");
    w.promo->OnAnimationDetails();
    // `bDetails` turns true in the call itself, ahead of the 0.6 seconds run below.
    EXPECT_TRUE(w.promo->bDetails);
    EXPECT_EQ(w.promo->tEmail->text, "old@example.com");
    EXPECT_EQ(w.promo->tPaySystem->value, 3);
    EXPECT_EQ(w.promo->tPayment->text, "123456");
    w.Run(0.6);
    // Only the mail is typed again. System 3 and the six-character number come from the refill,
    // and they let `SavePayment` pass its other two checks.
    w.promo->tEmail->SetText("new@example.com");
    w.promo->SavePayment();
    EXPECT_FALSE(w.promo->bDetails);
    EXPECT_EQ(Read(w.prefs, keys::Payment_Email), "new@example.com");
}

}  // namespace
}  // namespace gorlanth
