#include "platform/log/BoundedFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/analytics/Analytics.h"
#include "platform/log/DebugLog.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(BoundedFileTest, RollsOverToOneOlderFileAndKeepsTheLatestLines) {
    testing::TempFolder dir;
    const auto path = dir.Path() / "logs" / "game.log";
    BoundedFile f;
    ASSERT_TRUE(f.Open(path, 20));
    f.WriteLine("aaaaaaaaa", true);  // 10 bytes
    f.WriteLine("bbbbbbbbb", true);  // 20: still fits
    f.WriteLine("ccccccccc", true);  // would pass 20: the file moves aside
    EXPECT_EQ(Read(path), "ccccccccc\n");
    EXPECT_EQ(Read(path.string() + ".1"), "aaaaaaaaa\nbbbbbbbbb\n");
    f.WriteLine("ddddddddd", true);
    f.WriteLine("eeeeeeeee", true);
    EXPECT_EQ(Read(path), "eeeeeeeee\n");
    EXPECT_EQ(Read(path.string() + ".1"), "ccccccccc\nddddddddd\n");
    // A line longer than the bound is still written whole, alone in its file.
    f.WriteLine(std::string(50, 'x'), true);
    EXPECT_EQ(Read(path), std::string(50, 'x') + "\n");
}

TEST(BoundedFileTest, ReopeningAppendsAndCountsWhatIsThere) {
    testing::TempFolder dir;
    const auto path = dir.Path() / "a.log";
    {
        BoundedFile f;
        ASSERT_TRUE(f.Open(path, 25));
        f.WriteLine("first line", true);
    }
    BoundedFile f;
    ASSERT_TRUE(f.Open(path, 25));
    f.WriteLine("second one", true);
    EXPECT_EQ(Read(path), "first line\nsecond one\n");
    f.WriteLine("third", true);
    EXPECT_EQ(Read(path), "third\n");
    EXPECT_FALSE(BoundedFile().Open(dir.Path() / "a.log" / "not-a-folder" / "x", 10));
}

TEST(BoundedFileTest, LogAndAnalyticsWriteTheirLines) {
    testing::TempFolder dir;
    DebugLog& log = DebugLog::Get();
    log.Reset();
    log.SetStderr(false);
    ASSERT_TRUE(log.OpenFile(dir.Path() / "game.log"));
    log.Warning("Прочитан деф лок файл");
    log.Reset();
    EXPECT_EQ(Read(dir.Path() / "game.log"), "[warning] Прочитан деф лок файл\n");

    {
        Analytics analytics;
        ASSERT_TRUE(analytics.OpenFile(dir.Path() / "analytics.jsonl"));
        analytics.LogEvent("DataUser_EnemyKill", 1);
        analytics.LogEvent("ad_impression", {{"revenue", 0.25}, {"network", std::string("local")}});
        EXPECT_TRUE(analytics.Events().empty());  // nothing kept in memory unless asked
    }
    EXPECT_EQ(Read(dir.Path() / "analytics.jsonl"),
              "{\"name\":\"DataUser_EnemyKill\",\"params\":{\"Value\":1}}\n"
              "{\"name\":\"ad_impression\",\"params\":{\"network\":\"local\",\"revenue\":0.25}}\n");
}

}  // namespace
}  // namespace gorlanth
