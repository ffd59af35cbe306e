// SPDX-License-Identifier: MIT
// A limit on the size of the files the game writes (what `ulimit -f` sets) stands in for a disk that is
// full: writes past it fail with EFBIG, as they would with ENOSPC. The game must never die of the
// signal that comes with the limit, must keep the profile first, and must end with a clear word.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/store/sqlite/SqlitePreferences.h"
#include "support/GameProcess.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

namespace fs = std::filesystem;

constexpr rlim_t kLimit = 48 << 10;

using testing::ReadFile;

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

/// Whole lines that come to exactly `bytes`: copies of `head` + `tail`, the last one padded between the two.
std::string LinesOf(std::size_t bytes, const std::string& head, const std::string& tail) {
    const std::string line = head + tail + "\n";
    std::string out;
    while (out.size() + 2 * line.size() + 100 <= bytes) out += line;
    return out + head + std::string(bytes - out.size() - line.size(), 'x') + tail + "\n";
}

class FileSizeLimitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A profile that has been played once, as the player's would be.
        WriteScript("wait 1\n");
        ASSERT_EQ(Run({}).status, 0);
    }
    void WriteScript(const std::string& text) { std::ofstream(script, std::ios::trunc) << text; }
    testing::GameExit Run(std::optional<rlim_t> limit, bool realtime = false) {
        std::vector<std::string> args = {"--headless", "--profile", profile.string(), "--scene",      "Main",
                                         "--seed",     "3",         "--script",       script.string()};
        if (realtime) args.push_back("--realtime");
        return testing::RunGameBinary(args, output.Path(), limit);
    }

    testing::TempFolder temp;
    testing::TempFolder output;
    fs::path profile = temp.Path() / "profile";
    fs::path script = output.Path() / "scenario.txt";
};

TEST_F(FileSizeLimitTest, TheLogAndAnalyticsAtTheLimitStopWhileTheProfileKeepsItsProgress) {
    // The log and the analytics queue have all but reached the limit; a start used to die of SIGXFSZ.
    // Room for no line at all: a log line has 8 bytes or more, an event more than 20.
    const std::string oldEvents = LinesOf(kLimit - 20, R"({"name":"Earlier","params":{"Value":")", R"("}})");
    std::ofstream(profile / "analytics.jsonl", std::ios::trunc) << oldEvents;
    std::ofstream(profile / "logs" / "game.log", std::ios::trunc)
        << LinesOf(kLimit - 7, "[info] earlier", "");
    int timePlayed = 0;
    {
        SqlitePreferences p(profile);
        timePlayed = p.GetInt("DataUser_TimePlayed");
    }
    // Write-backs enough for the -wal alone to pass the limit, were it never emptied.
    std::string lines;
    for (int i = 1; i <= 20; ++i) lines += "pref set Mark int " + std::to_string(i) + "\nwait 0.26\n";
    WriteScript(lines);

    const auto run = Run(kLimit, true);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.err, "analytics.jsonl could not be written (File too large)"), 1u) << run.err;
    EXPECT_EQ(Count(run.err, "game.log could not be written (File too large)"), 1u) << run.err;
    EXPECT_EQ(run.err.find("profile could not be written"), std::string::npos) << run.err;
    // The queue still holds whole lines only: what was there, and nothing cut off after it.
    EXPECT_EQ(ReadFile(profile / "analytics.jsonl"), oldEvents);
    SqlitePreferences p(profile);
    EXPECT_EQ(p.GetInt("Mark"), 20);
    EXPECT_GE(p.GetInt("DataUser_TimePlayed"), timePlayed + 4);
}

TEST_F(FileSizeLimitTest, AProfileWithNoRoomEndsTheGameWithAMessageAndStatus1) {
    // A value too big for the room left: every write-back of it fails, however often it is tried.
    WriteScript("pref set Huge string \"" + std::string(kLimit + 4096, 'x') + "\"\nwait 1.5\n");
    const std::string logBefore = ReadFile(profile / "logs" / "game.log");

    const auto run = Run(kLimit, true);

    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(
        run.err.find("gorlanth: the profile could not be written, the latest changes are lost: cannot "
                     "write profile file " +
                     (profile / "prefs.db").string() + ": the file-size limit is reached (File too large)"),
        std::string::npos)
        << run.err;
    // The log made way for the profile, and said so once.
    EXPECT_EQ(Count(run.err, "No room to write the profile"), 1u) << run.err;
    const std::string logAfter = ReadFile(profile / "logs" / "game.log");
    EXPECT_EQ(logAfter.find("Profile could not be written"), std::string::npos)
        << logAfter.substr(logBefore.size());
    // What was written before is all there.
    SqlitePreferences p(profile);
    EXPECT_EQ(p.GetInt("FirstStart"), 1);
    EXPECT_FALSE(p.HasKey("Huge"));
}

TEST(FileSizeLimitStartTest, NoRoomForANewProfileIsStatus1WithAMessageNamingTheFile) {
    testing::TempFolder temp;
    testing::TempFolder output;
    const fs::path profile = temp.Path() / "profile";
    std::ofstream(output.Path() / "scenario.txt") << "wait 1\n";
    const auto run = testing::RunGameBinary({"--headless", "--profile", profile.string(), "--scene", "Main",
                                             "--script", (output.Path() / "scenario.txt").string()},
                                            output.Path(), 4096);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find((profile / "prefs.db").string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the file-size limit is reached (File too large)"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace gorlanth
