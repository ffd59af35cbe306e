// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/ServerLogger.h"
#include "support/RawHttp.h"
#include "support/ServicesWorld.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

using server::ServerLogger;

TEST(ServerLoggerTest, ControlCharactersAndBrokenUtf8AreEscaped) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain text", "plain text"},
        {"a\nforged line", "a\\x0aforged line"},
        {"\r\t\x1b[2J\x7f", "\\x0d\\x09\\x1b[2J\\x7f"},
        {"C1 \xc2\x9b"
         "2J and NEL \xc2\x85",
         "C1 \\u009b2J and NEL \\u0085"},
        {"a lone \x9b byte", "a lone \\x9b byte"},
        {"cut short \xd1", "cut short \\xd1"},
        {"\xd1\x91 \xe2\x82\xac \xf0\x9f\x98\x80 stay", "\xd1\x91 \xe2\x82\xac \xf0\x9f\x98\x80 stay"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        // What turns the text around or hides a part of it in a viewer: the direction overrides, embeddings
        // and isolates, the marks, and the other format characters.
        {"\xe2\x80\xaegpj.exe", "\\u202egpj.exe"},
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad", "\\u202a\\u202b\\u202c\\u202d"},
        {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\\u2066\\u2067\\u2068\\u2069"},
        {"\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u200e\\u200f\\u061c"},
        {"zero\xe2\x80\x8bwidth\xef\xbb\xbf soft\xc2\xad", "zero\\u200bwidth\\ufeff soft\\u00ad"},
        {"line\xe2\x80\xa8para\xe2\x80\xa9", "line\\u2028para\\u2029"},
        {"tag \xf3\xa0\x81\x81", "tag \\U000e0041"},
        // Forms that are not UTF-8 at all: an overlong slash and a surrogate.
        {"\xe0\x80\xaf \xed\xa0\x80", "\\xe0\\x80\\xaf \\xed\\xa0\\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(ServerLogger::Escape(c.in), c.out);
    }
}

class ServerLoggerLines : public ::testing::Test {
  protected:
    std::mutex mutex;
    std::vector<std::string> lines;
    ServerLogger::Options Options(double window) {
        ServerLogger::Options o;
        o.windowSeconds = window;
        // The sink captures the fixture, so a logger built from these options must not outlive it;
        // the tests keep theirs local.
        o.sink = [this](const std::string& line) {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        };
        return o;
    }
};

TEST_F(ServerLoggerLines, ALineThatRepeatsIsWrittenAFewTimesThenSummarised) {
    {
        ServerLogger log(Options(60));
        // The first argument groups lines whose texts differ: all 4,216 share one key, so numbers
        // 0 to 4 are written and the other 4,211 are held back.
        for (int i = 0; i < 4216; ++i) log.Write("refused:127.0.0.1", "refused token " + std::to_string(i));
        log.Write("another kind of line");
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[4], "refused token 4");
        EXPECT_EQ(lines[5], "another kind of line");
    }
    // The summary appears when the logger is destroyed, long before its 60 s window is over. It
    // quotes the last text held back, number 4215.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[6], "refused token 4215 ... 4,211 more in the last minute");
}

TEST_F(ServerLoggerLines, TheSummaryComesWhenTheWindowEndsEvenIfTheFloodStops) {
    ServerLogger log(Options(0.3));
    for (int i = 0; i < 20; ++i) log.Write("k", "same");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // Nothing more is logged under this key, so Tick has to notice that the 0.3 s window is over.
    // Five of the 20 lines were written, which leaves 15 for the summary.
    log.Tick();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[5].rfind("same ... 15 more in the last", 0), 0u) << lines[5];
    log.Write("k", "same");
    EXPECT_EQ(lines.size(), 7u) << "a new window writes again";
}

TEST_F(ServerLoggerLines, TheLogFileStaysUnderItsBound) {
    testing::TempFolder folder;
    ServerLogger::Options o = Options(60);
    o.file = folder.Path() / "services.log";
    o.fileMaxBytes = 4096;
    {
        ServerLogger log(o);
        ASSERT_EQ(log.FileProblem(), "");
        // About 32 bytes a line makes some 16,000 bytes, roughly four times the bound, so the file
        // has to be rotated on the way.
        for (int i = 0; i < 500; ++i) log.Write("form: payout request " + std::to_string(i) + " stored");
    }
    EXPECT_LE(std::filesystem::file_size(o.file), 4096u);
    EXPECT_LE(std::filesystem::file_size(folder.Path() / "services.log.1"), 4096u);
    std::ifstream in(o.file);
    std::string last, line;
    while (std::getline(in, line)) last = line;
    EXPECT_NE(last.find("form: payout request 499 stored"), std::string::npos) << last;
}

TEST(ServicesLogTest, WhatAClientSendsCannotForgeALogLine) {
    testing::ServicesWorld world;
    EXPECT_EQ(world.Get(world.Main("/operator/x%0a2026-01-01%20FORGED%1b[2J")).status, 401);
    bool seen = false;
    for (const auto& line : world.Log()) {
        EXPECT_EQ(line.find_first_of("\n\r\x1b"), std::string::npos) << line;
        seen = seen || line.find("/operator/x\\x0a2026-01-01 FORGED\\x1b[2J") != std::string::npos;
    }
    EXPECT_TRUE(seen);

    // A name that a viewer would show reversed ("exe.gpj" as it reads) is written with its override escaped,
    // as the decoder shows it.
    EXPECT_EQ(world.Get(world.Main("/operator/%E2%80%AEgpj.exe")).status, 401);
    seen = false;
    for (const auto& line : world.Log()) {
        EXPECT_EQ(line.find("\xe2\x80\xae"), std::string::npos) << line;
        seen = seen || line.find("/operator/\\u202egpj.exe") != std::string::npos;
    }
    EXPECT_TRUE(seen);
}

TEST(ServicesLogTest, ABadTokenFloodWritesAFewLinesAndCountsTheRest) {
    server::ServicesServerOptions options;
    options.logRepeatSeconds = 1;
    testing::ServicesWorld world(options);
    constexpr std::size_t kRequests = 200;
    // Six different tokens take turns, so the thinning cannot depend on one token being repeated.
    for (std::size_t i = 0; i < kRequests; ++i)
        ASSERT_EQ(
            world.Get(world.Main("/operator/forms"), std::string(64, static_cast<char>('a' + i % 6))).status,
            401);
    // Every refusal is either a line of its own or counted in a summary, once the last window has ended.
    std::size_t lines = 0, counted = 0;
    // Each pass counts the whole log afresh. If the flood fits in one window, five lines count 1
    // each and a summary counts 195, which makes 200.
    for (int wait = 0; wait < 40 && counted < kRequests; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        lines = counted = 0;
        for (const auto& line : world.Log()) {
            if (line.find("operator: refused") != 0) continue;
            ++lines;
            const auto more = line.find(" ... ");
            // The count starts 5 characters after the start of " ... ". stoul stops at a comma,
            // and summaries group thousands with one, so kRequests has to stay below 1,000.
            counted += more == std::string::npos ? 1 : std::stoul(line.substr(more + 5));
        }
    }
    EXPECT_EQ(counted, kRequests);
    EXPECT_LT(lines, 40u) << "written one by one";
}

TEST(ServicesLogTest, RefusedConnectionsDoNotWriteALineEach) {
    server::ServicesServerOptions options;
    options.connectionsPerClient = 2;
    testing::ServicesWorld world(options);
    std::vector<std::unique_ptr<testing::RawHttp>> connections;
    for (int i = 0; i < 100; ++i) {
        // The connections are kept in the vector so that the first two go on filling the allowance
        // and the other 98 are turned away.
        connections.push_back(std::make_unique<testing::RawHttp>(world.server->Port(server::Listener::Main)));
        connections.back()->Read(0.01);
    }
    std::size_t lines = 0;
    for (const auto& line : world.Log()) lines += line.rfind("http: ", 0) == 0 ? 1 : 0;
    EXPECT_GT(lines, 0u) << "the refusals are said";
    EXPECT_LE(lines, 10u) << "but not 98 times";
}

}  // namespace
}  // namespace gorlanth
