// SPDX-License-Identifier: MIT
// The language tables shipped with the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "localization/LangTableDecoder.h"
#include "localization/LocalizationManager.h"
#include "localization/PluralRule.h"
#include "localization/ShownText.h"
#include "localization/TextStyle.h"
#include "support/ReadFile.h"

namespace gorlanth {
namespace {

using testing::ReadFile;

// Decodes all the shipped files into one table, as they lie on disk. A decoder error is not caught
// here, so it fails whichever test asked for the table.
LangTable LoadShippedTables() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(GORLANTH_ASSETS_DIR "/Lang")) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    // A directory iterator promises no order. Sorting fixes the order of decoding, and with it the
    // file that gets the blame when two files repeat a key.
    std::sort(files.begin(), files.end());
    LangTable table;
    for (const auto& file : files) DecodeLangTable(ReadFile(file), table);
    return table;
}

TEST(LangFiles, EveryPlayableLanguageHasEveryCaption) {
    const char* const keys[] = {
        "Main.Title",           "Main.Gems",         "Main.Ads_1",        "Main.Ads_2",     "Main.Ads_3",
        "Main.ForKill",         "Main.Close",        "Main.NeedWatchAds", "Main.Stars",     "Main.Health",
        "Main.AutoClicker",     "Main.Boost_x3",     "Main.Boost_Point",  "Main.FreeCoins", "Main.Music",
        "Main.Boost_MoreClick", "Main.Lang_English", "Main.Lang_Russian", "Main.TapHint",
    };
    const LangTable table = LoadShippedTables();
    for (const char* language : {"English", "Russian"}) {
        SCOPED_TRACE(language);
        const auto texts = table.find(language);
        // An ASSERT, because texts is dereferenced below and must not be the end iterator.
        ASSERT_NE(texts, table.end());
        for (const char* key : keys) {
            const auto text = texts->second.find(key);
            ASSERT_NE(text, texts->second.end()) << key;
            EXPECT_FALSE(text->second.empty()) << key;
        }
        const std::string& needWatch = texts->second.at("Main.NeedWatchAds");
        // This caption takes exactly one argument: {0} has to appear and {1} must not.
        EXPECT_NE(needWatch.find("{0}"), std::string::npos) << needWatch;
        EXPECT_EQ(needWatch.find("{1}"), std::string::npos) << needWatch;
        // A stray marker or an odd quote would mean a cell was quoted wrongly.
        for (const auto& [key, text] : texts->second) {
            // Markers such as [comma] are already turned into characters by now, so shipped texts
            // cannot use square brackets of their own without failing here.
            EXPECT_EQ(text.find_first_of("[]"), std::string::npos) << key << ": " << text;
            EXPECT_EQ(std::count(text.begin(), text.end(), '"') % 2, 0) << key << ": " << text;
        }
    }
    // A language's name is spelled the same in both tables, so its caption does not change with
    // the current language.
    EXPECT_EQ(table.at("English").at("Main.Lang_Russian"), table.at("Russian").at("Main.Lang_Russian"));
    EXPECT_EQ(table.at("English").at("Main.Lang_English"), table.at("Russian").at("Main.Lang_English"));
}

/// The "{N}" placeholders a text uses, sorted; a plural form "{N|...}" counts as the "{N}" it reads.
std::vector<std::string> Placeholders(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1)) {
        const std::size_t close = text.find('}', at);
        if (close == std::string::npos) break;
        const std::size_t end = std::min(close, text.find('|', at));
        const std::string p = text.substr(at, end - at) + "}";
        if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The game writes the English of these texts itself when the tables are not read yet; the tables must agree
// with it word for word, and every other language must take the same arguments.
TEST(LangFiles, EveryShownTextIsInEveryLanguageWithTheGamesEnglish) {
    const LangTable table = LoadShippedTables();
    for (const ShownText* text : shown::kAll) {
        const std::string key(text->key);
        SCOPED_TRACE(key);
        ASSERT_TRUE(table.at("English").contains(key));
        EXPECT_EQ(table.at("English").at(key), text->english);
        for (const auto& [language, texts] : table) {
            ASSERT_TRUE(texts.contains(key)) << language;
            const std::string& translated = texts.at(key);
            EXPECT_FALSE(translated.empty()) << language;
            EXPECT_EQ(Placeholders(translated), Placeholders(std::string(text->english))) << language;
            // Each placeholder filled, no brace left over, a form for every number: the text formats as it
            // stands.
            for (std::int64_t n : {0, 1, 2, 5, 21, 1000000})
                EXPECT_NO_THROW(LocalizationManager::Format(key, translated, {n, n}, language)) << language;
        }
    }
}

// Every text that writes a word after a number gives exactly the forms its language's rule has.
TEST(LangFiles, EveryPluralFormFitsItsLanguagesRule) {
    const LangTable table = LoadShippedTables();
    for (const auto& [language, texts] : table)
        for (const auto& [key, text] : texts)
            EXPECT_EQ(PluralFormProblems(language, text), "") << language << ", " << key << ": " << text;
}

TEST(LangFiles, TheRussianStyleCheckFindsWhatANativeReaderStopsAt) {
    struct Case {
        const char* text;
        std::vector<std::string> faults;
    };
    const Case cases[] = {
        {"Бейте монстра и собирайте звёзды!", {}},
        {"Бей монстра, собирай звёзды!", {"the familiar \"бей\"", "the familiar \"собирай\""}},
        {"Нажми на ёлку", {"the familiar \"нажми\""}},
        {"Твои звёзды", {"the familiar \"твои\""}},
        {"Код \"{0}\" уже активирован", {"a Latin quote"}},
        {"Код «{0}» уже активирован", {}},
        {"Загрузка...", {"three dots"}},
        {"Реклама - Gorlanth", {"a hyphen for a dash"}},
        {"в течение 2-14 дней", {"a hyphen in a range", "a plain space before \"дней\""}},
        {"Через {0} с", {"a plain space before \"с\""}},
        {"Через 7 с", {"a plain space before \"с\""}},
        {"Через 7\u00A0с, 5 звёзд за удар", {}},
        {"Автокликер", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(testing::RussianStyleFaults(c.text), c.faults) << c.text;
}

// The game speaks to a Russian player as "вы", quotes with «», and sets numbers, dashes and dots as a
// Russian text does.
TEST(LangFiles, TheRussianTableReadsAsANativeWritesIt) {
    const LangTable table = LoadShippedTables();
    for (const auto& [key, text] : table.at("Russian"))
        EXPECT_EQ(testing::RussianStyleFaults(text), std::vector<std::string>{}) << key << ": " << text;
}

// The English the game writes itself starts in capitals, multiplies with "×" and trails off with "…"; the
// texts whose English the game's design fixes word for word are kept as they are written there.
TEST(LangFiles, TheGamesOwnEnglishIsWrittenOneWay) {
    const std::set<std::string> fixed = {
        // Written after "+15 " and "+30 ", and a level's caption, as the design has them.
        "Main.ForKill", "Main.Level"};
    const LangTable table = LoadShippedTables();
    for (const auto& [key, text] : table.at("English")) {
        EXPECT_EQ(text.find("..."), std::string::npos) << key << ": " << text;
        for (std::size_t at = text.find('x'); at != std::string::npos; at = text.find('x', at + 1))
            EXPECT_FALSE(at > 0 && text[at - 1] == ' ' && at + 1 < text.size() && std::isdigit(text[at + 1]))
                << key << ": " << text;
        if (!fixed.contains(key) && !text.empty() && text.front() != '{') {
            EXPECT_FALSE(std::islower(static_cast<unsigned char>(text.front()))) << key << ": " << text;
        }
    }
}

TEST(LangFiles, LanguagesHoldTheSameKeys) {
    const LangTable table = LoadShippedTables();
    // Guards table.begin() below, which must not be dereferenced when the files gave no language.
    ASSERT_FALSE(table.empty());
    std::vector<std::string> reference;
    // The first language serves as the yardstick. Since the others must equal it, a key missing
    // from the first one is noticed as well, as an extra key elsewhere.
    for (const auto& [key, text] : table.begin()->second) reference.push_back(key);
    for (const auto& [language, texts] : table) {
        std::vector<std::string> keys;
        for (const auto& [key, text] : texts) keys.push_back(key);
        // The lists are compared position by position, so this relies on the maps giving their
        // keys in a sorted order.
        EXPECT_EQ(keys, reference) << language;
    }
}

}  // namespace
}  // namespace gorlanth
