// SPDX-License-Identifier: MIT
#include "platform/online/KeptAccounts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/log/DebugLog.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"
#include "support/TestFacilities.h"

namespace gorlanth {
namespace {

namespace fs = std::filesystem;
using Kind = KeptAccounts::Kind;

const char* kGood = R"({"cloud":{"id":"u-1","token":"c0ffee"},"services":{"id":"p-1","token":"beef00"}})";

class KeptAccountsTest : public ::testing::Test {
  protected:
    fs::path File() const { return dir.Path() / KeptAccounts::kFileName; }
    // lstat reports on a symbolic link itself and not on its target. The mask drops the file type
    // but keeps the set-id and sticky bits, so a comparison with 0600 also fails if one of those
    // is set. A missing path gives 0.
    static unsigned Mode(const fs::path& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    static std::string Warnings() {
        std::string out;
        for (const auto& line : DebugLog::Get().Lines()) out += line.text + "\n";
        return out;
    }

    testing::LogCapture log;
    testing::TempFolder dir;
};

TEST_F(KeptAccountsTest, BothAccountsSurviveInAnOwnerOnlyFileReplacedAsAWhole) {
    {
        KeptAccounts kept(File());
        EXPECT_FALSE(kept.Get(Kind::Cloud));
        EXPECT_TRUE(kept.Keep(Kind::Cloud, {"u-1", "t-cloud"}));
        EXPECT_TRUE(kept.Keep(Kind::Services, {"p-1", "t-services"}));
        // The second cloud account must replace u-1 without losing the services account that was
        // kept in between.
        EXPECT_TRUE(kept.Keep(Kind::Cloud, {"u-2", "t-cloud-2"}));
    }
    EXPECT_EQ(Mode(File()), 0600u);
    EXPECT_FALSE(fs::exists(File().string() + ".tmp"));
    KeptAccounts again(File());
    ASSERT_TRUE(again.Get(Kind::Cloud));
    EXPECT_EQ(again.Get(Kind::Cloud)->id, "u-2");
    EXPECT_EQ(again.Get(Kind::Cloud)->token, "t-cloud-2");
    ASSERT_TRUE(again.Get(Kind::Services));
    EXPECT_EQ(again.Get(Kind::Services)->token, "t-services");
    EXPECT_EQ(Warnings(), "");

    // The account's deletion takes the file with it.
    again.Forget();
    EXPECT_FALSE(fs::exists(File()));
    // Forget must empty the object as well as remove the file; the new object on the next line
    // checks the disk alone.
    EXPECT_FALSE(again.Get(Kind::Services));
    EXPECT_FALSE(KeptAccounts(File()).Get(Kind::Cloud));
}

TEST_F(KeptAccountsTest, ADamagedFileCountsAsNoneAndIsReplacedWithoutItsTextReachingTheLog) {
    const std::string cases[] = {
        "",
        "{\"cloud\":{\"id\":\"u-1\",\"token\":\"SECRET-1\"",  // cut short
        "[\"SECRET-1\"]",
        R"({"cloud":{"id":"u-1","token":7},"services":"SECRET-1"})",
        R"({"cloud":{"id":"u 1","token":"SECRET-1"},"services":{"id":"p-1","token":"SECRET-1\n"}})",
        std::string(KeptAccounts::kMaxBytes, ' ') + kGood,
        std::string(100000, '[') + "SECRET-1",
    };
    // The texts fail for different reasons. The fifth is valid JSON with a space in an id and a
    // newline in a token, the sixth is a good file pushed past kMaxBytes by leading spaces, and
    // the last nests 100000 arrays.
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 60));
        DebugLog::Get().Reset();
        DebugLog::Get().SetStderr(false);
        DebugLog::Get().KeepInMemory(true);
        dir.Write(KeptAccounts::kFileName, text);
        KeptAccounts kept(File());
        EXPECT_FALSE(kept.Get(Kind::Cloud));
        EXPECT_FALSE(kept.Get(Kind::Services));
        EXPECT_EQ(Warnings().find("SECRET"), std::string::npos);
        // Damage must not block later use: the next Keep succeeds and a new object can read the
        // result.
        EXPECT_TRUE(kept.Keep(Kind::Cloud, {"u-9", "t-9"}));
        EXPECT_EQ(KeptAccounts(File()).Get(Kind::Cloud)->id, "u-9");
    }
}

TEST_F(KeptAccountsTest, AFileThatBreaksTheProfileRulesIsNeitherReadNorReplaced) {
    const fs::path outside = dir.Path() / "outside.json";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> plant;
        const char* problem;
    };
    const Case cases[] = {
        {"a link to a good file", [&](const fs::path& f) { fs::create_symlink(outside, f); },
         "symbolic link"},
        {"a named pipe", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "named pipe"},
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }, "directory"},
        {"a second name of a good file", [&](const fs::path& f) { fs::create_hard_link(outside, f); },
         "hard links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DebugLog::Get().Reset();
        DebugLog::Get().SetStderr(false);
        DebugLog::Get().KeepInMemory(true);
        // remove_all deletes a link and not its target, and it also clears a folder, so each case
        // starts with a free path.
        fs::remove_all(File());
        dir.Write("outside.json", kGood);
        c.plant(File());
        // symlink_status does not follow links, so a link swapped for a regular file would show up
        // as a changed type. The hard link is a regular file either way; for it the text of
        // outside.json is the telling check.
        const auto before = fs::symlink_status(File()).type();

        // An ordinary blocking open of a pipe for reading waits for a writer, and here none ever
        // comes.
        KeptAccounts kept(File());  // a pipe must not hold it up
        EXPECT_FALSE(kept.Get(Kind::Cloud));
        EXPECT_NE(Warnings().find(c.problem), std::string::npos) << Warnings();
        EXPECT_FALSE(kept.Keep(Kind::Cloud, {"u-9", "t-9"}));
        kept.Forget();
        EXPECT_EQ(fs::symlink_status(File()).type(), before);
        EXPECT_EQ(testing::ReadFile(outside), kGood);
        EXPECT_FALSE(fs::exists(File().string() + ".tmp"));
    }
}

TEST_F(KeptAccountsTest, ALinkPlantedAsTheTemporaryFileIsNotWrittenThrough) {
    dir.Write("outside.json", kGood);
    // The link leads to an existing file, so a write that followed it would show in the text of
    // outside.json.
    fs::create_symlink(dir.Path() / "outside.json", File().string() + ".tmp");
    KeptAccounts kept(File());
    EXPECT_FALSE(kept.Keep(Kind::Cloud, {"u-9", "t-9"}));
    EXPECT_EQ(testing::ReadFile(dir.Path() / "outside.json"), kGood);
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_NE(Warnings().find("cannot be written"), std::string::npos);
}

}  // namespace
}  // namespace gorlanth
