// SPDX-License-Identifier: MIT
#include "localization/LocalizationManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PrefKeys.h"
#include "tests/localization/LocalizationWorld.h"

namespace gorlanth {
namespace {

using testing::LocalizationWorld;
using testing::TempFolder;

// Checks what a text lookup does when a language, key, text or the whole table folder is missing,
// and how tables are loaded and placeholders filled in. A lookup goes through the manager's static
// table by current language, then by key. A miss in either re-applies the stored language through
// the scene's localization system, which rewrites the menu, and still raises KeyNotFoundError.
// Because that state is static, the tests can set NowLanguage or decode tables directly, without
// going through a scene. Log lines are counted to show that a re-application happens once and does
// not start another.
const char* const kTable =
    "Key,English,Russian\n"
    "Main.Gems,Withdraw,Вывести\n"
    "Main.Ads_1,Triple Stars,Тройные звёзды\n"
    "Main.Ads_2,Passive income,Пассивный доход\n"
    "Main.Ads_3,Five per hit,Пять за удар\n"
    "Main.ForKill,for a kill,за убийство\n"
    "Main.Close,Close,Закрыть\n"
    "Main.Stars,Stars,Звёзды\n"
    "Main.Blank,,\n";

/// The message of the KeyNotFoundError that `lookup` raises ("" when it raises none).
template <class F>
std::string KeyNotFoundMessage(F lookup) {
    // Only KeyNotFoundError is turned into text. An exception of another type leaves the helper
    // and fails the test, so it cannot be mistaken for the expected miss.
    try {
        lookup();
    } catch (const KeyNotFoundError& e) {
        return e.what();
    }
    return "";
}

/// A world whose Lang folder is a temporary one holding `table` as Main.csv, in the scene "Main" with
/// `stored` as the stored language.
struct FallbackWorld : LocalizationWorld {
    TempFolder folder;

    // The table file, the assets path and the stored language are set before Start(), so the
    // engine finds them when it comes up. The scene is made later, by Load or Create, which is why
    // a test can still clear withSystem after constructing this world.
    explicit FallbackWorld(const std::string& table, const std::string& stored = "Russian") {
        folder.Write("Lang/Main.csv", table);
        assetsDir = folder.Path().string();
        Write(prefs, keys::Language, stored);
        Start();
    }
};

// The lookup fails on "Klingon", yet the message names "Russian": the stored language has already
// replaced the current one by the time the error is built. The caller gets the error even though
// the table now has the key, so a second call would be needed to get the text.
TEST(LocalizationFallback, MissingLanguageReappliesTheStoredOneThenRaises) {
    FallbackWorld w(kTable);
    w.Load("Main");
    LocalizationManager::NowLanguage = "Klingon";
    // A value no table holds, so the later check on this label proves that the re-application
    // rewrote the menu.
    w.menu[0]->text = "stale";
    w.ClearLog();

    EXPECT_EQ(KeyNotFoundMessage([] { LocalizationManager::Localize("Main.Gems"); }),
              "Language not found: Russian");
    EXPECT_EQ(LocalizationManager::NowLanguage, "Russian");
    EXPECT_EQ(w.menu[0]->text, "Вывести");
    EXPECT_EQ(w.Count("Set Default Lang From Disk"), 1);
    EXPECT_EQ(w.Count("SetLang=Russian"), 1);
}

TEST(LocalizationFallback, StoredLanguageMissingFromTheTablesStopsTheMenuAfterOneReapplication) {
    FallbackWorld w(kTable, "German");
    w.Create("Main");

    // One line comes from the scene's own start and one from the re-application after the miss.
    // The second attempt misses "German" as well and must not trigger a third, or the two would
    // call each other without end.
    EXPECT_EQ(w.Count("SetLang=German"), 2);
    EXPECT_EQ(w.Count("LocalizationSystem.OnCreate failed: Language not found: German"), 1);
    for (const std::string& caption : w.Menu()) EXPECT_EQ(caption, "old");
}

TEST(LocalizationFallback, MissingKeyReloadsReappliesAndRaises) {
    FallbackWorld w(kTable);
    w.Load("Main");
    // A changed file shows that the miss reloaded the tables before re-applying.
    std::string changed = kTable;
    // find() and size() both count bytes, so the multi-byte Cyrillic word is cut out whole and the
    // rest of the table keeps its layout.
    changed.replace(changed.find("Вывести"), std::string("Вывести").size(), "Вывод денег");
    w.folder.Write("Lang/Main.csv", changed);
    w.ClearLog();

    EXPECT_EQ(KeyNotFoundMessage([] { LocalizationManager::Localize("Main.Nope"); }),
              "Translation not found#1: Main.Nope");
    EXPECT_EQ(w.menu[0]->text, "Вывод денег");
    EXPECT_EQ(LocalizationManager::NowLanguage, "Russian");
    EXPECT_EQ(w.Count("SetLang=Russian"), 1);
}

TEST(LocalizationFallback, MissingKeyWithoutALocalizationSystemLeavesEnglishCurrent) {
    FallbackWorld w(kTable);
    w.withSystem = false;
    w.Load("Other");
    // This scene has no localization system to load the tables, so the test loads them itself.
    LocalizationManager::ReadDefault();
    LocalizationManager::NowLanguage = "Russian";
    w.ClearLog();

    EXPECT_EQ(KeyNotFoundMessage([] { LocalizationManager::Localize("Main.Nope"); }),
              "Translation not found#1: Main.Nope");
    // With nothing in the scene to re-apply the stored language, the current one ends as English,
    // not the "Russian" set above. The failed re-application is only logged, and the caller still
    // gets the error about its key.
    EXPECT_EQ(LocalizationManager::NowLanguage, "English");
    EXPECT_EQ(
        w.Count("Re-applying the language failed: LocalizationSystem.NullLang: the scene 'Other' has no "
                "LocalizationSystem"),
        1);
    // The tables survive the failed re-application, so keys that exist can still be looked up, now
    // in English.
    EXPECT_EQ(LocalizationManager::Localize("Main.Gems"), "Withdraw");
}

// A key whose text is empty differs from a key that is absent: the miss is numbered #2 instead of
// #1, the language is re-applied once, and the empty text is returned without raising.
TEST(LocalizationFallback, EmptyTextIsReturnedWithTwoWarnings) {
    FallbackWorld w(kTable);
    w.Load("Main");
    w.ClearLog();

    EXPECT_EQ(LocalizationManager::Localize("Main.Blank"), "");
    EXPECT_EQ(w.Lines(LogLevel::Warning),
              (std::vector<std::string>{"Translation not found#2: Main.Blank (Russian).",
                                        "Translation key=Main.Blank"}));
    EXPECT_EQ(w.Count("SetLang=Russian"), 1);
    EXPECT_EQ(LocalizationManager::NowLanguage, "Russian");
}

TEST(LocalizationFallback, MissingMenuCaptionReappliesOnceAndStopsThere) {
    std::string table = kTable;
    // The removed length includes the line feed, so no empty row is left in the table.
    table.erase(table.find("Main.Close"), std::string("Main.Close,Close,Закрыть\n").size());
    FallbackWorld w(table);
    w.Load("Main");

    EXPECT_EQ(w.Count("SetLang=Russian"), 2);
    EXPECT_EQ(w.Count("LocalizationSystem.OnCreate failed: Translation not found#1: Main.Close"), 1);
    // Captions are written in order and nothing is rolled back. The first six are set, the seventh
    // needs Main.Close and raises, and the last four keep "old".
    EXPECT_EQ(w.Menu(),
              (std::vector<std::string>{"Вывести", "Тройные звёзды", "Пассивный доход", "Пять за удар",
                                        "+15 за убийство", "+30 за убийство", "old", "old", "old", "old"}));
    EXPECT_EQ(LocalizationManager::NowLanguage, "Russian");
    // The separate label has its own key and is translated although the menu stopped halfway.
    EXPECT_EQ(w.text->text, "Звёзды");

    // The same miss on a button press: contained by the press, the language is stored, the game goes on.
    w.ClearLog();
    EXPECT_TRUE(w.english->Press());
    EXPECT_EQ(w.Count("Button.onClick failed: Translation not found#1: Main.Close"), 1);
    EXPECT_EQ(w.Count("SetLang=English"), 2);
    // The confirmation is logged after the menu is relabelled, so the raised error skips it. The
    // preference is written earlier, which is why the new language is stored all the same.
    EXPECT_EQ(w.Count("Устанавливаю новый язык==English"), 0);
    EXPECT_EQ(Read(w.prefs, keys::Language), "English");
    EXPECT_EQ(w.menu[0]->text, "Withdraw");
    w.engine->Frame(1.0 / 60.0);
    EXPECT_EQ(LocalizationManager::Localize("Main.Gems"), "Withdraw");
}

TEST(LocalizationTables, NoLangFolderLeavesTheTableEmptyAndEveryLookupMissesTheLanguage) {
    TempFolder folder;
    LocalizationWorld w;
    w.assetsDir = folder.Path().string();
    w.Start();
    w.Create("Main");

    EXPECT_TRUE(LocalizationManager::Dictionary.empty());
    // One read is made as the scene starts and one more by the miss, which tries the folder again.
    EXPECT_EQ(w.Count("Set Default Lang From Disk"), 2);
    EXPECT_EQ(w.Count("LocalizationSystem.OnCreate failed: Language not found: English"), 1);
    EXPECT_EQ(KeyNotFoundMessage([] { LocalizationManager::Localize("Main.Gems"); }),
              "Language not found: English");
}

TEST(LocalizationTables, FilesLoadInFileNameOrderAndOthersAreIgnored) {
    TempFolder folder;
    // Read in the order b, a the duplicate would be met in a.csv and "After" would be in the table.
    folder.Write("Lang/b.csv", "Key,English\nOnlyB,b\nShared,b\nAfter,b\n");
    folder.Write("Lang/a.csv", "Key,English\nShared,a\n");
    // The extension here is ".csv#", not ".csv", so the file is passed over, as is the README,
    // whose "Shared" row would otherwise be a duplicate.
    folder.Write("Lang/.~lock.a.csv#", "not,a,table\n");
    folder.Write("Lang/README.md", "Key,English\nShared,readme\n");
    LocalizationWorld w;
    w.assetsDir = folder.Path().string();
    w.Start();

    EXPECT_THROW(LocalizationManager::ReadDefault(), LangTableError);
    // a.csv gives Shared=a, then b.csv adds OnlyB and fails on its own Shared. The first value
    // stays, rows read before the failure are kept, and "After" is never reached.
    EXPECT_EQ(LocalizationManager::Dictionary, (LangTable{{"English", {{"OnlyB", "b"}, {"Shared", "a"}}}}));
}

TEST(LocalizationTables, DecodeLoadLangEmptiesTheTableAndStopsAtABadRow) {
    LocalizationWorld w;
    LocalizationManager::DecodeLoadLang({"Key,English\nOld,o\n"});
    EXPECT_THROW(
        LocalizationManager::DecodeLoadLang(
            {"Key,English\nA,a\n", "Key,English,Russian\nB,b,б\nC,c\nD,d,д\n", "Key,English\nE,e\n"}),
        LangTableError);
    // "Old" is gone because the table is emptied before decoding. The row "C,c" has two fields
    // under a three-column header: its English text is stored before the missing Russian one
    // raises. "D" and the whole third text are therefore absent.
    EXPECT_EQ(LocalizationManager::Dictionary,
              (LangTable{{"English", {{"A", "a"}, {"B", "b"}, {"C", "c"}}}, {"Russian", {{"B", "б"}}}}));
}

TEST(LocalizationTables, ReplaceMarkersTurnsOnlyTheCapitalMarkerIntoALineFeed) {
    EXPECT_EQ(LocalizationManager::ReplaceMarkers("a[Newline]b[newline]c[Newline]"), "a\nb[newline]c\n");
}

TEST(LocalizationLookup, KeysAreCaseSensitive) {
    LocalizationWorld w;
    w.Start();
    LocalizationManager::ReadDefault();
    // Proves that the correctly spelled key exists. Without this, the misses below would also pass
    // on a table that lacks the key altogether.
    ASSERT_FALSE(LocalizationManager::Localize("Main.Gems").empty());
    for (const char* key : {"main.gems", "MAIN.GEMS", "Main.gems", " Main.Gems"}) {
        EXPECT_EQ(KeyNotFoundMessage([key] { LocalizationManager::Localize(key); }),
                  std::string("Translation not found#1: ") + key);
    }
}

TEST(LocalizationLookup, NeedWatchAdsTakesTheCountInEachLanguage) {
    LocalizationWorld w;
    w.Start();
    LocalizationManager::ReadDefault();
    for (const char* language : {"English", "Russian"}) {
        SCOPED_TRACE(language);
        LocalizationManager::NowLanguage = language;
        const std::string text = LocalizationManager::Dictionary.at(language).at("Main.NeedWatchAds");
        const std::string shown = LocalizationManager::Localize("Main.NeedWatchAds", {3});
        // The spaces are part of the check: the number must stand apart from the words around it
        // in both languages.
        EXPECT_NE(shown.find(" 3 "), std::string::npos) << shown;
        EXPECT_EQ(shown.find('{'), std::string::npos) << shown;
        // Everything before the placeholder must come through formatting unchanged.
        EXPECT_EQ(shown.substr(0, text.find("{0}")), text.substr(0, text.find("{0}")));
    }
}

TEST(LocalizationLookup, CompositeFormat) {
    struct Case {
        const char* text;
        std::vector<LocalizeArgument> arguments;
        const char* expected;  // nullptr: the text cannot be formatted with these arguments
    };
    // Doubled braces stand for one literal brace, so "{{0}} is {0}" with 7 gives "{0} is 7". A
    // lone brace, an index with no argument, and anything but digits in the index, even a space,
    // are errors.
    const Case cases[] = {
        {"{0} of {1}", {std::int64_t{-2}, "ten"}, "-2 of ten"},
        {"{1}, {0}, {1}", {"a", "b"}, "b, a, b"},
        {"{{0}} is {0}", {7}, "{0} is 7"},
        {"no placeholders", {}, "no placeholders"},
        {"lvl - {0}", {7}, "lvl - 7"},
        {"a }} b {{ c", {}, "a } b { c"},
        {"tail }", {}, nullptr},
        {"tail {", {}, nullptr},
        {"{1}", {1}, nullptr},
        {"{0}", {}, nullptr},
        {"{x}", {1}, nullptr},
        {"{}", {1}, nullptr},
        {"{ 0}", {1}, nullptr},
        {"{0", {1}, nullptr},
        {"a } b", {}, nullptr},
        {"{99999999999999999999999}", {1}, nullptr},
    };
    LocalizationWorld w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The quotes keep texts with commas, such as "{1}, {0}, {1}", in one field. Each call
        // empties the table first, so reusing the key K is not a duplicate.
        LocalizationManager::DecodeLoadLang({std::string("Key,English\nK,\"") + c.text + "\"\n"});
        if (c.expected) {
            EXPECT_EQ(LocalizationManager::Localize("K", c.arguments), c.expected);
        } else {
            // The index too large for an integer must end here too. std::out_of_range is not a
            // kind of std::invalid_argument, so letting a number parser's range error through
            // would fail this check.
            EXPECT_THROW(LocalizationManager::Localize("K", c.arguments), std::invalid_argument);
        }
    }
}

// The stored value is not checked against the tables or replaced by the device language. An
// unknown one comes to light only when a text is looked up.
TEST(LocalizationStartUp, AStoredLanguageIsTakenAsItIs) {
    LocalizationWorld w;
    w.systemLanguage = "Russian";
    Write(w.prefs, keys::Language, "Klingon");
    w.Start();
    LocalizationManager::AutoLanguage();
    EXPECT_EQ(LocalizationManager::NowLanguage, "Klingon");
    EXPECT_EQ(Read(w.prefs, keys::Language), "Klingon");
}

}  // namespace
}  // namespace gorlanth
