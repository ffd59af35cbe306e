// SPDX-License-Identifier: MIT
// A shown text falls back to the game's English whenever the tables cannot give the player's language, and
// never stops the operation that shows it.
#include <gtest/gtest.h>

#include <string>

#include "localization/LocalizationManager.h"
#include "localization/ShownText.h"

namespace gorlanth {
namespace {

constexpr ShownText kNotFound{"Main.CodeNotFound", "Code \"{0}\" - not found!"};

TEST(ShownText, TheCurrentLanguageElseTheGamesEnglish) {
    struct Case {
        const char* what;
        const char* table;  // "" for no table read at all
        const char* language;
        std::string shown;
    };
    const Case cases[] = {
        {"no table read yet", "", "Russian", "Code \"AB1\" - not found!"},
        {"the language's text", "Key,English,Russian\nMain.CodeNotFound,x,\"Код \"\"{0}\"\" не найден!\"\n",
         "Russian", "Код \"AB1\" не найден!"},
        {"a language the table lacks", "Key,English\nMain.CodeNotFound,x {0}\n", "German",
         "Code \"AB1\" - not found!"},
        {"a key the language lacks", "Key,English,Russian\nMain.Other,a,b\n", "Russian",
         "Code \"AB1\" - not found!"},
        {"an empty text", "Key,English,Russian\nMain.CodeNotFound,x,\n", "Russian",
         "Code \"AB1\" - not found!"},
        {"a translation naming a missing argument", "Key,English,Russian\nMain.CodeNotFound,x,код {1}\n",
         "Russian", "Code \"AB1\" - not found!"},
        {"a translation with a stray brace", "Key,English,Russian\nMain.CodeNotFound,x,код {0\n", "Russian",
         "Code \"AB1\" - not found!"},
    };
    for (const Case& c : cases) {
        LocalizationManager::ResetForTests();
        if (*c.table) LocalizationManager::DecodeLoadLang({c.table});
        LocalizationManager::NowLanguage = c.language;
        EXPECT_EQ(Shown(kNotFound, {std::string("AB1")}), c.shown) << c.what;
        // The table is left as it was: no reload, no switch of language.
        EXPECT_EQ(LocalizationManager::NowLanguage, c.language) << c.what;
        EXPECT_FALSE(LocalizationManager::FirstReadLang) << c.what;
    }
    LocalizationManager::ResetForTests();
}

}  // namespace
}  // namespace gorlanth
