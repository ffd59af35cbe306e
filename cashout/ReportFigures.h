// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gorlanth {

/// What an operator weighs a payout request by, read back from a decoded player report. Every report comes
/// from the player's own copy of the game, so these are claims, not facts.
struct ReportFigures {
    /// The texts as the report writes them, in the player's number format ("2.5", "0,75").
    std::string unitsText;
    std::string moneyText;
    /// The two currency codes of the first line, "EUR/EUR".
    std::string currencies;
    std::string revenueText;
    std::string revenueSinceText;
    /// Payout units asked and their money (units × `ToUSD` of the player's price row).
    double units = 0;
    double money = 0;
    /// Advert revenue in dollars: lifetime and since the last payout.
    double revenue = 0;
    double revenueSince = 0;

    /// The first currency code ("EUR" of "EUR/EUR").
    std::string Currency() const { return currencies.substr(0, currencies.find('/')); }
    /// The currency as a sentence names it: once ("EUR") when both look-ups agree, else the first with the
    /// second beside it ("EUR (the second look-up said USD)").
    std::string CurrencyText() const {
        const std::size_t slash = currencies.find('/');
        if (slash == std::string::npos) return currencies;
        const std::string second = currencies.substr(slash + 1);
        std::string first = Currency();
        if (second.empty() || second == first) return first;
        return first + " (the second look-up said " + second + ")";
    }
    /// Whether the revenue since the last payout covers the money asked.
    bool Covered() const { return revenueSince >= money; }
};

/// The amounts of the report's first and third lines ("ID - {units}$ - {money}({currency}/{currency})" and
/// "$Revenue - {lifetime}*{since the last payout}"); nothing when they are not there or not numbers, with
/// `why` (when given) saying which.
std::optional<ReportFigures> ReadReportFigures(std::string_view report, std::string* why = nullptr);

/// A number of a report, written in the player's culture ("2.5", "2,5", "1E+07"); nothing when it is not one.
std::optional<double> ReportNumber(std::string text);

/// One line of a report as a row for people: its number, what it holds, and its text after the label.
struct ReportRow {
    int line = 0;
    std::string label;
    std::string text;
};

/// The report's lines as rows, in order; a line the game does not write keeps its whole text.
std::vector<ReportRow> ReportRows(std::string_view report);

/// What a report says of the player beside the amounts: the device id of line 13 and the first IP
/// address of line 14; "" where the line is not there.
std::string ReportDeviceId(std::string_view report);
std::string ReportAddress(std::string_view report);
/// The player's language as line 12 gives it (its third field), "" where the line is not there.
std::string ReportLanguage(std::string_view report);

}  // namespace gorlanth
