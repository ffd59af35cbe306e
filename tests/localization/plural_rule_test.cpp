// SPDX-License-Identifier: MIT
// The word that follows a number takes the form its language's rule asks for, in the texts the tables hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "localization/LangTableDecoder.h"
#include "localization/LocalizationManager.h"
#include "localization/PluralRule.h"
#include "localization/ShownText.h"

namespace gorlanth {
namespace {

// Checks that a word after a number takes the form its language asks for, from the rule itself up
// to the finished text. A rule maps a whole number to a category; a text argument is first read as
// a number, then mapped the same way. A placeholder such as {0|one:Star|other:Stars} uses the
// category to choose a word, and a separate check reports texts whose listed forms do not fit
// their language. The formatting test works on the manager's static state without a world, so it
// resets that state at both ends.
TEST(PluralRule, EachLanguagePicksItsCategoryForEveryKindOfNumber) {
    struct Case {
        std::int64_t n;
        const char* english;
        const char* russian;
    };
    // Russian goes by the last digits: 21 is "one" and 22 "few", but 11, 12 and 111 are "many".
    // The sign is ignored, so -22 counts as 22. INT64_MIN ends in 8 and is "many"; it has no
    // positive counterpart in 64 bits, so plain negation would overflow.
    const Case cases[] = {
        {0, "other", "many"},         {1, "one", "one"},          {2, "other", "few"},
        {5, "other", "many"},         {11, "other", "many"},      {12, "other", "many"},
        {21, "other", "one"},         {22, "other", "few"},       {25, "other", "many"},
        {111, "other", "many"},       {1000000, "other", "many"}, {-1, "one", "one"},
        {-22, "other", "few"},        {1000001, "other", "one"},  {INT64_MIN, "other", "many"},
        {INT64_MAX, "other", "many"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PluralCategoryName(PluralRuleFor("English").of(c.n)), c.english) << c.n;
        EXPECT_EQ(PluralCategoryName(PluralRuleFor("Russian").of(c.n)), c.russian) << c.n;
        // A language the game has no rule for gives the one form it has for every number.
        EXPECT_EQ(PluralCategoryName(PluralRuleFor("German").of(c.n)), "other") << c.n;
    }
}

TEST(PluralRule, ATextArgumentCountsByTheNumberItWrites) {
    const PluralRule& russian = PluralRuleFor("Russian");
    struct Case {
        const char* text;
        const char* category;  // "" when the text is no number
    };
    const Case cases[] = {
        {"21", "one"},
        {"1.234.561", "one"},
        {"2.000.000", "many"},
        {"1,002", "few"},
        {"4\u00A0000\u00A0002", "few"},
        {"+3", "few"},
        {"2,5", "other"},
        {"1.5", "other"},
        {"99999999999999999999991", "one"},
        {"", ""},
        {"abc", ""},
        {"1.23.456", ""},
        {"12 Stars", ""},
        {"1.234,5.6", ""},
    };
    for (const Case& c : cases) {
        const auto category = PluralCategoryOfText(russian, c.text);
        EXPECT_EQ(category ? PluralCategoryName(*category) : "", c.category) << c.text;
    }
}

TEST(PluralRule, APlaceholderWritesTheFormOfItsArgument) {
    LocalizationManager::ResetForTests();
    // The argument is used twice, once as the number and once to choose the word. Russian lists
    // four forms; "other" serves fractions such as "2,5".
    LocalizationManager::DecodeLoadLang(
        {"Key,English,Russian\n"
         "Main.Got,+{0} {0|one:Star|other:Stars},+{0} {0|one:звезда|few:звезды|many:звёзд|other:звезды}\n"});
    struct Case {
        LocalizeArgument n;
        const char* english;
        const char* russian;
    };
    const Case cases[] = {
        {std::int64_t{1}, "+1 Star", "+1 звезда"},
        {std::int64_t{2}, "+2 Stars", "+2 звезды"},
        {std::int64_t{5}, "+5 Stars", "+5 звёзд"},
        {std::int64_t{21}, "+21 Stars", "+21 звезда"},
        {std::int64_t{22}, "+22 Stars", "+22 звезды"},
        {std::int64_t{111}, "+111 Stars", "+111 звёзд"},
        {std::string("2,5"), "+2,5 Stars", "+2,5 звезды"},
        {std::string("1.000.001"), "+1.000.001 Stars", "+1.000.001 звезда"},
    };
    for (const Case& c : cases) {
        LocalizationManager::NowLanguage = "English";
        EXPECT_EQ(LocalizationManager::Localize("Main.Got", {c.n}), c.english);
        LocalizationManager::NowLanguage = "Russian";
        EXPECT_EQ(LocalizationManager::Localize("Main.Got", {c.n}), c.russian);
    }
    // The game's English fallback picks its forms by the English rule whatever language is on.
    const ShownText missing{"Main.Missing", "{0} {0|one:video|other:videos} to go"};
    // The key is absent, so the English text is used while Russian is still current from the
    // loop's last pass. By the Russian rule 21 would be "one" and give "video"; the English rule
    // gives "videos".
    EXPECT_EQ(Shown(missing, {std::int64_t{21}}), "21 videos to go");
    EXPECT_EQ(Shown(missing, {std::int64_t{1}}), "1 video to go");
    // A translation lacking the form a number needs gives way to the English, rather than a wrong word.
    LocalizationManager::DecodeLoadLang(
        {"Key,English,Russian\nMain.Missing,x,{0} {0|one:видео|other:видео}\n"});
    // Three is "few" in Russian, and this translation lists only "one" and "other".
    EXPECT_EQ(Shown(missing, {std::int64_t{3}}), "3 videos to go");
    // The argument spells the name of a category but is not a number, so no form can be chosen and
    // formatting fails.
    EXPECT_THROW(
        LocalizationManager::Format("Main.Got", "{0|one:a|other:b}", {std::string("many")}, "English"),
        std::invalid_argument);
    LocalizationManager::ResetForTests();
}

TEST(PluralRule, TheTableCheckNamesEveryMissingOrForeignForm) {
    struct Case {
        const char* language;
        const char* text;
        std::vector<std::string> named;  // what the problems must mention; none when the text is right
    };
    // Problems are found both ways: a form the language needs but the text lacks, and one it does
    // not use, such as "few" in English. Doubled braces are literal text and are not checked. A
    // part without a name, like "stars", is reported and also leaves "other" missing.
    const Case cases[] = {
        {"Russian", "{0} {0|one:звезда|few:звезды|many:звёзд|other:звезды}", {}},
        {"English", "{0} {0|one:star|other:stars}, {{literal}}", {}},
        {"Russian", "{0|one:звезда|other:звёзд}", {"few", "many"}},
        {"English", "{0|one:star|few:stars|other:stars}", {"no \"few\""}},
        {"English", "{0|one:star|one:stars|other:stars}", {"twice"}},
        {"English", "{0|one:star|stars}", {"not a form", "other"}},
    };
    for (const Case& c : cases) {
        const std::string problems = PluralFormProblems(c.language, c.text);
        // Also guards the correct rows: an empty list of expected words requires an empty report.
        EXPECT_EQ(problems.empty(), c.named.empty()) << c.text << ": " << problems;
        for (const std::string& word : c.named) EXPECT_NE(problems.find(word), std::string::npos) << problems;
    }
}

}  // namespace
}  // namespace gorlanth
