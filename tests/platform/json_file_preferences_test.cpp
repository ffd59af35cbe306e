// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/store/json/JsonFilePreferences.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

using Clock = std::chrono::steady_clock;

// Checks the JSON preference store against real files in a temporary folder: values and types
// across a reopen, the moment changes reach the file, and the handling of a damaged file. Open()
// gives the store a clock that reads `now` and a callback that bumps `written`, so a test moves
// time by changing `now` and counts writes without sleeping. Both lambdas capture the fixture, so
// a store must not outlive it.
class JsonFilePreferencesTest : public ::testing::Test {
  protected:
    testing::TempFolder folder;
    Clock::time_point now = Clock::now();
    int written = 0;

    std::unique_ptr<JsonFilePreferences> Open() {
        return std::make_unique<JsonFilePreferences>(
            folder.Path(), [this] { return now; }, [this] { ++written; });
    }
    // A file that is missing or cannot be opened reads as an empty string, not as an error.
    std::string FileText() const {
        std::ifstream in(folder.Path() / JsonFilePreferences::kFileName);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(JsonFilePreferencesTest, EveryKeyComesBackWithItsTypeAfterTheStoreIsOpenedAgain) {
    {
        // This block calls neither Tick nor Flush, so the values must be on disk by the time this
        // store is destroyed.
        auto p = Open();
        EXPECT_TRUE(p->Report().created);
        p->SetInt("DataUser_CurrencyStar", 2147483647);
        p->SetInt("Negative", -5);
        p->SetFloat("fBuff_x3", 12.5f);
        // A fixed number of decimals would turn this value into 0, so it checks that small floats
        // keep their exponent.
        p->SetFloat("Tiny", 1e-30f);
        p->SetString("Lang", "Русский \"quoted\"\n");
        p->SetString("Empty", "");
        p->SetInt("Gone", 1);
        p->DeleteKey("Gone");
    }
    auto p = Open();
    EXPECT_FALSE(p->Report().created);
    EXPECT_EQ(p->GetInt("DataUser_CurrencyStar"), 2147483647);
    EXPECT_EQ(p->GetInt("Negative"), -5);
    EXPECT_FLOAT_EQ(p->GetFloat("fBuff_x3"), 12.5f);
    EXPECT_FLOAT_EQ(p->GetFloat("Tiny"), 1e-30f);
    EXPECT_EQ(p->GetString("Lang"), "Русский \"quoted\"\n");
    EXPECT_TRUE(p->HasKey("Empty"));
    EXPECT_FALSE(p->HasKey("Gone"));
    // A key keeps the type it was written with: read as another, it is the default.
    EXPECT_EQ(p->GetString("DataUser_CurrencyStar"), "");
    EXPECT_EQ(p->GetInt("fBuff_x3"), 0);
    // Seven keys were written and "Gone" was deleted, which leaves six; the empty string counts as
    // a value.
    EXPECT_EQ(p->Snapshot().size(), 6u);
}

TEST_F(JsonFilePreferencesTest, ChangesReachTheFileOncePerWriteBackPeriodAndAtFlush) {
    auto p = Open();
    std::vector<bool> outcomes;
    p->SetWriteBackListener([&](const WriteBackOutcome& o) { outcomes.push_back(o.written); });
    p->SetInt("Stars", 1);
    p->Tick();
    EXPECT_EQ(written, 0) << "within the first period";
    now += JsonFilePreferences::kWriteBackInterval;
    p->Tick();
    EXPECT_EQ(written, 1);
    // This pins the exact text: no spaces, and the type before the value.
    EXPECT_NE(FileText().find("\"Stars\":{\"type\":\"int\",\"value\":1}"), std::string::npos) << FileText();
    now += JsonFilePreferences::kWriteBackInterval;
    p->Tick();
    EXPECT_EQ(written, 1) << "nothing changed, nothing written";
    p->SetInt("Stars", 2);
    p->Flush();
    EXPECT_EQ(written, 2);
    EXPECT_FALSE(p->HasPendingChanges());
    // Three outcomes for two writes: the first Tick falls inside the period and reports nothing,
    // while the later Tick with no change still reports true.
    EXPECT_EQ(outcomes, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Open()->GetInt("Stars"), 2);
}

TEST_F(JsonFilePreferencesTest, ADamagedProfileIsMovedAsideAndAFreshOneStarts) {
    // The value 4294967296 is 2^32, which is valid JSON but does not fit in a 32-bit int.
    const std::vector<std::string> damaged = {
        "{\"prefs\": {\"Stars\": {\"type\": \"int\", \"value\": 5}",        // cut short
        "[1, 2]",                                                           // not an object
        "{\"other\": {}}",                                                  // no prefs
        "{\"prefs\": {\"Stars\": {\"type\": \"int\", \"value\": \"5\"}}}",  // a value not of its type
        "{\"prefs\": {\"Stars\": {\"type\": \"int\", \"value\": 4294967296}}}",
        "{\"prefs\": {\"Stars\": {\"type\": \"blob\", \"value\": 1}}}",
        "{\"prefs\": {\"Stars\": 5}}",
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        // The folder is emptied first so that the count of moved files below belongs to this text
        // alone.
        for (const auto& e : std::filesystem::directory_iterator(folder.Path()))
            std::filesystem::remove(e.path());
        folder.Write(JsonFilePreferences::kFileName, text);
        auto p = Open();
        EXPECT_TRUE(p->Report().recovered);
        EXPECT_NE(p->Report().message.find("was damaged"), std::string::npos) << p->Report().message;
        EXPECT_TRUE(p->Snapshot().empty());
        int aside = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder.Path())) {
            if (e.path().filename().string().starts_with("prefs.json.damaged-")) {
                ++aside;
                std::ifstream in(e.path());
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << "kept as it was";
            }
        }
        EXPECT_EQ(aside, 1);
    }
}

}  // namespace
}  // namespace gorlanth
