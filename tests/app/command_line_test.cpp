// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameOptions.h"
#include "app/ServicesOptions.h"
#include "cashout/decoder/DecoderTool.h"
#include "platform/util/BuildInfo.h"
#include "platform/util/OptionTable.h"
#include "server/OperatorSecrets.h"
#include "server/SqliteStorage.h"
#include "support/ProgramRun.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

using testing::ProgramRun;
using testing::RunProgram;
using testing::TempFolder;

// One built program as the tests see it: the path that gets spawned, next to the option table and
// man page linked into this test. Comparing the two sides catches a binary or page that has
// drifted from its table. The name must match the first word of the version line and the man
// page's file name.
struct Program {
    const char* name;
    const char* binary;
    std::vector<OptionDoc> docs;
    ManPage page;
};

// Builds the rows afresh on each call, so a caller may loop over the result directly. A program
// added here joins the version, man page and README tests at once.
std::vector<Program> Programs() {
    return {{"gorlanth", GORLANTH_BINARY, GameOptions::Docs(), GameOptions::Page()},
            {"gorlanth-services", GORLANTH_SERVICES_BINARY, ServicesOptions::Docs(), ServicesOptions::Page()},
            {"gorlanth-decoder", GORLANTH_DECODER_BINARY, DecoderTool::Docs(), DecoderTool::Page()}};
}

// Checks the number parser in this process. The next test checks how the programs report its
// refusals.
TEST(CommandLineTest, AWholeNumberIsDigitsOnlyWithinItsRange) {
    struct Case {
        const char* text;
        bool taken;
    };
    // 65532 and 65533 sit on either side of the upper bound, and 0 is the lower bound itself. The
    // long row of nines does not fit in 64 bits, so it must be refused as overflow rather than
    // wrapped into the range. The last text ends in a capital letter O, not a zero.
    const Case cases[] = {{"80", true},   {"0", true},      {"65532", true},
                          {"+80", false}, {" 80", false},   {"80 ", false},
                          {"-1", false},  {"0x50", false},  {"8e1", false},
                          {"", false},    {"65533", false}, {"99999999999999999999999", false},
                          {"8O", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.taken) {
            // std::stoull can judge the accepted texts because they are plain digits. It could not
            // judge the refused ones, as it takes "+80" and " 80" itself.
            EXPECT_EQ(WholeNumber("--port", c.text, 0, 65532), std::stoull(c.text));
        } else {
            try {
                WholeNumber("--port", c.text, 0, 65532);
                // Reached when nothing was thrown. An exception of a type other than
                // std::invalid_argument passes the catch below and fails the test as well.
                ADD_FAILURE() << "taken";
            } catch (const std::invalid_argument& e) {
                // The message names the option, the range and what was given.
                EXPECT_NE(std::string(e.what()).find("--port needs a whole number from 0 to 65532, not \"" +
                                                     std::string(c.text) + "\""),
                          std::string::npos)
                    << e.what();
            }
        }
    }
}

// Spawns the real binaries, so that the exit status and the text on standard error are checked
// together: status 2, the reason, then the pointer to --help.
TEST(CommandLineTest, EveryBadOptionValueExitsTwoWithTheHint) {
    TempFolder folder;
    // The test names this folder but does not create it, so its absence at the end shows that no
    // refused command got as far as making its data folder.
    const std::string data = (folder.Path() / "data").string();
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* says;
    };
    // Each row has one fault and otherwise valid arguments, so the expected fragment can come from
    // that fault alone. The seed 4294967296 is one above the largest 32-bit value.
    const Case cases[] = {
        {GORLANTH_SERVICES_BINARY, {"--data", data, "--bind", "localhost"}, "--bind needs a numeric"},
        {GORLANTH_SERVICES_BINARY, {"--data", data, "--port", "+80"}, "--port needs a whole number"},
        {GORLANTH_SERVICES_BINARY, {"--data", data, "--port", " 80"}, "--port needs a whole number"},
        {GORLANTH_SERVICES_BINARY, {"--data", data, "--drain-seconds=-1"}, "--drain-seconds needs"},
        {GORLANTH_SERVICES_BINARY, {"--data", "relative/data"}, "--data needs an absolute path"},
        {GORLANTH_SERVICES_BINARY, {"--data", data, "stray"}, "unexpected argument"},
        {GORLANTH_SERVICES_BINARY, {"--data", data, "--version=1"}, "takes no value"},
        {GORLANTH_BINARY, {"--seed", "+7"}, "--seed needs a whole number"},
        {GORLANTH_BINARY, {"--seed", "4294967296"}, "--seed needs a whole number"},
        {GORLANTH_BINARY, {"--culture", "xx"}, "unknown culture"},
        {GORLANTH_BINARY, {"--bogus"}, "unknown option --bogus"},
        {GORLANTH_DECODER_BINARY, {"--approve", "1x"}, "--approve needs a request number"},
        {GORLANTH_DECODER_BINARY, {"--pass-phrase", "secret"}, "not taken from the command line"},
        {GORLANTH_DECODER_BINARY, {"--bogus"}, "unknown option --bogus"},
    };
    for (const Case& c : cases) {
        // The hint uses the bare program name, so the folder is cut off: a binary at bin/gorlanth
        // must say "Try 'gorlanth --help'."
        const std::string name = std::filesystem::path(c.program).filename().string();
        SCOPED_TRACE(name + " " + c.args.back());
        const auto exit = RunProgram(ProgramRun(c.program, c.args), folder.Path());
        EXPECT_EQ(exit.status, 2);
        EXPECT_NE(exit.err.find(c.says), std::string::npos) << exit.err;
        EXPECT_NE(exit.err.find("Try '" + name + " --help'."), std::string::npos) << exit.err;
    }
    // Refused before anything was made.
    EXPECT_FALSE(std::filesystem::exists(data));
}

// Makes one operator, runs a series of commands that must fail on the same data folder, then opens
// the database to see that the first operator is unchanged and no other was added.
TEST(CommandLineTest, AnOperatorIsMadeWithAPasswordFromAnOwnerOnlyFileNeverFromAnArgument) {
    TempFolder folder;
    const std::string data = (folder.Path() / "data").string();
    // The file ends in a newline, while the password checked at the end has none, so the program
    // must drop the line ending before hashing.
    const auto secret = folder.Path() / "password";
    { std::ofstream(secret) << "a long enough password\n"; }
    // Permissions are set outright because those of a new file depend on the umask of whoever runs
    // the tests.
    std::filesystem::permissions(secret,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto open = folder.Path() / "open-password";
    { std::ofstream(open) << "a long enough password\n"; }
    // Same password, but mode 0404: the read bit for others is the one difference that matters, so
    // the refusal must come from the permissions and not from the content.
    std::filesystem::permissions(open,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
    // Takes the arguments by value, so putting --data in front leaves the caller's row as it was.
    const auto make = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--data", data});
        return RunProgram(ProgramRun(GORLANTH_SERVICES_BINARY, args), folder.Path());
    };
    const auto made = make({"--add-operator", "ana", "--role", "admin", "--password-file", secret.string()});
    // Fatal, because the duplicate-name row and the database checks below need this operator to
    // exist.
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find("operator ana (admin) is made"), std::string::npos) << made.out;
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // Status 1 is for a well-formed command that the stored data rules out, here a name already in
    // use. Status 2 is for a command that is wrong in itself. The rows share one folder, so their
    // effects would add up if a refusal still wrote something.
    const Case cases[] = {
        {{"--add-operator", "ana", "--role", "payer", "--password-file", secret.string()},
         1,
         "already an operator ana"},
        {{"--add-operator", "bob", "--role", "admin", "--password-file", open.string()},
         2,
         "others may read it"},
        {{"--add-operator", "bob", "--role", "king", "--password-file", secret.string()},
         2,
         "viewer, payer or admin"},
        {{"--add-operator", "Bob!", "--role", "admin", "--password-file", secret.string()}, 2, "a name has"},
        {{"--add-operator", "bob"}, 2, "needs --role"},
        {{"--role", "admin"}, 2, "go with --add-operator"},
        // No terminal to read it from, and an argument is no place for it.
        {{"--add-operator", "bob", "--role", "admin"}, 2, "no terminal"},
        {{"--add-operator", "bob", "--role", "admin", "--password", "hunter2hunter2"},
         2,
         "unknown option --password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const auto exit = make(c.args);
        EXPECT_EQ(exit.status, c.status) << exit.err;
        EXPECT_NE(exit.err.find(c.says), std::string::npos) << exit.err;
    }
    // Opened after the child processes have ended, to read what they stored rather than what they
    // printed.
    server::SqliteStorage storage((std::filesystem::path(data) / "services.db").string());
    const auto ana = storage.OperatorByName("ana");
    ASSERT_TRUE(ana);
    // The duplicate row asked for the role payer, so admin here also shows that the refused
    // command did not overwrite the record.
    EXPECT_EQ(ana->role, "admin");
    EXPECT_TRUE(server::operator_secrets::PasswordMatches("a long enough password", ana->passwordHash));
    // Most refused rows used this name, and one slip among them would leave a record.
    EXPECT_FALSE(storage.OperatorByName("bob"));
    // at(0) throws on an empty log, so a missing entry fails the test instead of reading past the
    // end.
    EXPECT_EQ(storage.AuditLog({}).first.at(0).action, "operator-add");
}

// Tests the choice of folder twice: through DataFolder with a made-up environment, then through
// the program itself started without any of the three variables.
TEST(CommandLineTest, WithoutAnAbsoluteHomeTheServerRefusesRatherThanWriteWhereItStands) {
    TempFolder folder;
    struct Case {
        // An empty optional stands for a variable that is not set, which is a different case from
        // one set to a relative path.
        std::vector<std::pair<std::string, std::optional<std::string>>> env;
        bool refused;
    };
    const std::string home = (folder.Path() / "home").string();
    const Case cases[] = {
        {{{"HOME", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}, {"STATE_DIRECTORY", std::nullopt}}, true},
        {{{"HOME", "relative"}, {"XDG_DATA_HOME", "also-relative"}, {"STATE_DIRECTORY", std::nullopt}}, true},
        {{{"HOME", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}, {"STATE_DIRECTORY", "state"}}, true},
        // A relative XDG_DATA_HOME is passed over for HOME.
        {{{"HOME", home}, {"XDG_DATA_HOME", "relative"}, {"STATE_DIRECTORY", std::nullopt}}, false},
    };
    for (const Case& c : cases) {
        ServicesOptions o;
        // Stands in for getenv, so the environment of the test run has no influence. The pointer
        // refers to the string inside the row, which outlives the call.
        auto env = [&c](const char* name) -> const char* {
            for (const auto& [n, v] : c.env)
                if (n == name) return v ? v->c_str() : nullptr;
            return nullptr;
        };
        if (c.refused) {
            EXPECT_THROW(o.DataFolder(env), std::invalid_argument);
        } else {
            // The one accepted row: the default location is built below the absolute HOME.
            EXPECT_EQ(o.DataFolder(env), std::filesystem::path(home) / ".local/share/gorlanth-services");
        }
    }
    // And the program says so and leaves its working folder alone.
    ProgramRun run(
        GORLANTH_SERVICES_BINARY, {"--port", "0"},
        {{"HOME", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}, {"STATE_DIRECTORY", std::nullopt}});
    // The child starts in the temporary folder, so a data folder made relative to where it stands
    // would show up there, where the last check looks for it.
    run.folder = folder.Path();
    const auto exit = RunProgram(run, folder.Path());
    EXPECT_EQ(exit.status, 2);
    EXPECT_NE(exit.err.find("no data folder"), std::string::npos) << exit.err;
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "gorlanth-services-data"));
}

TEST(CommandLineTest, EveryProgramSaysItsVersionAndSurvivesAClosedOutput) {
    TempFolder folder;
    for (const Program& p : Programs()) {
        SCOPED_TRACE(p.name);
        const auto version = RunProgram(ProgramRun(p.binary, {"--version"}), folder.Path());
        EXPECT_EQ(version.status, 0);
        EXPECT_TRUE(version.out.starts_with(std::string(p.name) + " " + kBuildVersion)) << version.out;
        // With an empty commit the check is skipped, since a search for an empty text matches any
        // output and would prove nothing.
        if (*kBuildCommit) {
            EXPECT_NE(version.out.find(kBuildCommit), std::string::npos) << version.out;
        }
        // `program --help | head` once head has gone: a failed write, not SIGPIPE.
        ProgramRun run(p.binary, {"--help"});
        // Gives the child an output that can no longer be written to.
        run.closedOutput = true;
        const auto help = RunProgram(run, folder.Path());
        // A negative status is a signal number, so death by SIGPIPE would show as -13. An ordinary
        // failure status is allowed, because the write really did fail.
        EXPECT_GE(help.status, 0) << "ended by signal " << -help.status;
    }
}

// Follows each option table through its three outputs: the page file from the build, the page as
// man renders it, and the --help text of the binary.
TEST(CommandLineTest, TheManPagesRenderAndListEveryOption) {
    TempFolder folder;
    for (const Program& p : Programs()) {
        SCOPED_TRACE(p.name);
        const std::filesystem::path file =
            std::filesystem::path(GORLANTH_MAN_DIR) / (std::string(p.name) + "." + p.page.section);
        ASSERT_TRUE(std::filesystem::exists(file));
        // What the build wrote is what the table says now.
        EXPECT_EQ(testing::ReadFile(file), p.page.Roff());
        // The fixed width keeps the layout independent of the terminal. The option --warnings
        // makes man report roff mistakes on standard error, which is why that stream must be empty
        // below.
        ProgramRun run("/usr/bin/man", {"--warnings", "-l", file.string()}, {{"MANWIDTH", "100"}});
        const auto shown = RunProgram(run, folder.Path());
        ASSERT_EQ(shown.status, 0) << shown.err;
        EXPECT_EQ(shown.err, "") << "roff warnings";
        for (const std::string section : {"NAME", "SYNOPSIS", "OPTIONS", "EXIT STATUS"})
            EXPECT_NE(shown.out.find(section), std::string::npos) << section;
        for (const OptionDoc& d : p.docs) EXPECT_NE(shown.out.find(d.name), std::string::npos) << d.name;
        // The two leading spaces tie the match to an indented entry, so a name mentioned after a
        // single space in running text does not count.
        const auto help = RunProgram(ProgramRun(p.binary, {"--help"}), folder.Path());
        for (const OptionDoc& d : p.docs)
            EXPECT_NE(help.out.find("  " + d.name), std::string::npos) << d.name;
    }
}

// Compares both ways: the tables' options must be in the README, and the README's options must be
// in the tables or in the short list of other tools.
TEST(CommandLineTest, TheReadmeNamesTheOptionsTheProgramsHave) {
    const std::string readme = testing::ReadFile(std::filesystem::path(GORLANTH_SOURCE_DIR) / "README.md");
    // An empty text would give the loop over the shown options nothing to check.
    ASSERT_FALSE(readme.empty());
    std::set<std::string> known;
    for (const Program& p : Programs())
        for (const OptionDoc& d : p.docs) {
            // Aliases count as known when the README uses them, but the README need not mention
            // them.
            known.insert(d.name);
            known.insert(d.aliases.begin(), d.aliases.end());
            // Each option of each program is in the README.
            EXPECT_NE(readme.find(d.name), std::string::npos) << p.name << " " << d.name;
        }
    // Every option the README shows is one of theirs, but for those of the other tools it shows.
    const std::set<std::string> others = {"--name", "--idle-window", "--game-day", "--dry-run",
                                          "--list", "--install",     "--prefix",   "--now"};
    // A match starts and ends with a letter, so "--seed=7" yields "--seed" and the dashes of a
    // table rule yield nothing.
    const std::regex option("--[a-z][a-z-]*[a-z]");
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), option); it != std::sregex_iterator();
         ++it)
        EXPECT_TRUE(known.count(it->str()) || others.count(it->str())) << it->str();
    // The README's table of the server's limits is the table's, row for row with the same defaults.
    std::vector<std::pair<std::string, std::string>> rows;
    // Captures the option and its default from a row whose value name is in capitals and whose
    // default is bare digits. A default written as "1,000" would not match, and the comparison
    // below would then miss that row.
    const std::regex row(R"(\| `(--[a-z-]+) [A-Z]+` \| ([0-9]+) \|)");
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), row); it != std::sregex_iterator();
         ++it)
        rows.emplace_back((*it)[1], (*it)[2]);
    std::vector<std::pair<std::string, std::string>> limits;
    for (const OptionDoc& d : ServicesOptions::Docs())
        if (d.group.starts_with("Limits")) limits.emplace_back(d.name, d.byDefault);
    // Vectors are compared in order, so the README must list the limits in the same sequence as
    // the table.
    EXPECT_EQ(rows, limits);
}

TEST(CommandLineTest, TheTablesDefaultsAreWhatTheProgramsStartWith) {
    // The defaults the tables show are the options' own values when nothing is given.
    const ServicesOptions none = ServicesOptions::Parse({});
    // Pairs each numeric option with the field it sets. Entries are struck off as the table is
    // walked, so a renamed or removed option leaves one behind.
    std::map<std::string, std::uint64_t> actual = {
        {"--max-connections", none.server.connections},
        {"--max-connections-per-client", none.server.connectionsPerClient},
        {"--idle-timeout", none.server.idleTimeoutSeconds},
        {"--header-timeout", static_cast<std::uint64_t>(none.server.headerTimeoutSeconds)},
        {"--body-timeout", static_cast<std::uint64_t>(none.server.bodyTimeoutSeconds)},
        {"--max-body-bytes", none.server.maxBodyBytes},
        {"--max-pending-body-bytes", none.server.maxPendingBodyBytes},
        {"--max-account-bytes", none.server.limits.accountBytes},
        {"--max-data-bytes", none.server.maxDataBytes},
        {"--accounts-per-minute", none.server.limits.accountsPerMinute},
        {"--forms-per-minute", none.server.limits.formsPerMinute},
        {"--events-per-minute", none.server.limits.eventsPerMinute},
        {"--log-max-bytes", none.server.logMaxBytes},
        {"--drain-seconds", none.drainSeconds},
        {"--port", static_cast<std::uint64_t>(none.server.port)}};
    for (const OptionDoc& d : ServicesOptions::Docs()) {
        // Options without an entry in the map are passed over. This check also means the lookups
        // with brackets below find an existing entry and do not insert a zero.
        if (!actual.count(d.name)) continue;
        SCOPED_TRACE(d.name);
        // Compared as text, so the table must show plain digits without a unit or separators.
        EXPECT_EQ(d.byDefault, std::to_string(actual[d.name]));
        // And each default is within the option's range.
        ASSERT_TRUE(d.low && d.high);
        EXPECT_GE(actual[d.name], *d.low);
        EXPECT_LE(actual[d.name], *d.high);
        actual.erase(d.name);
    }
    // What is left here is an option of the map that the table does not have.
    EXPECT_TRUE(actual.empty());
}

}  // namespace
}  // namespace gorlanth
