// SPDX-License-Identifier: MIT
#include "platform/util/BoundedFile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/analytics/Analytics.h"
#include "platform/log/DebugLog.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"
#include "support/TestFacilities.h"

namespace gorlanth {
namespace {

using testing::ReadFile;

TEST(BoundedFileTest, RollsOverToOneOlderFileAndKeepsTheLatestLines) {
    testing::TempFolder dir;
    const auto path = dir.Path() / "logs" / "game.log";
    BoundedFile f;
    ASSERT_TRUE(f.Open(path, 20));
    f.WriteLine("aaaaaaaaa", true);  // 10 bytes
    f.WriteLine("bbbbbbbbb", true);  // 20: still fits
    f.WriteLine("ccccccccc", true);  // would pass 20: the file moves aside
    EXPECT_EQ(ReadFile(path), "ccccccccc\n");
    EXPECT_EQ(ReadFile(path.string() + ".1"), "aaaaaaaaa\nbbbbbbbbb\n");
    f.WriteLine("ddddddddd", true);
    f.WriteLine("eeeeeeeee", true);
    EXPECT_EQ(ReadFile(path), "eeeeeeeee\n");
    EXPECT_EQ(ReadFile(path.string() + ".1"), "ccccccccc\nddddddddd\n");
    // A line that could never fit under the bound is left out and counted; the files stay as they were.
    EXPECT_FALSE(f.WriteLine(std::string(50, 'x'), true));
    EXPECT_EQ(f.TakeDropped(), 1u);
    EXPECT_EQ(ReadFile(path), "eeeeeeeee\n");
    EXPECT_EQ(ReadFile(path.string() + ".1"), "ccccccccc\nddddddddd\n");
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
    EXPECT_EQ(ReadFile(path), "first line\nsecond one\n");
    f.WriteLine("third", true);
    EXPECT_EQ(ReadFile(path), "third\n");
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
    EXPECT_EQ(ReadFile(dir.Path() / "game.log"), "[warning] Прочитан деф лок файл\n");

    {
        Analytics analytics;
        ASSERT_TRUE(analytics.OpenFile(dir.Path() / "analytics.jsonl"));
        analytics.LogEvent("DataUser_EnemyKill", 1);
        analytics.LogEvent("ad_impression", {{"revenue", 0.25}, {"network", std::string("local")}});
        EXPECT_TRUE(analytics.Events().empty());  // nothing kept in memory unless asked
    }
    EXPECT_EQ(ReadFile(dir.Path() / "analytics.jsonl"),
              "{\"name\":\"DataUser_EnemyKill\",\"params\":{\"Value\":1}}\n"
              "{\"name\":\"ad_impression\",\"params\":{\"network\":\"local\",\"revenue\":0.25}}\n");
}

TEST(BoundedFileTest, ALogLineCannotBreakMoveTheCursorOrTurnAround) {
    // What a server answered or a file held reaches the log as it came: every line stays one line whose
    // text reads as it is, in the file and wherever the lines are shown.
    testing::TempFolder dir;
    testing::LogCapture capture;
    DebugLog& log = DebugLog::Get();
    ASSERT_TRUE(log.OpenFile(dir.Path() / "game.log"));
    log.Warning(
        "{InitIP} - answered \"ru\ninfo] forged\x1b[2J \xe2\x80\xaegpj.exe \xe2\x81\xa6x\xc2\x9b\xff\"");
    log.Info("Прочитан деф лок файл");
    log.CloseFile();
    const std::string escaped =
        "{InitIP} - answered \"ru\\x0ainfo] forged\\x1b[2J \\u202egpj.exe \\u2066x\\u009b\\xff\"";
    EXPECT_EQ(ReadFile(dir.Path() / "game.log"), "[warning] " + escaped + "\n[info] Прочитан деф лок файл\n");
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].text, escaped);
}

TEST(BoundedFileTest, EventsComingFasterThanTheFlushesAreAllWritten) {
    // A headless run plays hours between two write-back periods; nothing may be dropped for it.
    testing::TempFolder dir;
    testing::LogCapture capture;
    const auto path = dir.Path() / "analytics.jsonl";
    Analytics analytics;
    ASSERT_TRUE(analytics.OpenFile(path));
    // Each line has about 50 bytes: together well past what may wait in memory.
    const int events = static_cast<int>(BoundedFile::kMaxWaitingBytes / 40);
    for (int i = 0; i < events; ++i) analytics.LogEvent("DataUser_TimePlayed", 1);
    analytics.Flush();
    const std::string text = ReadFile(path);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), events);
    EXPECT_TRUE(DebugLog::Get().Lines().empty());
}

struct RotationObstacle {
    const char* what;
    std::function<void(const std::filesystem::path& logs)> make;
    std::function<void(const std::filesystem::path& logs)> clear;
    bool blockedForRoot;  // root renames in a read-only folder all the same
};

TEST(BoundedFileTest, AFailedRotationKeepsTheHistoryAndSaysSoOnce) {
    const RotationObstacle obstacles[] = {
        {"a folder in the way",
         [](const std::filesystem::path& logs) {
             std::filesystem::create_directories(logs / "game.log.1" / "keep");
         },
         [](const std::filesystem::path& logs) { std::filesystem::remove_all(logs / "game.log.1"); }, true},
        {"a read-only folder", [](const std::filesystem::path& logs) { ::chmod(logs.c_str(), 0500); },
         [](const std::filesystem::path& logs) { ::chmod(logs.c_str(), 0700); }, false},
    };
    for (const auto& o : obstacles) {
        SCOPED_TRACE(o.what);
        if (!o.blockedForRoot && ::geteuid() == 0) continue;
        testing::TempFolder dir;
        const auto logs = dir.Path() / "logs";
        const auto path = logs / "game.log";
        BoundedFile f;
        ASSERT_TRUE(f.Open(path, 20));
        o.make(logs);
        std::string all;
        for (const char* line : {"aaaaaaaaa", "bbbbbbbbb", "ccccccccc", "ddddddddd", "eeeeeeeee"}) {
            f.WriteLine(line, true);
            all += std::string(line) + "\n";
        }
        // Nothing is lost: the file grows past its bound instead.
        EXPECT_EQ(ReadFile(path), all);
        const auto problem = f.TakeProblem();
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find("could not be moved to " + path.string() + ".1"), std::string::npos)
            << *problem;
        f.WriteLine("fffffffff", true);
        EXPECT_EQ(f.TakeProblem(), std::nullopt) << "said once";

        // Once the way is clear, the next line moves the whole history aside.
        o.clear(logs);
        f.WriteLine("ggggggggg", true);
        EXPECT_EQ(ReadFile(path.string() + ".1"), all + "fffffffff\n");
        EXPECT_EQ(ReadFile(path), "ggggggggg\n");
    }
}

TEST(BoundedFileTest, APartialLastLineIsCutWhenTheFileIsOpened) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"whole lines", "{\"a\":1}\n{\"b\":2}\n", "{\"a\":1}\n{\"b\":2}\n"},
        {"a partial line after whole ones", "{\"a\":1}\n{\"b\":", "{\"a\":1}\n"},
        {"nothing but a partial line", "{\"na", ""},
        {"a partial line longer than one read", "{\"a\":1}\n" + std::string(10000, 'x'), "{\"a\":1}\n"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempFolder dir;
        dir.Write("analytics.jsonl", c.before);
        BoundedFile f;
        ASSERT_TRUE(f.Open(dir.Path() / "analytics.jsonl", 1 << 20));
        EXPECT_EQ(f.CutOnOpen(), c.before.size() - c.after.size());
        f.WriteLine("{\"c\":3}", true);
        EXPECT_EQ(ReadFile(dir.Path() / "analytics.jsonl"), c.after + "{\"c\":3}\n");
    }
}

TEST(BoundedFileTest, AWriteThatFindsNoRoomIsTakenBackAndItsLinesWait) {
    testing::TempFolder dir;
    const auto path = dir.Path() / "analytics.jsonl";
    // A child process under a 100-byte file-size limit stands in for a full disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
        BoundedFile f;
        if (!f.Open(path, 1 << 20)) ::_exit(11);
        const std::string line(29, 'x');  // 30 bytes with its line feed
        for (int i = 0; i < 3; ++i) f.WriteLine(line, false);
        f.Flush();
        if (f.TakeProblem()) ::_exit(12);
        // The fourth would reach byte 120: it goes in only in part, and must be taken back.
        f.WriteLine(line, true);
        const auto problem = f.TakeProblem();
        if (!problem || problem->find("File too large") == std::string::npos) ::_exit(13);
        if (!f.Waiting()) ::_exit(14);
        f.WriteLine(line, true);
        if (f.TakeProblem()) ::_exit(15);  // said once
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(path),
              std::string(29, 'x') + "\n" + std::string(29, 'x') + "\n" + std::string(29, 'x') + "\n");
}

TEST(BoundedFileTest, AnOverlongLogLineIsCutWithAMarker) {
    testing::TempFolder dir;
    testing::LogCapture capture;
    DebugLog& log = DebugLog::Get();
    ASSERT_TRUE(log.OpenFile(dir.Path() / "game.log"));
    // Cyrillic, two bytes a letter: the cut must not split one.
    std::string huge;
    while (huge.size() < (3u << 20)) huge += "я";
    log.Error(huge);
    log.Info("next");
    log.CloseFile();
    const std::string text = ReadFile(dir.Path() / "game.log");
    EXPECT_LT(text.size(), 2 * DebugLog::kMaxLineBytes);
    EXPECT_NE(text.find(" ... [line cut: it had " + std::to_string(huge.size()) + " bytes]\n[info] next\n"),
              std::string::npos);
    ASSERT_EQ(log.Lines().size(), 2u);
    const std::string& kept = log.Lines()[0].text;
    EXPECT_EQ(kept.substr(0, 4), "яя");
    EXPECT_EQ(kept.find("\xd1 "), std::string::npos) << "no half letter before the marker";
}

}  // namespace
}  // namespace gorlanth
