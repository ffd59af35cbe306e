// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/ScenarioError.h"
#include "platform/headless/ScenarioScript.h"

namespace gorlanth {
namespace {

using Kind = ScenarioCommand::Kind;

// Quotes may open inside a word, so pre"fix and"post is one word, and an empty pair of quotes
// still yields an empty word. A # starts a comment even right after a word, as in 1#tight, but not
// within quotes. Inside quotes a backslash lets a quote or another backslash through.
TEST(ScenarioScriptTest, SplitsWordsQuotesAndComments) {
    struct Case {
        std::string line;
        // Empty for a blank line or one holding just a comment, which is how such lines come to
        // give no command.
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"wait 1.5", {"wait", "1.5"}},
        {"  call\tA.B   x  ", {"call", "A.B", "x"}},
        {"type A.B \"two words\"", {"type", "A.B", "two words"}},
        {"type A.B \"\"", {"type", "A.B", ""}},
        {"type A.B \"# not a comment\" # a comment", {"type", "A.B", "# not a comment"}},
        {"type A.B \"say \\\"hi\\\" \\\\ back\"", {"type", "A.B", "say \"hi\" \\ back"}},
        {"type A.B pre\"fix and\"post", {"type", "A.B", "prefix andpost"}},
        {"wait 1 # then more", {"wait", "1"}},
        {"wait 1#tight", {"wait", "1"}},
        {"# only a comment", {}},
        {"", {}},
        {"wait 2\r", {"wait", "2"}},
        {"type A.B \"Привет, мир\"", {"type", "A.B", "Привет, мир"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ScenarioScript::SplitLine(c.line), c.words) << c.line;
}

// Fifteen lines give 13 commands, because the comment and the blank line yield none. They still
// count as lines, so the first command reports 3 and the last 15.
TEST(ScenarioScriptTest, ParsesEveryCommandWithItsLineNumber) {
    const auto script = ScenarioScript::Parse(
        "# a scenario\n"
        "\n"
        "wait 0.25\n"
        "call EngineClicker.AttackEnemyClicker 30\n"
        "call SysNotification.SetText \"A title\" \"A message\"\n"
        "press Setting.Btn\n"
        "type Form.Name \"Ann Lee\"\n"
        "slide Form.Volume 0.5\n"
        "choose Form.Mode 2\n"
        "pref set Coins int -7\n"
        "pref set Rate float 0.5\n"
        "pref set Name string \"a b\"\n"
        "pref delete Coins\n"
        "scene Main\n"
        "dump \"out dir/state.json\"\r\n");
    const auto& c = script.Commands();
    // An assertion that ends the test on failure, since the checks below index up to 12.
    ASSERT_EQ(c.size(), 13u);
    EXPECT_EQ(c[0].kind, Kind::Wait);
    EXPECT_EQ(c[0].line, 3);
    EXPECT_DOUBLE_EQ(c[0].number, 0.25);
    EXPECT_EQ(c[1].kind, Kind::Call);
    EXPECT_EQ(c[1].className, "EngineClicker");
    EXPECT_EQ(c[1].member, "AttackEnemyClicker");
    // The arguments stay text at this stage. Turning "30" into a number waits for the call, when
    // the operation's parameter types are known.
    EXPECT_EQ(c[1].args, std::vector<std::string>{"30"});
    EXPECT_EQ(c[2].args, (std::vector<std::string>{"A title", "A message"}));
    EXPECT_EQ(c[3].kind, Kind::Press);
    EXPECT_EQ(c[3].member, "Btn");
    EXPECT_EQ(c[4].kind, Kind::Type);
    EXPECT_EQ(c[4].text, "Ann Lee");
    EXPECT_EQ(c[5].kind, Kind::Slide);
    EXPECT_DOUBLE_EQ(c[5].number, 0.5);
    EXPECT_EQ(c[6].kind, Kind::Choose);
    // The same field carries the seconds of a wait, the position of a slide and the index of a
    // choice; `kind` tells which one is meant.
    EXPECT_EQ(c[6].number, 2);
    EXPECT_EQ(c[7].kind, Kind::PrefSet);
    // For preference commands `text` holds the key and `value` the typed content. For scene and
    // dump it holds the scene's or the file's name.
    EXPECT_EQ(c[7].text, "Coins");
    // The type is part of the value, so the expected ones are built with explicit types: the
    // script's word int must give a 32-bit integer and float a float.
    EXPECT_EQ(c[7].value, PrefValue(std::int32_t{-7}));
    EXPECT_EQ(c[8].value, PrefValue(0.5f));
    EXPECT_EQ(c[9].value, PrefValue(std::string("a b")));
    EXPECT_EQ(c[10].kind, Kind::PrefDelete);
    EXPECT_EQ(c[10].text, "Coins");
    EXPECT_EQ(c[11].kind, Kind::Scene);
    EXPECT_EQ(c[11].text, "Main");
    EXPECT_EQ(c[12].kind, Kind::Dump);
    EXPECT_EQ(c[12].text, "out dir/state.json");
    EXPECT_EQ(c[12].line, 15);
    // The line as written, quotes included, but without the carriage return of a Windows line
    // ending. Error messages can thus quote what the author typed.
    EXPECT_EQ(c[12].source, "dump \"out dir/state.json\"");
    EXPECT_TRUE(script.HasDump());
    // Both answers are checked, so that a HasDump stuck on true would fail.
    EXPECT_FALSE(ScenarioScript::Parse("wait 1\n").HasDump());
}

// These faults can be seen in the text alone, so Parse throws before any command could run and no
// engine is needed.
TEST(ScenarioScriptTest, RejectsBadLinesNamingTheLine) {
    struct Case {
        std::string line;
        std::string reason;
    };
    // Command words are matched by case, so "Wait" is unknown. Several numbers sit just past a
    // limit: 2147483648 is one more than a 32-bit integer holds, and 9223372036854775808 one more
    // than a 64-bit one. 1e39 is above the largest float, while 1e-40 lies below the smallest
    // normal float and is refused too, as 4e-320 is for a double.
    const Case cases[] = {
        {"jump 3", "unknown command \"jump\""},
        {"Wait 1", "unknown command \"Wait\""},
        {"wait", "expected 1 argument"},
        {"wait 1 2", "expected 1 argument"},
        {"wait soon", "not a number of seconds"},
        {"wait -1", "not a number of seconds"},
        {"wait inf", "not a number of seconds"},
        {"wait 1,5", "not a number of seconds"},
        {"call", "call needs Class.Operation"},
        {"call Attack", "expected Class.Name"},
        {"call .Attack", "expected Class.Name"},
        {"call Clicker.", "expected Class.Name"},
        {"press A.B extra", "expected 1 argument"},
        {"type A.B two words", "expected 2 arguments"},
        {"type A.B \"open", "unterminated quote"},
        {"slide A.B loud", "not a number"},
        {"choose A.B -1", "not an option index"},
        {"choose A.B 1.5", "not an option index"},
        {"pref", "expected pref set or pref delete"},
        {"pref get K", "expected pref set or pref delete"},
        {"pref set K int", "expected 4 arguments"},
        {"pref set K long 5", "unknown value type \"long\""},
        {"pref set K int 2147483648", "not a 32-bit whole number"},
        {"pref set K int 1.0", "not a 32-bit whole number"},
        {"pref set K float x", "not a number"},
        {"pref delete", "expected 2 arguments"},
        {"scene", "expected 1 argument"},
        {"dump \"\"", "dump needs a file name"},
        {"tap 10", "expected 2 arguments"},
        {"tap left 10", "not a coordinate: \"left\""},
        {"tap 541 10", "outside the 540 x 960 screen"},
        {"tap 10 -1", "outside the 540 x 960 screen"},
        {"tap 10 960.5", "outside the 540 x 960 screen"},
        // A number the driver could not hold is the line's fault, not a failure when it runs.
        {"ads impression 4e-320 none", "not a revenue: \"4e-320\" is out of range"},
        {"ads impression 0.01 1e400", "not a revenue: \"1e400\" is out of range"},
        {"ads impression nan none", "not a revenue: \"nan\" (a number or none)"},
        {"wait 1e-320", "not a number of seconds: \"1e-320\" is out of range"},
        {"slide A.B 1e39", "not a number: \"1e39\" is out of range"},
        {"pref set K float 1e-40", "not a number: \"1e-40\" is out of range"},
        {"choose A.B 99999999999", "not an option index: \"99999999999\" is out of range"},
        {"services time 9223372036854775808",
         "not a Unix time or real: \"9223372036854775808\" is out of range"},
    };
    for (const auto& c : cases) {
        // The bad line comes third, after a valid command and a comment, so a parser that counted
        // commands instead of lines would report 2.
        const std::string text = "wait 1\n# fine so far\n" + c.line + "\nwait 1\n";
        try {
            ScenarioScript::Parse(text);
            ADD_FAILURE() << "accepted: " << c.line;
        } catch (const ScenarioError& e) {
            EXPECT_EQ(e.Line(), 3) << c.line;
            // The reason is searched for as a part of the message, which leaves room for details
            // such as the rejected word.
            EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << c.line << " -> " << e.Reason();
            // The full message must carry both the line number and the line itself, so it can be
            // understood without the script at hand.
            EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos) << e.what();
        }
    }
}

// Compares with plain equality and no tolerance, so the parsed value must be the very double that
// the literal in the test gives.
TEST(ScenarioScriptTest, NumbersAreKeptExactlyAsRead) {
    const auto script = ScenarioScript::Parse(
        "ads impression 0.004 none\n"
        "ads impression none 1.5e-3 \"Network A\" unit instance\n"
        "ads impression 0 2.25\n"
        "services time 9007199254740993\n"
        "services time -1\n"
        "services time real\n");
    const auto& c = script.Commands();
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[0].revenue, 0.004);
    // "none" becomes an empty optional and not 0; the third line, with a real 0, shows that the
    // two stay apart.
    EXPECT_EQ(c[0].lifetimeRevenue, std::nullopt);
    EXPECT_EQ(c[1].revenue, std::nullopt);
    EXPECT_EQ(c[1].lifetimeRevenue, 1.5e-3);
    // The words are also kept as written, including the two that were read as numbers.
    EXPECT_EQ(c[1].args, (std::vector<std::string>{"none", "1.5e-3", "Network A", "unit", "instance"}));
    EXPECT_EQ(c[2].revenue, 0.0);
    EXPECT_EQ(c[2].lifetimeRevenue, 2.25);
    // Beyond a double's whole numbers: kept to the last digit.
    EXPECT_EQ(c[3].unixTime, std::int64_t{9007199254740993});
    // A valid time, one second before 1970, so -1 cannot double as the mark for real time. That
    // role belongs to the empty optional on the next line.
    EXPECT_EQ(c[4].unixTime, std::int64_t{-1});
    EXPECT_EQ(c[5].unixTime, std::nullopt);
}

}  // namespace
}  // namespace gorlanth
