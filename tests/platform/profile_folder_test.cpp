// SPDX-License-Identifier: MIT
#include "platform/store/ProfileFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "platform/store/PreferencesError.h"

namespace gorlanth {
namespace {

namespace fs = std::filesystem;

// Checks how the profile folder is chosen and how it is created. The choice never touches the real
// environment: FakeEnv turns a map into the lookup that ResolveProfileFolder takes, giving nullopt
// for an absent name and an empty string for a variable set to nothing, a difference the error
// text reports. Creation runs on real folders under a fresh temporary root with a fixed umask,
// because those tests compare permission bits.
EnvLookup FakeEnv(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

// An `explicitFolder` of nullopt means the option was not given, which the table keeps apart from
// an option given as an empty path.
struct ResolveCase {
    const char* what;
    std::optional<fs::path> explicitFolder;
    std::map<std::string, std::string> env;
    const char* expected;  // nullptr: no folder can be found
};

TEST(ProfileFolderTest, ResolvesInOrderOfPrecedence) {
    const ResolveCase cases[] = {
        {"option beats everything", fs::path("/srv/p"), {{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/srv/p"},
        {"option kept as given", fs::path("rel/p"), {{"HOME", "/h"}}, "rel/p"},
        {"empty option is no option", fs::path(""), {{"HOME", "/h"}}, "/h/.local/share/gorlanth"},
        {"XDG_DATA_HOME beats HOME", std::nullopt, {{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/x/gorlanth"},
        {"empty XDG_DATA_HOME is unset",
         std::nullopt,
         {{"XDG_DATA_HOME", ""}, {"HOME", "/h"}},
         "/h/.local/share/gorlanth"},
        {"relative XDG_DATA_HOME is ignored",
         std::nullopt,
         {{"XDG_DATA_HOME", "data"}, {"HOME", "/h"}},
         "/h/.local/share/gorlanth"},
        {"HOME alone", std::nullopt, {{"HOME", "/h"}}, "/h/.local/share/gorlanth"},
        {"nothing set", std::nullopt, {}, nullptr},
        {"HOME empty", std::nullopt, {{"HOME", ""}}, nullptr},
        // Used as it is, a relative HOME would give every working folder a profile of its own.
        {"relative HOME", std::nullopt, {{"HOME", "home/me"}}, nullptr},
        {"relative HOME and XDG_DATA_HOME",
         std::nullopt,
         {{"XDG_DATA_HOME", "data"}, {"HOME", "."}},
         nullptr},
        {"relative HOME, absolute XDG_DATA_HOME",
         std::nullopt,
         {{"XDG_DATA_HOME", "/x"}, {"HOME", "home/me"}},
         "/x/gorlanth"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.expected) {
            EXPECT_EQ(ResolveProfileFolder(c.explicitFolder, FakeEnv(c.env)), fs::path(c.expected));
        } else {
            EXPECT_THROW(ResolveProfileFolder(c.explicitFolder, FakeEnv(c.env)), PreferencesError);
        }
    }
}

TEST(ProfileFolderTest, WithNoAbsoluteFolderTheMessageSaysWhatEachVariableHolds) {
    try {
        ResolveProfileFolder(std::nullopt, FakeEnv({{"XDG_DATA_HOME", "data"}, {"HOME", "home/me"}}));
        // FAIL() records the failure and returns from the test; it throws nothing, so the handler
        // below cannot swallow it.
        FAIL() << "a folder was found";
    } catch (const PreferencesError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot find the profile folder: neither XDG_DATA_HOME nor HOME is an absolute path "
                  "(XDG_DATA_HOME is \"data\", HOME is \"home/me\"); use --profile DIR");
    }
    // Here neither variable holds a value to quote, and the message must still tell an unset
    // variable from an empty one.
    try {
        ResolveProfileFolder(std::nullopt, FakeEnv({{"HOME", ""}}));
        FAIL() << "a folder was found";
    } catch (const PreferencesError& e) {
        EXPECT_NE(std::string(e.what()).find("(XDG_DATA_HOME is not set, HOME is empty)"), std::string::npos)
            << e.what();
    }
}

class CreateProfileFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string that
        // ends with them.
        std::string pattern = (fs::temp_directory_path() / "gorlanth-folder-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // Under 022 a folder created with default permissions would come out as 0755, so a mode of
        // 0700 has to be the work of the code under test.
        oldMask_ = ::umask(022);
    }
    void TearDown() override {
        ::umask(oldMask_);
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    static unsigned Mode(const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits.
        return st.st_mode & 07777;
    }

    fs::path root_;
    mode_t oldMask_ = 0;
};

TEST_F(CreateProfileFolderTest, MakesMissingFoldersPrivate) {
    const auto folder = root_ / "share" / "gorlanth";
    CreateProfileFolder(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    // The parent did not exist either, so it must be as private as the profile folder itself.
    EXPECT_EQ(Mode(root_ / "share"), 0700u);
    EXPECT_EQ(Mode(folder), 0700u);
    // Again: nothing to do, no error.
    CreateProfileFolder(folder);
}

TEST_F(CreateProfileFolderTest, LeavesAnExistingFolderAlone) {
    const auto folder = root_ / "mine";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0755);
    CreateProfileFolder(folder);
    EXPECT_EQ(Mode(folder), 0755u);
}

TEST_F(CreateProfileFolderTest, FileInTheWayIsAnError) {
    // The temporary stream closes at the end of this statement, so the file is in place before the
    // calls below. They meet it first as the target and then as a parent of the target.
    std::ofstream(root_ / "taken") << "x";
    EXPECT_THROW(CreateProfileFolder(root_ / "taken"), PreferencesError);
    EXPECT_THROW(CreateProfileFolder(root_ / "taken" / "gorlanth"), PreferencesError);
}

}  // namespace
}  // namespace gorlanth
