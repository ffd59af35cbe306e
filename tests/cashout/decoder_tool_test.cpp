// SPDX-License-Identifier: MIT
#include "cashout/decoder/DecoderTool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cashout/ReportCipher.h"
#include "cashout/ReportPassPhrase.h"
#include "cashout/decoder/PayEnter.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"
#include "support/TestFacilities.h"

// POSIX leaves it to the program to declare this variable; the spawn test copies its entries.
extern char** environ;

namespace gorlanth {
namespace {

using testing::TempFolder;

// Sixteen characters long; phrases of 14 and 17 characters are refused as not usable.
constexpr const char* kPhrase = "Gorlanth-local-1";
const std::string kMarker(PayEnter::kBlockMarker);

// The phrase can be changed, so that a test can tell from the decoded text which source supplied
// it.
std::string Enc(const std::string& report, const char* phrase = kPhrase) {
    return EncipherReport(PassPhraseKey(phrase, "the test"), report);
}

using testing::ReadFile;

/// The tool in this process, with its own standard input and environment.
class DecoderToolTest : public ::testing::Test {
  protected:
    // Builds a new tool for each call and empties both output streams first. The files in dir and
    // the variables in env stay from one call to the next within a test.
    int Run(const std::vector<std::string>& args, const std::string& input = "") {
        std::istringstream in(input);
        out.str("");
        err.str("");
        DecoderTool tool(in, out, err, [this](const char* name) -> const char* {
            // A name missing from the map gives null, meaning unset, which differs from a variable
            // set to an empty string. The pointer refers to the map's own string, so env must not
            // change while the tool runs.
            auto found = env.find(name);
            return found == env.end() ? nullptr : found->second.c_str();
        });
        return tool.Run(args);
    }

    testing::LogCapture log;
    TempFolder dir;
    std::map<std::string, std::string> env;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(DecoderToolTest, PrintsEveryReportOfEveryInput) {
    dir.Write("batch.txt", Enc("ID - 1$ - 0.75(RUB/RUB)\n$Profit - [1*1]") + kMarker + "\n" + Enc("second") +
                               kMarker + "\n");
    dir.Write("single.txt", Enc("third, unmarked") + "\n");
    dir.WriteOwnerOnly("phrase", std::string(kPhrase) + "\n");
    EXPECT_EQ(Run({"--pass-phrase-file", (dir.Path() / "phrase").string(),
                   (dir.Path() / "batch.txt").string(), "-", (dir.Path() / "single.txt").string()},
                  Enc("from stdin")),
              DecoderTool::kOk)
        << err.str();
    EXPECT_EQ(out.str(),
              "Report 1\n  ID - 1$ - 0.75(RUB/RUB)\n  $Profit - [1*1]\n\nReport 2\n  second\n\n"
              "Report 3\n  from stdin\n\nReport 4\n  third, unmarked\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(DecoderToolTest, ABlockThatIsNotBase64IsNamedAndTheOthersStillPrint) {
    // Block 2 has a character outside the alphabet; block 23, "Zm9" glued to a report, a wrong length. It
    // comes after 20 good ones, where one press of the decoder stops.
    std::string batch;
    for (int i = 1; i <= 23; ++i) {
        if (i == 23) batch += "Zm9";
        // Each block sits on one line, so block and line numbers agree. Base64 text is a multiple
        // of 4 long, so the three characters put before block 23 leave a remainder of 3.
        batch += (i == 2 ? std::string("not*base64") : Enc("report " + std::to_string(i))) + kMarker + "\n";
    }
    env[DecoderTool::kPassPhraseVariable] = kPhrase;
    EXPECT_EQ(Run({}, batch), DecoderTool::kUndecoded);
    std::string expected;
    // Here i is the block and n the number printed, which skips bad blocks: block 3 appears as
    // "Report 2" holding "report 3". The loop stops at 22 because block 23 is bad.
    for (int i = 1, n = 1; i <= 22; ++i) {
        if (i == 2) continue;
        if (n > 1) expected += "\n";
        expected += "Report " + std::to_string(n++) + "\n  report " + std::to_string(i) + "\n";
    }
    EXPECT_EQ(out.str(), expected);
    const std::string messages = err.str();
    EXPECT_NE(messages.find("gorlanth-decoder: standard input: block 2 (line 2) is not valid Base64: a "
                            "character outside the Base64 alphabet ('*' at character 4); skipped\n"),
              std::string::npos)
        << messages;
    EXPECT_NE(
        messages.find("gorlanth-decoder: standard input: block 23 (line 23) is not valid Base64: a wrong "
                      "length"),
        std::string::npos)
        << messages;
}

TEST_F(DecoderToolTest, ThePassPhraseComesFromAFileTheEnvironmentOrTheSettings) {
    const std::string report = Enc("decoded") + kMarker;
    dir.WriteOwnerOnly("right", std::string(kPhrase) + "\n");
    dir.WriteOwnerOnly("wrong", "Gorlanth-local-2\n");
    dir.Write("settings.json", R"({"report_pass_phrase": "Gorlanth-local-3"})");
    dir.Write("no-phrase.json", R"({"payout_form": "http://x/f"})");
    dir.Write("readable", std::string(kPhrase) + "\n");
    ::chmod((dir.Path() / "readable").c_str(), 0644);
    const std::string right = (dir.Path() / "right").string();
    const std::string settings = (dir.Path() / "settings.json").string();

    // The file wins over the environment, the environment over the settings.
    env[DecoderTool::kPassPhraseVariable] = "Gorlanth-local-2";
    EXPECT_EQ(Run({"--settings", settings, "--pass-file=" + right}, report), DecoderTool::kOk);
    EXPECT_EQ(out.str(), "Report 1\n  decoded\n");
    EXPECT_EQ(Run({"--settings", settings}, Enc("by env", "Gorlanth-local-2")), DecoderTool::kOk);
    EXPECT_EQ(out.str(), "Report 1\n  by env\n");
    env.clear();
    EXPECT_EQ(Run({"--settings", settings}, Enc("by settings", "Gorlanth-local-3")), DecoderTool::kOk);
    EXPECT_EQ(out.str(), "Report 1\n  by settings\n");
    // Without an option, the game's own settings.
    EXPECT_EQ(Run({}, report), DecoderTool::kOk);
    EXPECT_EQ(out.str(), "Report 1\n  decoded\n");

    const struct {
        std::vector<std::string> args;
        const char* envPhrase;
        const char* message;
    } bad[] = {
        {{"--settings", (dir.Path() / "no-phrase.json").string()}, nullptr, "no report pass phrase: give"},
        {{"--settings", (dir.Path() / "absent.json").string()}, nullptr, "no settings file"},
        {{"--pass-phrase-file", (dir.Path() / "absent").string()}, nullptr, "cannot read"},
        // As the server refuses it: whoever could read the file can decipher every report.
        {{"--pass-phrase-file", (dir.Path() / "readable").string()},
         nullptr,
         "others may read it; make it readable by its owner only (chmod 600)"},
        {{},
         "Gorlanth-local",
         "from the environment variable GORLANTH_REPORT_PASSPHRASE is not usable: it "
         "has 14 characters"},
        {{}, "", "it is empty"},
        {{"--pass-phrase", kPhrase}, nullptr, "the pass phrase is not taken from the command line"},
        {{"--pass-phrase-file"}, nullptr, "option --pass-phrase-file needs a value"},
        {{"--verbose"}, nullptr, "unknown option --verbose"},
    };
    for (const auto& b : bad) {
        env.clear();
        if (b.envPhrase) env[DecoderTool::kPassPhraseVariable] = b.envPhrase;
        EXPECT_EQ(Run(b.args, report), DecoderTool::kUsage) << b.message;
        EXPECT_NE(err.str().find(b.message), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "");
        if (b.envPhrase && *b.envPhrase) {
            EXPECT_EQ(err.str().find(b.envPhrase), std::string::npos) << err.str();
        }
    }
}

TEST_F(DecoderToolTest, AForgedReportCannotReachTheTerminalOrPassForAnotherReport) {
    env[DecoderTool::kPassPhraseVariable] = kPhrase;
    // Unlike a form field, a report keeps its line breaks, but each line is indented by two
    // spaces, so the forged "Report 2" cannot pass for a heading. Even the blank line before it
    // comes out as two spaces. Other control characters become escapes and a backslash is doubled.
    const std::pair<std::string, std::string> cases[] = {
        {"ID - 1\x1b[2J\x1b]0;x\x07\rhidden\tkept\nline 2",
         "Report 1\n  ID - 1\\x1b[2J\\x1b]0;x\\x07\\rhidden\\tkept\n  line 2\n"},
        {"real\n\nReport 2\nforged \\ back", "Report 1\n  real\n  \n  Report 2\n  forged \\\\ back\n"},
    };
    for (const auto& [report, shown] : cases) {
        EXPECT_EQ(Run({}, Enc(report)), DecoderTool::kOk);
        EXPECT_EQ(out.str(), shown);
    }
}

TEST_F(DecoderToolTest, UnreadableAndEmptyInputsAreSaidSo) {
    env[DecoderTool::kPassPhraseVariable] = kPhrase;
    dir.Write("good.txt", Enc("still printed"));
    // The missing file and the folder come first, to show that they neither stop the run nor use
    // up a report number; they only turn the status into a failure.
    EXPECT_EQ(
        Run({(dir.Path() / "absent.txt").string(), dir.Path().string(), (dir.Path() / "good.txt").string()}),
        DecoderTool::kUndecoded);
    EXPECT_EQ(out.str(), "Report 1\n  still printed\n");
    EXPECT_NE(err.str().find("cannot read " + (dir.Path() / "absent.txt").string()), std::string::npos);
    EXPECT_NE(err.str().find("cannot read " + dir.Path().string() + ": a folder"), std::string::npos);

    // Input with no report in it is a success, with a note on the error stream rather than
    // silence.
    EXPECT_EQ(Run({}, "\n"), DecoderTool::kOk);
    EXPECT_EQ(err.str(), "gorlanth-decoder: standard input: no reports in the input\n");
    EXPECT_EQ(Run({"--help"}), DecoderTool::kOk);
    EXPECT_NE(out.str().find("Usage: gorlanth-decoder"), std::string::npos);
}

TEST_F(DecoderToolTest, AFileThatIsNotASmallRegularFileIsRefusedWithoutWaitingOnIt) {
    dir.WriteOwnerOnly("phrase", std::string(kPhrase) + "\n");
    dir.WriteOwnerOnly("big", std::string(5000, 'x'));
    dir.Write("deep.json", "{\"report_pass_phrase\": \"Gorlanth-local-1\", \"x\": " +
                               std::string(400000, '[') + std::string(400000, ']') + "}");
    dir.Write("huge-number.json", R"({"report_pass_phrase": "Gorlanth-local-1", "x": 1e400})");
    const std::string fifo = (dir.Path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string phrase = (dir.Path() / "phrase").string();
    const std::string big = (dir.Path() / "big").string();
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"--pass-file", "/dev/zero"},
         DecoderTool::kUsage,
         "cannot read /dev/zero: it is a device, not a regular file"},
        {{"--pass-file", fifo},
         DecoderTool::kUsage,
         "cannot read " + fifo + ": it is a named pipe, not a regular file"},
        {{"--pass-file", big}, DecoderTool::kUsage, "cannot read " + big + ": it is larger than 4096 bytes"},
        {{"--pass-file", dir.Path().string()}, DecoderTool::kUsage, "it is a directory, not a regular file"},
        {{"--settings", (dir.Path() / "deep.json").string()},
         DecoderTool::kUsage,
         "nests deeper than 64 levels"},
        {{"--settings", (dir.Path() / "huge-number.json").string()},
         DecoderTool::kUsage,
         "is not valid JSON (a number in it is too large)"},
        {{"--server", "http://127.0.0.1:9", "--token", "/dev/zero", "--pass-file", phrase},
         DecoderTool::kUsage,
         "cannot read the operator token file /dev/zero: it is a device, not a regular file"},
        {{"--server", "http://127.0.0.1:9", "--token", fifo, "--pass-file", phrase},
         DecoderTool::kUsage,
         "it is a named pipe, not a regular file"},
        {{"--server", "http://127.0.0.1:9", "--token", big, "--pass-file", phrase},
         DecoderTool::kUsage,
         "it is larger than 4096 bytes"},
        // Reports are read to a generous bound, not for ever.
        {{"--pass-file", phrase, "/dev/zero"},
         DecoderTool::kUndecoded,
         "cannot read /dev/zero: it is larger than 67108864 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Run(c.args), c.status);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "");
    }
}

TEST_F(DecoderToolTest, ManyBadBlocksAreEachNamedWithTheirLineAndTheGoodOnesAllPrint) {
    env[DecoderTool::kPassPhraseVariable] = kPhrase;
    // Past one press of the decoder many times over, good and bad blocks mixed; the last good one unmarked.
    std::string batch;
    std::string expected;
    int good = 0;
    for (int i = 1; i <= 2000; ++i) {
        // Every third block is bad, the "!" being outside the alphabet: 666 of the 2000. The other
        // 1334 are numbered without gaps.
        if (i % 3 == 0) {
            batch += "bad!" + std::to_string(i) + kMarker + "\n";
        } else {
            batch += Enc("report " + std::to_string(i)) + kMarker + "\n";
            if (good++ > 0) expected += "\n";
            expected += "Report " + std::to_string(good) + "\n  report " + std::to_string(i) + "\n";
        }
    }
    batch += Enc("the last");
    // The unmarked tail becomes report 1335, and its text begins with the blank line that
    // separates reports.
    expected += "\nReport " + std::to_string(good + 1) + "\n  the last\n";
    EXPECT_EQ(Run({}, batch), DecoderTool::kUndecoded);
    EXPECT_EQ(out.str(), expected);
    std::istringstream messages(err.str());
    int bad = 0;
    for (std::string line; std::getline(messages, line);) {
        // The messages must come in block order, one line each: the first names block 3, the
        // second block 6. An extra or missing line would put the later ones out of step.
        const int i = 3 * ++bad;
        EXPECT_EQ(line.rfind("gorlanth-decoder: standard input: block " + std::to_string(i) + " (line " +
                                 std::to_string(i) + ") is not valid Base64: ",
                             0),
                  0u)
            << line;
    }
    // 2000 / 3 rounded down.
    EXPECT_EQ(bad, 666);
}

/// A deployment's own authority: given with --server only, and checked before any request goes, so that a
/// file that cannot be trusted stops the tool instead of a request failing on the certificate.
TEST_F(DecoderToolTest, ACaFileGoesWithAServerAndIsCheckedBeforeAnyRequest) {
    dir.WriteOwnerOnly("token", std::string(64, 'a') + "\n");
    const std::string token = (dir.Path() / "token").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;  // "" when it goes on to the server
        bool trusted;
    };
    const Case cases[] = {
        {{"--ca-file", "ca.pem"}, DecoderTool::kUsage, "--ca-file goes with --server URL", false},
        {{"--server", "https://s", "--token", token, "--ca-file", "open.pem", "--approve", "3"},
         DecoderTool::kUsage,
         "--ca-file open.pem: others may change it",
         false},
        // Past the checks: the server is asked (this one cannot be reached).
        {{"--server", "https://s", "--token", token, "--ca-file", "ca.pem", "--approve", "3"},
         DecoderTool::kUndecoded,
         "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> trusted;
        int fetched = 0;
        std::istringstream in;
        err.str("");
        DecoderTool tool(
            in, out, err, [](const char*) -> const char* { return nullptr; },
            [&](const WebRequestInfo& info) {
                // Trust comes before the first request.
                EXPECT_EQ(trusted.size(), 1u) << info.url;
                ++fetched;
                return WebResponse::ConnectionFailure("Could not connect to server");
            },
            [&](const std::filesystem::path& file) {
                if (file == "open.pem") throw std::runtime_error("open.pem: others may change it");
                trusted.push_back(file.string());
            });
        EXPECT_EQ(tool.Run(c.args), c.status) << err.str();
        if (*c.says) {
            EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        }
        EXPECT_EQ(!trusted.empty(), c.trusted);
        EXPECT_EQ(fetched > 0, c.trusted);
    }
}

// --- the built program, as an operator runs it ---

TEST(DecoderBinaryTest, DecodesAFileOfEncipheredReports) {
    TempFolder dir;
    std::string batch;
    for (const char* r : {"ID - 2$ - 1.5(RUB/RUB)\n$Profit - [6.5*-0.75]", "ID - 1$ - 1(USD/USD)"})
        batch += Enc(r) + kMarker + "\n";
    batch += "broken!" + kMarker + "\n" + Enc("after the broken one") + "\n";
    dir.Write("reports.txt", batch);
    dir.WriteOwnerOnly("phrase", std::string(kPhrase) + "\n");

    const std::string out = (dir.Path() / "out.txt").string();
    const std::string err = (dir.Path() / "err.txt").string();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> args = {GORLANTH_DECODER_BINARY, "--pass-phrase-file",
                                     (dir.Path() / "phrase").string(), (dir.Path() / "reports.txt").string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Its environment holds no pass phrase: the file gives it.
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("GORLANTH_REPORT_PASSPHRASE=", 0) != 0) envStrings.push_back(*e);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, GORLANTH_DECODER_BINARY, &files, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), DecoderTool::kUndecoded);

    EXPECT_EQ(
        ReadFile(out),
        "Report 1\n  ID - 2$ - 1.5(RUB/RUB)\n  $Profit - [6.5*-0.75]\n\nReport 2\n  ID - 1$ - 1(USD/USD)\n\n"
        "Report 3\n  after the broken one\n");
    const std::string messages = ReadFile(err);
    EXPECT_NE(
        messages.find("reports.txt: block 3 (line 3) is not valid Base64: a character outside the Base64 "
                      "alphabet ('!' at character 7); skipped"),
        std::string::npos)
        << messages;
    EXPECT_EQ(messages.find(kPhrase), std::string::npos);
}

}  // namespace
}  // namespace gorlanth
