// SPDX-License-Identifier: MIT
// The game killed while it plays on the virtual clock, its services server inside it taking an analytics
// batch every second of play: every batch the uploader saw acknowledged must be in the server's database
// afterwards, and the next start must open that database as it is.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "server/SqliteStorage.h"
#include "support/GameProcess.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

namespace fs = std::filesystem;

/// What the upload state file says was delivered, when it can be read whole.
struct Delivered {
    std::string queue;
    std::uint64_t events = 0;
};

std::optional<Delivered> ReadDelivered(const fs::path& file) {
    const nlohmann::json j = nlohmann::json::parse(testing::ReadFile(file), nullptr, false);
    if (!j.is_object() || !j.contains("queue") || !j.contains("sequence")) return std::nullopt;
    return Delivered{j["queue"].get<std::string>(), j["sequence"].get<std::uint64_t>()};
}

TEST(EmbeddedKillTest, EveryBatchAcknowledgedBeforeAKillIsInTheServersDatabase) {
    testing::TempFolder folder;
    const fs::path profile = folder.Path() / "profile";
    folder.Write("day.txt", "wait 86400\n");
    const std::string script = (folder.Path() / "day.txt").string();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execl(GORLANTH_BINARY, GORLANTH_BINARY, "--headless", "--scene", "Main", "--seed", "7", "--profile",
                profile.c_str(), "--script", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Killed once a good many batches have gone, at whatever point of the next one it happens to be.
    const fs::path state = profile / "analytics.jsonl.upload";
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::optional<Delivered> seen;
    while (std::chrono::steady_clock::now() < limit) {
        if (fs::exists(state)) seen = ReadDelivered(state);
        if (seen && seen->events >= 300) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended before it was killed";
    const std::optional<Delivered> delivered = ReadDelivered(state);
    ASSERT_TRUE(delivered);
    ASSERT_GE(delivered->events, 300u) << "too few batches went before the kill";

    std::set<std::string> stored;
    {
        // Opened as the next start opens it, every page checked.
        server::SqliteStorage db((profile / "services" / "services.db").string(), 0, true);
        for (const auto& e : db.Events())
            if (e.device == delivered->queue) stored.insert(e.id);
    }
    for (std::uint64_t i = 0; i < delivered->events; ++i)
        ASSERT_TRUE(stored.count(delivered->queue + ":" + std::to_string(i)))
            << "event " << i << " of " << delivered->events << " acknowledged, but not stored";

    // The next start finds nothing damaged and sends the rest from where the last acknowledgement was.
    folder.Write("more.txt", "wait 5\n");
    const testing::GameExit again =
        testing::RunGameBinary({"--headless", "--scene", "Main", "--seed", "7", "--profile", profile.string(),
                                "--script", (folder.Path() / "more.txt").string()},
                               folder.Path());
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err.find("damaged"), std::string::npos) << again.err;
    const std::optional<Delivered> after = ReadDelivered(state);
    ASSERT_TRUE(after);
    EXPECT_GT(after->events, delivered->events);
}

}  // namespace
}  // namespace gorlanth
