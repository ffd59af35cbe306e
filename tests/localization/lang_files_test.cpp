// The language tables shipped with the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "localization/LangTableDecoder.h"
#include "support/ReadFile.h"

namespace gorlanth {
namespace {

using testing::ReadFile;

LangTable LoadShippedTables() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(GORLANTH_ASSETS_DIR "/Lang")) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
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
        ASSERT_NE(texts, table.end());
        for (const char* key : keys) {
            const auto text = texts->second.find(key);
            ASSERT_NE(text, texts->second.end()) << key;
            EXPECT_FALSE(text->second.empty()) << key;
        }
        const std::string& needWatch = texts->second.at("Main.NeedWatchAds");
        EXPECT_NE(needWatch.find("{0}"), std::string::npos) << needWatch;
        EXPECT_EQ(needWatch.find("{1}"), std::string::npos) << needWatch;
        // A stray quote or marker would mean a cell was quoted wrongly.
        for (const auto& [key, text] : texts->second) {
            EXPECT_EQ(text.find_first_of("\"[]"), std::string::npos) << key << ": " << text;
        }
    }
    EXPECT_EQ(table.at("English").at("Main.Lang_Russian"), table.at("Russian").at("Main.Lang_Russian"));
    EXPECT_EQ(table.at("English").at("Main.Lang_English"), table.at("Russian").at("Main.Lang_English"));
}

TEST(LangFiles, LanguagesHoldTheSameKeys) {
    const LangTable table = LoadShippedTables();
    ASSERT_FALSE(table.empty());
    std::vector<std::string> reference;
    for (const auto& [key, text] : table.begin()->second) reference.push_back(key);
    for (const auto& [language, texts] : table) {
        std::vector<std::string> keys;
        for (const auto& [key, text] : texts) keys.push_back(key);
        EXPECT_EQ(keys, reference) << language;
    }
}

}  // namespace
}  // namespace gorlanth
