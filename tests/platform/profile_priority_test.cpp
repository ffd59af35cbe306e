// SPDX-License-Identifier: MIT
#include "platform/store/ProfilePriority.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/analytics/Analytics.h"
#include "platform/log/DebugLog.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"
#include "support/TestFacilities.h"

namespace gorlanth {
namespace {

using testing::ReadFile;

// Checks that the log and the analytics give way to the profile when the disk has no room. No
// store takes part: the tests call OnWriteBack themselves with {written, noSpace} and compare the
// files before and after. Lack of room starts a hold, and a written profile ends it and lets the
// waiting lines out. CountLines counts a line once however often the text occurs in it.
int CountLines(const std::string& text, const std::string& part) {
    int n = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(part) != std::string::npos) ++n;
    return n;
}

/// A log file and an analytics file beside a profile whose write-backs the test reports.
struct PriorityWorld {
    // Members are initialised in this order: both file paths are built from `dir`, and `priority`
    // needs `log` and `analytics`. Keep them above what uses them.
    testing::TempFolder dir;
    testing::LogCapture capture;
    DebugLog& log = DebugLog::Get();
    Analytics analytics;
    ProfilePriority priority{log, analytics};
    std::filesystem::path logFile = dir.Path() / "logs" / "game.log";
    std::filesystem::path analyticsFile = dir.Path() / "analytics.jsonl";

    PriorityWorld() {
        // The "logs" folder does not exist yet, so OpenFile has to create it.
        EXPECT_TRUE(log.OpenFile(logFile));
        EXPECT_TRUE(analytics.OpenFile(analyticsFile));
    }
    // Reads the lines kept in memory, so it also sees warnings that a hold keeps out of the file.
    int Warnings(const std::string& part) const {
        int n = 0;
        for (const auto& l : log.Lines())
            if (l.level == LogLevel::Warning && l.text.find(part) != std::string::npos) ++n;
        return n;
    }
};

TEST(ProfilePriorityTest, AnalyticsReachTheirFileOnceTheProfileIsWritten) {
    PriorityWorld w;
    w.analytics.LogEvent("DataUser_TimePlayed", 1);
    w.analytics.LogEvent("DataUser_CurrencyStar", 30);
    EXPECT_EQ(ReadFile(w.analyticsFile), "") << "events wait for the end of the write-back period";
    w.priority.OnWriteBack({true, false});
    EXPECT_EQ(CountLines(ReadFile(w.analyticsFile), "\"name\""), 2);
    // A write-back that failed for a reason other than room (a busy file) holds nothing back.
    w.analytics.LogEvent("DataUser_TimePlayed", 1);
    w.priority.OnWriteBack({false, false});
    EXPECT_EQ(CountLines(ReadFile(w.analyticsFile), "\"name\""), 3);
    EXPECT_FALSE(w.priority.Holding());
}

TEST(ProfilePriorityTest, WhileTheProfileFindsNoRoomTheLogAndAnalyticsTakeNone) {
    PriorityWorld w;
    w.log.Info("before");
    w.analytics.LogEvent("DataUser_TimePlayed", 1);
    w.priority.OnWriteBack({true, false});
    // Taken after a good write-back, so anything added later was written during the hold.
    const std::string logBefore = ReadFile(w.logFile);
    const std::string analyticsBefore = ReadFile(w.analyticsFile);

    w.priority.OnWriteBack({false, true});
    EXPECT_TRUE(w.priority.Holding());
    w.log.Info("during");
    w.analytics.LogEvent("DataUser_ClickedEnemy", 1);
    w.priority.OnWriteBack({false, true});
    w.priority.OnWriteBack({false, false});  // still not written: still held
    EXPECT_TRUE(w.priority.Holding());
    EXPECT_EQ(ReadFile(w.logFile), logBefore);
    EXPECT_EQ(ReadFile(w.analyticsFile), analyticsBefore);
    EXPECT_EQ(w.Warnings("No room to write the profile"), 1) << "one warning however long it lasts";

    // The profile is written again: what waited follows it, in order.
    w.priority.OnWriteBack({true, false});
    EXPECT_FALSE(w.priority.Holding());
    const std::string logAfter = ReadFile(w.logFile);
    // A missing warning would make the first find return npos, the largest value, and the
    // comparison would fail.
    EXPECT_LT(logAfter.find("No room to write the profile"), logAfter.find("[info] during"));
    EXPECT_NE(logAfter.find("The profile is written again"), std::string::npos);
    // The event logged during the hold arrives exactly once, neither lost nor repeated.
    EXPECT_EQ(CountLines(ReadFile(w.analyticsFile), "DataUser_ClickedEnemy"), 1);
}

}  // namespace
}  // namespace gorlanth
