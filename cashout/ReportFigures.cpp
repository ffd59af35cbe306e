// SPDX-License-Identifier: MIT
#include "cashout/ReportFigures.h"

#include <algorithm>
#include <locale>
#include <sstream>

namespace gorlanth {

namespace {

// Reads a player report back into figures, labelled rows and single fields. The readers that take
// a whole report split it here first and then pick lines by position, checking the prefix before
// they use the content. Numbers go through ReportNumber, which accepts a decimal comma or point.
// ReadReportFigures gives either a complete result or none, with a reason, whereas the
// single-field readers answer with an empty string when their line is absent or different.
std::vector<std::string> Lines(std::string_view report) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // With `<=`, text after the last line break still counts as a line even when empty: "a\n"
    // gives "a" and "", and an empty report gives one empty line.
    while (start <= report.size()) {
        const auto end = report.find('\n', start);
        std::string line(
            report.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

/// The label before " - " and what each line of the game's report holds, in order.
struct KnownLine {
    const char* prefix;
    const char* label;
};
// The index in this table is the line's position in the report, so the order matters. "ID - "
// stands at both index 0 and index 12, and only the position tells the two apart.
constexpr KnownLine kLines[] = {
    {"ID - ", "Asked: units$ - money(currency/currency)"},
    {"$Profit - ", "Profit: [lifetime*since the last payout]"},
    {"$Revenue - ", "Advert revenue: lifetime*since the last payout"},
    {"$Rev. Ads - ", "Advert revenue: lifetime*since - [rewarded adverts watched]"},
    {"Ads R*B - ", "Rewarded adverts: [pressed*watched] - [banners shown]"},
    {"Offerwall - ", "Offerwall: [count*credits*income]"},
    {"GameInfo - ", "Taps*kills*auto-clicks"},
    {"Buff - ", "Boosts: x3*point*more clicks"},
    {"Time - ", "Games opened [total*since] - seconds played [total*since] - hours [total*since]"},
    {"Vouchers - ", "Voucher [number*Stars*ToUSD] - referral [code*reward]"},
    {"Currency - ", "Stars: balance*after the request"},
    {"GameData - ", "Country*duplicate*language*version*(newest version)"},
    {"ID - ", "Name*device id"},
    {"IP - ", "IP address**duplicate"},
    {"Date - ", "Dates: registration**this payout**previous payout"},
};

std::string After(const std::string& line, std::string_view prefix) {
    return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : "";
}

}  // namespace

std::optional<double> ReportNumber(std::string text) {
    // "1,5" reads as 1.5, but a grouped "1,234.5" turns into "1.234.5" and is refused.
    std::replace(text.begin(), text.end(), ',', '.');
    if (text.empty() || text.size() > 64) return std::nullopt;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double v = 0;
    in >> v;
    // The number must fill the whole text; "12x" or a trailing space gives no value rather than
    // 12.
    if (!in || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
    return v;
}

std::optional<ReportFigures> ReadReportFigures(std::string_view report, std::string* why) {
    auto fail = [why](const char* text) -> std::optional<ReportFigures> {
        if (why) *why = text;
        return std::nullopt;
    };
    const std::vector<std::string> lines = Lines(report);
    if (lines.size() < 3 || lines[0].rfind("ID - ", 0) != 0 || lines[2].rfind("$Revenue - ", 0) != 0)
        return fail("the report does not have the usual lines");
    ReportFigures f;
    const std::string& first = lines[0];
    const auto dollar = first.find("$ - ");
    // Each search starts at the previous mark, so the parts are taken in order. "ID - 5$ -
    // 4.50(USD/EUR)" has its dollar at 6 and its parenthesis at 14, giving units "5", money "4.50"
    // and currencies "USD/EUR".
    const auto paren = first.find('(', dollar == std::string::npos ? 0 : dollar);
    const auto close = first.find(')', paren == std::string::npos ? 0 : paren);
    if (dollar == std::string::npos || paren == std::string::npos)
        return fail("the amounts of the report cannot be read");
    f.unitsText = first.substr(5, dollar - 5);
    f.moneyText = first.substr(dollar + 4, paren - dollar - 4);
    // A missing ")" only leaves the currencies empty; the amounts can still be read.
    if (close != std::string::npos) f.currencies = first.substr(paren + 1, close - paren - 1);
    // 11 is the length of "$Revenue - ", already checked above.
    const std::string revenue = lines[2].substr(11);
    const auto star = revenue.find('*');
    if (star == std::string::npos) return fail("the amounts of the report cannot be read");
    f.revenueText = revenue.substr(0, star);
    f.revenueSinceText = revenue.substr(star + 1);
    const auto units = ReportNumber(f.unitsText);
    const auto money = ReportNumber(f.moneyText);
    const auto lifetime = ReportNumber(f.revenueText);
    const auto since = ReportNumber(f.revenueSinceText);
    if (!units || !money || !lifetime || !since) return fail("the amounts of the report cannot be read");
    f.units = *units;
    f.money = *money;
    f.revenue = *lifetime;
    f.revenueSince = *since;
    return f;
}

std::vector<ReportRow> ReportRows(std::string_view report) {
    std::vector<ReportRow> rows;
    const std::vector<std::string> lines = Lines(report);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ReportRow row;
        row.line = static_cast<int>(i + 1);
        // A line beyond the table, or with another prefix than expected at its place, is kept
        // whole under a numbered label, so no text of the report is dropped.
        if (i < std::size(kLines) && lines[i].rfind(kLines[i].prefix, 0) == 0) {
            row.label = kLines[i].label;
            row.text = lines[i].substr(std::string_view(kLines[i].prefix).size());
        } else {
            row.label = "Line " + std::to_string(i + 1);
            row.text = lines[i];
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string ReportDeviceId(std::string_view report) {
    const std::vector<std::string> lines = Lines(report);
    if (lines.size() < 13) return "";
    const std::string rest = After(lines[12], "ID - ");
    // Searching from the end keeps a name that itself contains "*" from spilling into the device
    // id.
    const auto star = rest.rfind('*');
    return star == std::string::npos ? "" : rest.substr(star + 1);
}

std::string ReportAddress(std::string_view report) {
    const std::vector<std::string> lines = Lines(report);
    if (lines.size() < 14) return "";
    const std::string rest = After(lines[13], "IP - ");
    return rest.substr(0, rest.find("**"));
}

std::string ReportLanguage(std::string_view report) {
    const std::vector<std::string> lines = Lines(report);
    if (lines.size() < 12) return "";
    std::string rest = After(lines[11], "GameData - ");
    // Country*duplicate*language*version*(newest version)
    for (int skip = 0; skip < 2; ++skip) {
        // Each pass drops one field: "US*US*en*1.0*(1.1)" becomes "US*en*1.0*(1.1)", then
        // "en*1.0*(1.1)", and the cut at the next star leaves "en".
        const auto star = rest.find('*');
        if (star == std::string::npos) return "";
        rest = rest.substr(star + 1);
    }
    return rest.substr(0, rest.find('*'));
}

}  // namespace gorlanth
