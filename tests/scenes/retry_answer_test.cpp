// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "support/GameProcess.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

using nlohmann::json;

/// Whether an object whose path ends with `suffix` is on the screen of `dump`.
bool Shown(const json& dump, const std::string& suffix) {
    for (const json& e : dump["screen"]) {
        const std::string path = e["object"];
        if (path.size() >= suffix.size() &&
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    }
    return false;
}

TEST(RetryAnswerTest, RetrySaysItIsCheckingUntilTheCheckHasAnswered) {
    for (const char* language : {"English", "Russian"}) {
        SCOPED_TRACE(language);
        testing::TempFolder folder;
        auto dump = [&](const char* name) { return "dump " + (folder.Path() / name).string() + "\n"; };
        // The popup's button is at its centre, 85 below; the popup at the screen's centre.
        folder.Write("s.txt", "net off\nwait 8\n" + dump("offline.json") + "tap 270 395\nwait 0.2\n" +
                                  dump("checking.json") + "wait 6\n" + dump("again.json"));
        const testing::GameExit exit = testing::RunGameBinary(
            {"--headless", "--profile", (folder.Path() / "p").string(), "--seed", "3", "--system-language",
             language, "--script", (folder.Path() / "s.txt").string()},
            folder.Path());
        ASSERT_EQ(exit.status, 0) << exit.err;
        const json offline = json::parse(testing::ReadFile(folder.Path() / "offline.json"));
        const json checking = json::parse(testing::ReadFile(folder.Path() / "checking.json"));
        const json again = json::parse(testing::ReadFile(folder.Path() / "again.json"));
        EXPECT_TRUE(Shown(offline, "PopupNoInternet/Button"));
        EXPECT_FALSE(Shown(offline, "PopupNoInternet/Checking"));
        // At once: the button has gone and the line stands in its place.
        EXPECT_FALSE(Shown(checking, "PopupNoInternet/Button"));
        EXPECT_TRUE(Shown(checking, "PopupNoInternet/Checking"));
        // The check failed again: the button is back, the line gone.
        EXPECT_TRUE(Shown(again, "PopupNoInternet/Button"));
        EXPECT_FALSE(Shown(again, "PopupNoInternet/Checking"));
    }
}

}  // namespace
}  // namespace gorlanth
