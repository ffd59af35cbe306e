// A real game process killed with SIGKILL in the middle of play: its profile must open afterwards and hold
// everything but the last write-back period.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>

#include "platform/store/sqlite/SqlitePreferences.h"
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
            ::execl(GORLANTH_BINARY, GORLANTH_BINARY, "--profile", profile.c_str(), "--seed", "5",
                    static_cast<char*>(nullptr));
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

    void Kill() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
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

}  // namespace
}  // namespace gorlanth
