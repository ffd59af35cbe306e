// SPDX-License-Identifier: MIT
// A real game process killed with SIGKILL in the middle of play: its profile must open afterwards and hold
// everything but the last write-back period.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/store/sqlite/SqlitePreferences.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

/// The game in play mode (real time, a status line a second on stdout), read line by line.
class PlayingGame {
  public:
    explicit PlayingGame(const std::filesystem::path& profile) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, STDERR_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            // The game plays in its window, here one with no display behind it.
            ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
            ::setenv("SDL_RENDER_DRIVER", "software", 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            // What the system's video libraries leave behind at exit is theirs, not the game's.
            ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            ::execl(GORLANTH_BINARY, GORLANTH_BINARY, "--profile", profile.c_str(), "--seed", "5", "--scene",
                    "Main", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = ::fdopen(fds[0], "r");
    }
    ~PlayingGame() {
        if (pid_ > 0) Kill();
        if (out_) std::fclose(out_);
    }

    /// The Stars of the next status line ("Stars: 1.234  Health: 90/150"), or -1 at the end of the output.
    long NextStars() {
        char line[256];
        if (!std::fgets(line, sizeof line, out_)) return -1;
        std::smatch m;
        std::string text(line);
        if (!std::regex_search(text, m, std::regex(R"(Stars: ([0-9.]+))"))) return -1;
        std::string digits = m[1];
        std::erase(digits, '.');
        return std::stol(digits);
    }

    void Kill() { Stop(SIGKILL); }

    /// Sends `signal` and waits: the exit status, or -N when signal N ended the game.
    int Stop(int signal) {
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return WIFSIGNALED(status) ? -WTERMSIG(status) : -1000;
    }

  private:
    pid_t pid_ = -1;
    std::FILE* out_ = nullptr;
};

TEST(StoreKillTest, AKilledGameLosesAtMostTheLastWriteBackPeriod) {
    testing::TempFolder folder;
    const std::filesystem::path profile = folder.Path() / "profile";
    long previous = 0;
    // Two rounds on the same profile: the second also shows the first round's progress was kept.
    for (int round = 0; round < 2; ++round) {
        long shown = -1;
        {
            PlayingGame game(profile);
            for (int line = 0; line < 3; ++line) shown = game.NextStars();
            ASSERT_GT(shown, previous) << "the game did not report progress";
            // Past one write-back period after the status line, everything it showed is on disk.
            std::this_thread::sleep_for(SqlitePreferences::kWriteBackInterval +
                                        std::chrono::milliseconds(60));
            game.Kill();
        }
        SqlitePreferences store(profile);
        EXPECT_FALSE(store.Report().recovered) << store.Report().message;
        long stored = store.GetInt("DataUser_CurrencyStar");
        EXPECT_GE(stored, shown) << "round " << round;
        // Nothing beyond what one more auto-click (at most 30 Stars, or a kill's bonus with it) could add.
        EXPECT_LE(stored, shown + 30 + 45) << "round " << round;
        EXPECT_EQ(store.GetInt("FirstStart"), 1);
        previous = stored;
    }
}

using testing::ReadFile;

/// How many "DataUser_TimePlayed" events the analytics queue holds; fails the test on anything but whole
/// JSON lines.
int TimePlayedEvents(const std::filesystem::path& file) {
    const std::string text = ReadFile(file);
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "a partial last line";
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        const auto event = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(event.is_discarded()) << "not a JSON line: " << line;
        if (!event.is_discarded() && event.value("name", "") == "DataUser_TimePlayed") ++count;
    }
    return count;
}

TEST(StoreKillTest, AKilledGameLeavesWholeAnalyticsLinesAndLosesAtMostTheLastPeriodOfThem) {
    testing::TempFolder folder;
    const std::filesystem::path profile = folder.Path() / "profile";
    const std::filesystem::path queue = profile / "analytics.jsonl";
    {
        PlayingGame game(profile);
        for (int line = 0; line < 4; ++line) ASSERT_GE(game.NextStars(), 0);
        std::this_thread::sleep_for(SqlitePreferences::kWriteBackInterval + std::chrono::milliseconds(60));
        game.Kill();
    }
    int stored = 0;
    {
        SqlitePreferences store(profile);
        stored = store.GetInt("DataUser_TimePlayed");
    }
    ASSERT_GE(stored, 2) << "the game did not play";
    // The events go out in the same write-back period as the profile, just after it.
    const int events = TimePlayedEvents(queue);
    EXPECT_GE(events, stored - 1);
    EXPECT_LE(events, stored);

    // A kill in the middle of a write leaves part of a line; the next game cuts it before adding its own.
    std::ofstream(queue, std::ios::app) << "{\"name\":\"DataUser_Ti";
    {
        PlayingGame game(profile);
        for (int line = 0; line < 3; ++line) ASSERT_GE(game.NextStars(), 0);
        std::this_thread::sleep_for(SqlitePreferences::kWriteBackInterval + std::chrono::milliseconds(60));
        game.Kill();
    }
    EXPECT_GT(TimePlayedEvents(queue), events);
}

TEST(StoreKillTest, AHangUpEndsTheGameCleanlyWithEverythingWritten) {
    testing::TempFolder folder;
    const std::filesystem::path profile = folder.Path() / "profile";
    long shown = -1;
    int status = -1;
    {
        PlayingGame game(profile);
        for (int line = 0; line < 3; ++line) shown = game.NextStars();
        ASSERT_GT(shown, 0);
        status = game.Stop(SIGHUP);
    }
    EXPECT_EQ(status, 0);
    SqlitePreferences store(profile);
    EXPECT_GE(store.GetInt("DataUser_CurrencyStar"), shown);
    // Nothing waits in memory at a clean end: every tick of play time has its event.
    EXPECT_EQ(TimePlayedEvents(profile / "analytics.jsonl"), store.GetInt("DataUser_TimePlayed"));
}

}  // namespace
}  // namespace gorlanth
