// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "cashout/ReportFigures.h"

namespace gorlanth {
namespace {

// When read is false, the fields after it are not compared.
struct FiguresCase {
    const char* report;
    bool read;
    double units, money, revenue, since;
    const char* currency;
    bool covered;
};

TEST(ReportFiguresTest, TheAmountsAreReadInThePlayersNumberFormat) {
    // Comma and point decimals, exponents and both line endings are read. Of two currencies the
    // first counts. The covered column follows since against money: 3 covers 2.5, equal amounts
    // cover, 0.25 does not cover 0.75. The second line is not needed for the figures and may be
    // empty.
    const FiguresCase cases[] = {
        {"ID - 5$ - 2.5(EUR/EUR)\n$Profit - [1*1]\n$Revenue - 4.000*3.000", true, 5, 2.5, 4, 3, "EUR", true},
        {"ID - 2,9$ - 0,75(RUB/KZT)\r\n$Profit - [1*1]\r\n$Revenue - 0,500*0,250", true, 2.9, 0.75, 0.5, 0.25,
         "RUB", false},
        {"ID - 1E+07$ - 5E+06(USD/USD)\n\n$Revenue - 1*5000000", true, 1e7, 5e6, 1, 5e6, "USD", true},
        {"ID - 5$ - 2.5(EUR/EUR)\n$Profit - [1*1]", false, 0, 0, 0, 0, "", false},
        {"ID - five$ - 2.5(EUR/EUR)\n-\n$Revenue - 1*1", false, 0, 0, 0, 0, "", false},
        {"ID - 5$ - 2.5(EUR/EUR)\n-\n$Revenue - 1", false, 0, 0, 0, 0, "", false},
        {"\xff\x01garbage from a wrong pass phrase", false, 0, 0, 0, 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        std::string why;
        const auto f = ReadReportFigures(c.report, &why);
        ASSERT_EQ(f.has_value(), c.read) << why;
        if (!f) {
            // A refusal must come with a reason.
            EXPECT_FALSE(why.empty());
            continue;
        }
        // Compared as doubles, so 2.9 read through a float would fail.
        EXPECT_DOUBLE_EQ(f->units, c.units);
        EXPECT_DOUBLE_EQ(f->money, c.money);
        EXPECT_DOUBLE_EQ(f->revenue, c.revenue);
        EXPECT_DOUBLE_EQ(f->revenueSince, c.since);
        EXPECT_EQ(f->Currency(), c.currency);
        EXPECT_EQ(f->Covered(), c.covered);
    }
}

// A sentence names the currency once; the second look-up's code only when it says another.
TEST(ReportFiguresTest, TheCurrencyIsNamedOnceUnlessTheLookUpsDisagree) {
    struct Case {
        const char* currencies;
        const char* text;
    };
    const Case cases[] = {
        {"EUR/EUR", "EUR"}, {"RUB/KZT", "RUB (the second look-up said KZT)"}, {"USD/", "USD"}, {"USD", "USD"},
        {"", ""},
    };
    for (const Case& c : cases) {
        ReportFigures f;
        f.currencies = c.currencies;
        EXPECT_EQ(f.CurrencyText(), c.text) << c.currencies;
    }
}

TEST(ReportFiguresTest, RowsLabelTheGamesLinesAndKeepAnyOtherWhole) {
    const std::string report =
        "ID - 5$ - 2.5(EUR/EUR)\n$Profit - [1*1]\n$Revenue - 4*3\n$Rev. Ads - 4*3 - [9]\nAds R*B - [9*9] - "
        "[2]\n"
        "Offerwall - [0*0*0]\nGameInfo - 1*2*3\nBuff - 0*0*0\nTime - [1*1] - [60*60] - [0.02*0.02]\n"
        "Vouchers - [1*10000000*0.5] - [*0]\nCurrency - 1*1\nGameData - DE*DE*English*0.1.0*(0.1.0)\n"
        "ID - Pat*Smith*device-42\nIP - 198.51.100.7**203.0.113.9\nDate - a**b**c\n<script>";
    const auto rows = ReportRows(report);
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[0].label, "Asked: units$ - money(currency/currency)");
    EXPECT_EQ(rows[0].text, "5$ - 2.5(EUR/EUR)");
    EXPECT_EQ(rows[12].label, "Name*device id");
    EXPECT_EQ(rows[12].text, "Pat*Smith*device-42");
    EXPECT_EQ(rows[15].label, "Line 16");
    EXPECT_EQ(rows[15].text, "<script>");
    EXPECT_EQ(ReportDeviceId(report), "device-42") << "a name holding * does not shift the device id";
    EXPECT_EQ(ReportAddress(report), "198.51.100.7");
    // A report without a thirteenth line gives an empty id.
    EXPECT_EQ(ReportDeviceId("ID - 1$ - 1(E/E)"), "");
    EXPECT_EQ(ReportRows("$Profit - [1*1]")[0].label, "Line 1")
        << "a label belongs to its place in the report";
}

}  // namespace
}  // namespace gorlanth
