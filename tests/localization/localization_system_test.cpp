// SPDX-License-Identifier: MIT
#include "localization/LocalizationSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/PrefKeys.h"
#include "localization/LangTableDecoder.h"
#include "tests/localization/LocalizationWorld.h"

namespace gorlanth {
namespace {

using testing::LocalizationWorld;
using testing::TempFolder;

/// The shipped tables, decoded apart from the code under test.
const LangTable& Shipped() {
    // Built on the first call and shared by the later ones, so the files are decoded once for the
    // whole test program.
    static const LangTable table = [] {
        std::vector<std::filesystem::path> files;
        // The macro must expand to a string literal, since it is joined to "/Lang" by literal
        // concatenation.
        for (const auto& e : std::filesystem::directory_iterator(GORLANTH_ASSETS_DIR "/Lang"))
            if (e.path().extension() == ".csv") files.push_back(e.path());
        // directory_iterator gives no fixed order. Sorting makes the decoding order the same on
        // each machine, and with it the file in which a duplicate key would be reported.
        std::sort(files.begin(), files.end());
        LangTable t;
        for (const auto& f : files) {
            // Binary mode keeps line endings as they are on disk, so the decoder sees the same
            // bytes on each platform.
            std::ifstream in(f, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            // Each file adds to the same table, so keys from all files end up side by side under
            // their language.
            DecodeLangTable(text.str(), t);
        }
        return t;
    }();
    return table;
}

std::string Text(const std::string& language, const std::string& key) {
    // at() throws on an unknown language or key, so a caption missing from the tables fails the
    // test instead of being compared as an empty string.
    return Shipped().at(language).at(key);
}

/// The ten menu captions in `language`.
std::vector<std::string> MenuIn(const std::string& language) {
    // The last four captions, indexes 6 to 9, share this one text.
    const std::string close = Text(language, "Main.Close");
    return {Text(language, "Main.Gems"),
            Text(language, "Main.Ads_1"),
            Text(language, "Main.Ads_2"),
            Text(language, "Main.Ads_3"),
            "+15 " + Text(language, "Main.ForKill"),
            "+30 " + Text(language, "Main.ForKill"),
            close,
            close,
            close,
            close};
}

TEST(LocalizationStartUp, ChoosesStoresAndAppliesTheLanguage) {
    struct Case {
        const char* stored;
        const char* system;
        const char* expected;
    };
    // An empty first value means that nothing is stored. Then a Ukrainian, Russian or Belarusian
    // device gets Russian and the others listed get English. A stored choice wins over the device:
    // "English" on a Russian device stays English.
    const Case cases[] = {
        {"", "Ukrainian", "Russian"},      {"", "Russian", "Russian"},       {"", "Belarusian", "Russian"},
        {"", "German", "English"},         {"", "English", "English"},       {"", "Polish", "English"},
        {"English", "Russian", "English"}, {"Russian", "German", "Russian"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + "/" + c.system);
        LocalizationWorld w;
        w.systemLanguage = c.system;
        // The key is left absent for an empty case instead of being written as an empty string,
        // which is the state of a first start.
        if (*c.stored) Write(w.prefs, keys::Language, c.stored);
        w.Start();
        w.Load("Main");

        EXPECT_EQ(Read(w.prefs, keys::Language), c.expected);
        EXPECT_EQ(LocalizationManager::NowLanguage, c.expected);
        EXPECT_TRUE(LocalizationManager::FirstReadLang);
        // The whole list is compared, so both the order and the count matter: the language is
        // announced before the tables are read, and they are read once.
        EXPECT_EQ(w.Lines(LogLevel::Info),
                  (std::vector<std::string>{std::string("SetLang=") + c.expected, "Прочитан деф лок файл",
                                            "Set Default Lang From Disk"}));
        EXPECT_EQ(w.Menu(), MenuIn(c.expected));
        EXPECT_EQ(w.text->text, Text(c.expected, "Main.Stars"));
    }
}

// The "+15 " and "+30 " are not part of the translated text. Both captions use the same key and
// differ only in the prefix put before it.
TEST(LocalizationCaptions, KillBonusCaptionsKeepTheirPrefixesInEachLanguage) {
    for (const char* language : {"English", "Russian"}) {
        SCOPED_TRACE(language);
        LocalizationWorld w;
        Write(w.prefs, keys::Language, language);
        w.Start();
        w.Load("Main");
        EXPECT_EQ(w.menu[4]->text, "+15 " + Text(language, "Main.ForKill"));
        EXPECT_EQ(w.menu[5]->text, "+30 " + Text(language, "Main.ForKill"));
    }
    // Pins the result to a written-out string. The comparisons above build both sides from the
    // same table and would not notice a changed text.
    EXPECT_EQ("+15 " + Text("English", "Main.ForKill"), "+15 for a kill");
}

// With no stored choice this world starts in English, so pressing the English button asks for the
// language already in use. The markers would be overwritten by any relabelling, and the empty log
// shows that the press returns before doing any work.
TEST(LocalizationSwitch, TheStoredLanguageAgainDoesNothing) {
    LocalizationWorld w;
    w.Start();
    w.Load("Main");
    w.menu[0]->text = "marker";
    w.text->text = "marker";
    w.ClearLog();

    EXPECT_TRUE(w.english->Press());
    EXPECT_TRUE(DebugLog::Get().Lines().empty());
    EXPECT_EQ(w.menu[0]->text, "marker");
    EXPECT_EQ(w.text->text, "marker");
}

TEST(LocalizationSwitch, ANewLanguageIsStoredAndRelabelsTheScene) {
    LocalizationWorld w;
    w.Start();
    w.Load("Main");
    w.ClearLog();

    EXPECT_TRUE(w.russian->Press());
    EXPECT_EQ(Read(w.prefs, keys::Language), "Russian");
    EXPECT_EQ(LocalizationManager::NowLanguage, "Russian");
    EXPECT_EQ(w.Menu(), MenuIn("Russian"));
    EXPECT_EQ(w.text->text, Text("Russian", "Main.Stars"));
    // No table-reading lines appear: both languages are already in memory, and a switch only picks
    // the other one.
    EXPECT_EQ(w.Lines(LogLevel::Info),
              (std::vector<std::string>{"SetLang=Russian", "Устанавливаю новый язык==Russian"}));

    EXPECT_TRUE(w.english->Press());
    EXPECT_EQ(w.Menu(), MenuIn("English"));
    EXPECT_EQ(w.text->text, Text("English", "Main.Stars"));
    // Next start: the stored choice wins over the device.
    w.systemLanguage = "Russian";
    // The manager's state is static and would carry over into the next Start() in this process.
    // Resetting it imitates a fresh run, while the preferences held by the world keep "English".
    LocalizationManager::ResetForTests();
    w.Start();
    w.Load("Main");
    EXPECT_EQ(LocalizationManager::NowLanguage, "English");
}

// The ten menu captions belong to the "Main" scene. In another scene the switch still stores the
// language, makes it current and logs its confirmation, but must leave those labels alone.
TEST(LocalizationSwitch, OutsideMainTheLanguageIsStoredButNoCaptionIsWritten) {
    LocalizationWorld w;
    w.Start();
    w.Load("Other");
    EXPECT_TRUE(LocalizationManager::FirstReadLang);
    w.ClearLog();

    EXPECT_TRUE(w.russian->Press());
    EXPECT_EQ(Read(w.prefs, keys::Language), "Russian");
    EXPECT_EQ(LocalizationManager::NowLanguage, "Russian");
    EXPECT_EQ(w.Count("Устанавливаю новый язык==Russian"), 1);
    for (const std::string& caption : w.Menu()) EXPECT_EQ(caption, "old");
    // Its first run looked it up in English; nothing relabels it here.
    EXPECT_EQ(w.text->text, Text("English", "Main.Stars"));
}

TEST(LocalizationSwitch, TheTablesAreReadOncePerRun) {
    TempFolder folder;
    // One key is enough here, because the "Other" scene writes no menu captions and so looks up
    // none of their keys.
    folder.Write("Lang/Main.csv", "Key,English\nMain.Stars,Stars\n");
    LocalizationWorld w;
    w.assetsDir = folder.Path().string();
    w.textKey = "Main.Stars";
    w.Start();
    w.Load("Other");
    // Changed between two scene loads of the same run. If the second load read the file again, the
    // label would show "Changed".
    folder.Write("Lang/Main.csv", "Key,English\nMain.Stars,Changed\n");
    w.Load("Other");

    EXPECT_EQ(w.Count("Прочитан деф лок файл"), 1);
    EXPECT_EQ(w.Count("Set Default Lang From Disk"), 1);
    // The language is applied at each scene load, though the tables are read only at the first.
    EXPECT_EQ(w.Count("SetLang=English"), 2);
    EXPECT_EQ(w.text->text, "Stars");
}

TEST(LocalizationSwitch, NullLangNeedsALocalizationSystemInTheScene) {
    LocalizationWorld w;
    w.withSystem = false;
    w.Start();
    w.Load("Main");
    w.ClearLog();
    EXPECT_THROW(LocalizationSystem::NullLang(), std::runtime_error);
    // The error comes before anything is announced, so a failed call leaves no "SetLang" line
    // behind.
    EXPECT_TRUE(w.Lines(LogLevel::Info).empty());
}

// A label contains its own miss, unlike a missing menu caption, whose error stops the switch
// before its confirmation is logged. One wrong key on a label therefore does not keep the rest of
// the scene from being translated.
TEST(LocalizedTextTest, AMissingKeyIsLoggedAndTheLabelKeepsItsText) {
    LocalizationWorld w;
    w.textKey = "Main.NoSuchCaption";
    w.Start();
    w.Load("Main");

    EXPECT_EQ(w.text->text, "old");
    EXPECT_GE(w.Count("LocalizedText - Main.NoSuchCaption: Translation not found#1: Main.NoSuchCaption"), 1);
    // The switch that refreshes it still completes.
    w.ClearLog();
    EXPECT_TRUE(w.russian->Press());
    EXPECT_EQ(w.Count("Устанавливаю новый язык==Russian"), 1);
    EXPECT_EQ(w.Menu(), MenuIn("Russian"));
}

/// A label of the game's Main scene by the path of object names that leads to it.
Label& LabelAt(Engine& engine, std::initializer_list<const char*> path) {
    GameObject* o = nullptr;
    for (const char* name : path) {
        // The first name is searched for in the whole scene and each later one from the object
        // found before it. This tells apart the many objects named "Caption".
        o = o ? o->Find(name) : engine.FindObjectByName(name);
        // Raised at the first step that fails, so the message names the exact part of the path
        // that is not there.
        if (!o) throw std::runtime_error(std::string("no object ") + name);
    }
    Label* l = o->GetComponent<Label>();
    if (!l) throw std::runtime_error("no label");
    return *l;
}

// Unlike the tests that read the world's own menu labels, this one finds each label by its object
// path, so renaming or moving one of these objects in the scene breaks it.
TEST(LocalizationMainScene, CaptionsComeFromTheTablesAndTheButtonsSwitchLanguage) {
    LocalizationWorld w;
    w.systemLanguage = "Ukrainian";
    Engine& engine = w.Start(true);
    w.Load("Main");

    // Reads the labels anew on each call, so the same lambda serves before and after each switch.
    // Its order must match that of the expected list below.
    auto captions = [&engine] {
        return std::vector<std::string>{
            LabelAt(engine, {"GemsButton", "Caption"}).text,
            LabelAt(engine, {"Reward_x3", "Caption"}).text,
            LabelAt(engine, {"Reward_Point", "Caption"}).text,
            LabelAt(engine, {"Reward_MoreClick", "Caption"}).text,
            LabelAt(engine, {"PanelDouble"}).text,
            LabelAt(engine, {"PanelKillBonus"}).text,
            LabelAt(engine, {"PaneNotification", "Close", "Caption"}).text,
            LabelAt(engine, {"Clicker", "Caption"}).text,
            LabelAt(engine, {"LangEnglish", "Caption"}).text,
            LabelAt(engine, {"LangRussian", "Caption"}).text,
        };
    };
    auto expected = [](const std::string& language) {
        std::vector<std::string> menu = MenuIn(language);
        // Only one of the four close captions is read from the scene, so the list is cut from ten
        // to seven. The three keys added next bring it back to the ten labels compared.
        menu.resize(7);
        for (const char* key : {"Main.AutoClicker", "Main.Lang_English", "Main.Lang_Russian"})
            menu.push_back(Text(language, key));
        return menu;
    };
    EXPECT_EQ(Read(w.prefs, keys::Language), "Russian");
    EXPECT_EQ(captions(), expected("Russian"));

    Button* english = engine.FindObjectByName("LangEnglish")->GetComponent<Button>();
    ASSERT_NE(english, nullptr);
    EXPECT_TRUE(english->Press());
    EXPECT_EQ(Read(w.prefs, keys::Language), "English");
    EXPECT_EQ(captions(), expected("English"));
    EXPECT_EQ(w.Count("Устанавливаю новый язык==English"), 1);

    // Switching back shows that the captions are replaced from the tables each time and that
    // nothing of the English pass remains.
    EXPECT_TRUE(engine.FindObjectByName("LangRussian")->GetComponent<Button>()->Press());
    EXPECT_EQ(captions(), expected("Russian"));
}

}  // namespace
}  // namespace gorlanth
