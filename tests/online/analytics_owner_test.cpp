// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "support/GameProcess.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

/// Events queued in one run (the collector refused them) go at the next start before that run's sign-in
/// has answered, and still arrive as the player's: each line names its player, whose kept token goes with
/// it. Without that they would stay nobody's, and the console's play-time check would leave them out.
TEST(AnalyticsOwnerTest, EventsQueuedInOneRunArriveOwnedWhileTheNextRunsSignInIsHeldBack) {
    testing::TempFolder folder;
    const std::string profile = (folder.Path() / "profile").string();
    folder.Write("first.txt", "services fault analytics refuse\nwait 20\n");
    folder.Write("second.txt", "services fault auth timeout\nwait 8\ndump " +
                                   (folder.Path() / "second.json").string() + "\n");
    for (const char* script : {"first.txt", "second.txt"}) {
        SCOPED_TRACE(script);
        const testing::GameExit run =
            testing::RunGameBinary({"--headless", "--seed", "3", "--profile", profile, "--script",
                                    (folder.Path() / script).string()},
                                   folder.Path());
        ASSERT_EQ(run.status, 0) << run.err;
    }
    const nlohmann::json dump = nlohmann::json::parse(testing::ReadFile(folder.Path() / "second.json"));
    std::map<std::string, int> owned, unowned;
    for (const auto& e : dump.at("services").at("analytics"))
        ++(e.at("owned").get<bool>() ? owned : unowned)[e.at("name").get<std::string>()];
    EXPECT_TRUE(unowned.empty()) << nlohmann::json(unowned).dump();
    EXPECT_GE(owned["DataUser_TimePlayed"], 15) << "the first run's seconds of play are the player's";
}

}  // namespace
}  // namespace gorlanth
