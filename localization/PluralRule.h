// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gorlanth {

/// The plural categories of the language tables, by their CLDR names ("one", "few", "many", "other").
enum class PluralCategory { One, Few, Many, Other };

std::string_view PluralCategoryName(PluralCategory category);

/// How one language picks the form of a word that follows a number. Its texts write the forms in a
/// placeholder "{N|one:star|other:stars}", one for each of `categories` and no other.
struct PluralRule {
    std::string_view language;
    std::span<const PluralCategory> categories;
    /// The category of a whole number (its sign does not count).
    PluralCategory (*of)(std::int64_t n);
};

/// The rule of a language table column: English (one / other), Russian (one / few / many / other). A
/// language without a rule of its own takes "other" for every number, so its texts give that form only.
const PluralRule& PluralRuleFor(std::string_view language);

/// The category of what a placeholder writes: a whole number, or a text that writes one (digits, with the
/// groups of three set off by ".", ",", a space or a no-break space). A text with a fraction takes
/// "other", as CLDR has it for both languages; a text that is no number gives nothing.
std::optional<PluralCategory> PluralCategoryOfText(const PluralRule& rule, std::string_view text);

/// What is wrong with the plural placeholders of `text` for `language`: a form missing, one the language
/// does not have, or one given twice; "" when nothing is.
std::string PluralFormProblems(std::string_view language, std::string_view text);

/// The form for `category` from the forms of a placeholder ("one:star|other:stars"); nothing when that
/// form is not there or the forms are malformed.
std::optional<std::string_view> PluralForm(std::string_view forms, PluralCategory category);

}  // namespace gorlanth
