// SPDX-License-Identifier: MIT
#include "localization/PluralRule.h"

#include <algorithm>
#include <array>
#include <vector>

namespace gorlanth {

namespace {

// Strips the sign so that -1 takes the same form as 1. Adding a million to INT64_MIN before
// negating keeps the result in range, since 9223372036854775808 itself does not fit, and the sum
// still ends in 775808 as n does.
std::int64_t Magnitude(std::int64_t n) {
    // The most negative number has no positive twin; its last digits are all a rule reads.
    return n < 0 ? (n == INT64_MIN ? -(n + 1000000) : -n) : n;
}

PluralCategory English(std::int64_t n) {
    return Magnitude(n) == 1 ? PluralCategory::One : PluralCategory::Other;
}

// The last two digits set the teens apart: 21 is One and 22 is Few, while 11 to 14 fall through to
// Many, together with 0 and 5 to 9. So 111 is Many and 121 is One.
PluralCategory Russian(std::int64_t n) {
    const std::int64_t i = Magnitude(n), last = i % 10, lastTwo = i % 100;
    if (last == 1 && lastTwo != 11) return PluralCategory::One;
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return PluralCategory::Few;
    return PluralCategory::Many;
}

PluralCategory Root(std::int64_t) {
    return PluralCategory::Other;
}

constexpr std::array kEnglish = {PluralCategory::One, PluralCategory::Other};
// Russian() returns no Other, yet the form belongs here: PluralCategoryOfText gives Other for a
// fraction such as 1.5. CategoryNamed also walks this array because it holds all the categories;
// one missing here would not be recognised by name.
constexpr std::array kRussian = {PluralCategory::One, PluralCategory::Few, PluralCategory::Many,
                                 PluralCategory::Other};
constexpr std::array kRoot = {PluralCategory::Other};

// Each rule keeps a span over an array above, and PluralRuleFor hands out references into this
// table. Both last for the whole run, so a caller may keep them.
constexpr PluralRule kRules[] = {{"English", kEnglish, English}, {"Russian", kRussian, Russian}};
constexpr PluralRule kRootRule = {"", kRoot, Root};

std::optional<PluralCategory> CategoryNamed(std::string_view name) {
    for (PluralCategory c : kRussian)
        if (PluralCategoryName(c) == name) return c;
    return std::nullopt;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

/// The separator at `at` of `text` and its length: ".", ",", " " or a no-break space; 0 for none.
std::size_t SeparatorAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    if (text[at] == '.' || text[at] == ',' || text[at] == ' ') return 1;
    // A no-break space takes two bytes in UTF-8, hence the length of 2. substr stops at the end of
    // the text, so a lone last byte just fails to match.
    if (text.substr(at, 2) == "\xC2\xA0") return 2;
    return 0;
}

}  // namespace

std::string_view PluralCategoryName(PluralCategory category) {
    switch (category) {
        case PluralCategory::One:
            return "one";
        case PluralCategory::Few:
            return "few";
        case PluralCategory::Many:
            return "many";
        case PluralCategory::Other:
            break;
    }
    return "other";
}

const PluralRule& PluralRuleFor(std::string_view language) {
    for (const PluralRule& rule : kRules)
        if (rule.language == language) return rule;
    return kRootRule;
}

// Skips a sign, reads the first run of digits, then one more run after each separator. "1,234" is
// judged as 1234 and "1.5" gives Other, while "-", "5 " and "12 apples" give nothing.
std::optional<PluralCategory> PluralCategoryOfText(const PluralRule& rule, std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    // Only the last six digits and whether there were more decide a category in any rule kept here.
    constexpr std::int64_t kKept = 1000000;
    std::int64_t value = 0;
    bool big = false;
    auto digits = [&](std::size_t from) {
        std::size_t end = from;
        while (end < text.size() && IsDigit(text[end])) {
            value = value * 10 + (text[end] - '0');
            // Cutting value back keeps a number of any length from overflowing. For 1000001 it
            // becomes 1 with big set, and the rule is then asked about 1000001; without big,
            // English would answer One.
            if (value >= kKept) {
                value %= kKept;
                big = true;
            }
            ++end;
        }
        return end - from;
    };
    const std::size_t first = digits(at);
    if (first == 0) return std::nullopt;
    at += first;
    std::string_view separator;
    while (at < text.size()) {
        const std::size_t length = SeparatorAt(text, at);
        if (length == 0) return std::nullopt;
        const std::string_view sep = text.substr(at, length);
        std::size_t run = 0;
        while (at + length + run < text.size() && IsDigit(text[at + length + run])) ++run;
        // Three digits after the first separator count as a group, so "1.234" is 1234 and not a
        // fraction. Later groups must repeat that separator: in "1,234.567" the point differs from
        // the comma, so the tail is a decimal part.
        const bool grouping = run == 3 && (separator.empty() || sep == separator);
        if (!grouping) {
            // A decimal part: the rest of the text, digits after one point or comma.
            const bool fraction =
                (sep == "." || sep == ",") && sep != separator && run > 0 && at + length + run == text.size();
            if (!fraction) return std::nullopt;
            return PluralCategory::Other;
        }
        separator = sep;
        at += length;
        // The digits are already counted in run; this call adds them to value, so 1 followed by
        // "234" becomes 1234.
        digits(at);
        at += run;
    }
    return rule.of(big ? kKept + value : value);
}

// Reads the list to its end even after a match, so one entry without a colon spoils it all:
// "one:star|stars" gives nothing for One as well. Of two entries with the same name the first
// wins. The result is a view into `forms` and must not outlive that text.
std::optional<std::string_view> PluralForm(std::string_view forms, PluralCategory category) {
    std::optional<std::string_view> found;
    while (true) {
        const std::size_t bar = forms.find('|');
        const std::string_view form = forms.substr(0, bar);
        const std::size_t colon = form.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        // Only the first colon splits an entry, so "one:a:b" yields "a:b".
        if (!found && form.substr(0, colon) == PluralCategoryName(category)) found = form.substr(colon + 1);
        if (bar == std::string_view::npos) return found;
        forms.remove_prefix(bar + 1);
    }
}

// Gathers all problems into one string instead of stopping at the first. For English,
// "{0|one:star|few:stars}" gives two notes: there is no "few" form, and the "other" form is
// missing.
std::string PluralFormProblems(std::string_view language, std::string_view text) {
    const PluralRule& rule = PluralRuleFor(language);
    std::string problems;
    auto note = [&](const std::string& what) { problems += (problems.empty() ? "" : "; ") + what; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{') continue;
        // A doubled brace opens no placeholder. Both are stepped over, or the second would be
        // taken for an opening one.
        if (i + 1 < text.size() && text[i + 1] == '{') {
            ++i;
            continue;
        }
        const std::size_t close = text.find('}', i + 1);
        // An unclosed brace ends the scan, and the problems noted before it are still returned.
        if (close == std::string_view::npos) break;
        const std::string_view inside = text.substr(i + 1, close - i - 1);
        i = close;
        const std::size_t bar = inside.find('|');
        if (bar == std::string_view::npos) continue;
        const std::string where = std::string("{").append(inside.substr(0, bar)).append("|…}");
        std::vector<PluralCategory> given;
        std::string_view forms = inside.substr(bar + 1);
        while (true) {
            const std::size_t next = forms.find('|');
            const std::string_view form = forms.substr(0, next);
            const std::size_t colon = form.find(':');
            const auto category =
                colon == std::string_view::npos ? std::nullopt : CategoryNamed(form.substr(0, colon));
            if (!category) {
                note(where + ": \"" + std::string(form) + "\" is not a form (one:, few:, many:, other:)");
            } else if (std::find(rule.categories.begin(), rule.categories.end(), *category) ==
                       rule.categories.end()) {
                note(where + ": " + std::string(language) + " has no \"" +
                     std::string(PluralCategoryName(*category)) + "\" form");
            } else if (std::find(given.begin(), given.end(), *category) != given.end()) {
                note(where + ": \"" + std::string(PluralCategoryName(*category)) + "\" is given twice");
            } else {
                given.push_back(*category);
            }
            if (next == std::string_view::npos) break;
            forms.remove_prefix(next + 1);
        }
        for (PluralCategory c : rule.categories)
            if (std::find(given.begin(), given.end(), c) == given.end())
                note(where + ": the \"" + std::string(PluralCategoryName(c)) + "\" form is missing");
    }
    return problems;
}

}  // namespace gorlanth
