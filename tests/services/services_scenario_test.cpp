// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/ScenarioError.h"
#include "platform/headless/ScenarioScript.h"

namespace gorlanth {
namespace {

using Kind = ScenarioCommand::Kind;

// Each line becomes one command, in order. All kinds share one set of fields, so the checks also
// fix which field carries which word.
TEST(ServicesScenarioTest, ParsesTheNetworkAndServicesCommands) {
    const auto script = ScenarioScript::Parse(
        "net off\n"
        "net on\n"
        "services fault geo1 http500\n"
        "services fault time json {\"UnixTimeStamp\": 1640995200}  \n"
        "services geo \"United States\" 198.51.100.2\n"
        "services time 1640995200\n"
        "services time real\n"
        "services config cfg.json\n");
    // A reference into `script`, which therefore has to stay alive for the whole test.
    const auto& c = script.Commands();
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(c[0].kind, Kind::Net);
    // For this kind the number says whether the network is off: 1 for off, 0 for on.
    EXPECT_EQ(c[0].number, 1);
    EXPECT_EQ(c[1].number, 0);
    EXPECT_EQ(c[2].kind, Kind::ServicesFault);
    EXPECT_EQ(c[2].className, "geo1");
    EXPECT_EQ(c[2].member, "http500");
    EXPECT_EQ(c[3].member, "json");
    // Blanks and quotes inside the body survive, while the two blanks at the end of the line are
    // dropped.
    EXPECT_EQ(c[3].text, "{\"UnixTimeStamp\": 1640995200}") << "the rest of the line as written";
    EXPECT_EQ(c[4].kind, Kind::ServicesGeo);
    // The quotes join two words into one argument and are not part of the value.
    EXPECT_EQ(c[4].text, "United States");
    EXPECT_EQ(c[4].member, "198.51.100.2");
    EXPECT_EQ(c[5].kind, Kind::ServicesTime);
    // A number goes to unixTime and the word real to text, so text is what tells the two forms
    // apart.
    EXPECT_EQ(c[5].unixTime, 1640995200);
    EXPECT_EQ(c[6].text, "real");
    EXPECT_EQ(c[7].kind, Kind::ServicesConfig);
    EXPECT_EQ(c[7].text, "cfg.json");
}

// Each line has one mistake, paired with the part of the message that has to name it; the wording
// around that part is free to change.
TEST(ServicesScenarioTest, ABadLineSaysWhatIsWrong) {
    const std::pair<const char*, const char*> cases[] = {
        {"net sideways", "expected net off or net on"},
        {"services fault geo9 http500", "no service named \"geo9\""},
        {"services fault geo1 slow", "no fault kind \"slow\""},
        {"services fault geo1 json", "needs the body"},
        {"services fault geo1 http500 extra", "takes nothing after it"},
        {"services time yesterday", "not a Unix time or real"},
        {"services geo Germany", "(services geo COUNTRY IP)"},
        {"services weather", "expected services fault, geo, time or config"},
    };
    for (const auto& [line, why] : cases) {
        try {
            (void)ScenarioScript::Parse(line);
            // Parse was expected to throw, so getting here is the failure. It is not fatal, so the
            // remaining lines are still tried.
            ADD_FAILURE() << line << " was accepted";
        } catch (const ScenarioError& e) {
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace gorlanth
