// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cashout/ReportCipher.h"
#include "cashout/ReportPassPhrase.h"
#include "cashout/decoder/DecoderTool.h"
#include "support/ServicesWorld.h"
#include "support/TempFolder.h"
#include "support/TestFacilities.h"

namespace gorlanth {
namespace {

// Runs DecoderTool against payout forms held by a server in this process and checks its exit
// status and what it prints. In the fixture tests, Store posts forms whose reports Enc has
// enciphered with the phrase that SetUp also writes to a file, and Run then builds a new tool and
// leaves its text in out and err. Request numbers follow the order of the Store calls, so the
// tests name requests by that order. The hostile-server test uses no server and hands the tool
// ready-made answers through the fetch callback instead.
constexpr const char* kPhrase = "Gorlanth-local-1";

/// The services server in this process holding payout forms as the game posts them, and the decoder tool
/// listing them over loopback with the operator token.
class DecoderServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Run takes the token by file name. "wrong" is readable but holds one character too many,
        // so the server has to turn it down, while a name not written here, such as "absent",
        // fails on reading.
        std::ofstream(world.folder.Path() / "token") << world.OperatorToken() << "\n";
        std::ofstream(world.folder.Path() / "wrong") << world.OperatorToken() << "x\n";
        world.folder.WriteOwnerOnly("phrase", std::string(kPhrase) + "\n");
    }

    // ASSERT_TRUE returns only from Store, so after a failed post the test is marked failed but
    // still runs on.
    void Store(const std::string& email, const std::string& report, const std::string& system,
               const std::string& account) {
        // EncodeForm has to carry line breaks, control bytes and separators as data, because
        // several tests put them in these fields on purpose.
        const WebForm form = {{"emailAddress", email},
                              {"entry.785109500", report},
                              {"entry.1417047358", system},
                              {"entry.1143269957", account}};
        ASSERT_TRUE(world
                        .Send("POST", world.Main("/forms/payout/formResponse"), EncodeForm(form), "",
                              "application/x-www-form-urlencoded")
                        .Ok());
    }
    // The key comes from the same phrase as the pass-phrase file, so a listing run can decipher
    // what is stored here. The newline that ends the file is not part of this key.
    static std::string Enc(const std::string& report) {
        return EncipherReport(PassPhraseKey(kPhrase, "the test"), report);
    }

    // With no extra arguments this is a listing, given the pass-phrase file; with extra arguments
    // it is whatever command they spell, without that file. The input stream is empty and the
    // lookup callback finds nothing, so the tool works from its arguments and files alone.
    int Run(const std::string& tokenFile, std::vector<std::string> more = {}) {
        std::istringstream in;
        // Both streams are emptied first, so a check after a second Run in the same test cannot be
        // met by text from the one before.
        out.str("");
        err.str("");
        DecoderTool tool(
            in, out, err, [](const char*) -> const char* { return nullptr; },
            [this](const WebRequestInfo& info) { return world.Fetch(info); });
        std::vector<std::string> args = {"--server", world.Main(""), "--token",
                                         (world.folder.Path() / tokenFile).string()};
        // Setting a status needs no pass phrase; listing does.
        if (more.empty()) more = {"--pass-file", (world.folder.Path() / "phrase").string()};
        args.insert(args.end(), more.begin(), more.end());
        return tool.Run(args);
    }

    testing::LogCapture log;
    testing::ServicesWorld world;
    std::ostringstream out;
    std::ostringstream err;
};

// The two reports sit on either side of the verdict. In the first, 2.5 is asked and both revenue
// figures, 3.000 and 4.000, cover it; in the second, 0,75 is asked and both 0,250 and 0,500 fall
// short.
TEST_F(DecoderServerTest, ListsEachRequestWithItsDetailsReportAndWhetherTheAdvertsPaidForIt) {
    Store("paid@example.com", Enc("ID - 5$ - 2.5(EUR/EUR)\n$Profit - [1*1]\n$Revenue - 4.000*3.000"),
          "PayPal", "4111");
    // This report uses decimal commas, which must be understood for the verdict and printed
    // unchanged. The account holds an escape sequence that would clear a terminal if it were
    // printed raw.
    Store("short@example.com", Enc("ID - 3$ - 0,75(RUB/RUB)\n$Profit - [1*1]\n$Revenue - 0,500*0,250"),
          "QIWI", "7900\x1b[2J");
    EXPECT_EQ(Run("token"), DecoderTool::kOk) << err.str();
    const std::string text = out.str();
    EXPECT_NE(text.find("Request 1 (id 1, received "), std::string::npos) << text;
    EXPECT_NE(text.find("E-mail: paid@example.com\nPayment system: PayPal\nAccount: 4111\n"),
              std::string::npos);
    // In the report's "4.000*3.000" the first figure is the lifetime revenue and the second the
    // revenue since the last payout; the listing names them in the opposite order.
    EXPECT_NE(text.find("Money: asked 2.5 EUR for 5 units; advert revenue since the last payout 3.000, "
                        "lifetime 4.000: paid for by the adverts"),
              std::string::npos)
        << text;
    // Report lines are printed with an indent of two spaces, which is what keeps them apart from
    // the listing's own lines.
    EXPECT_NE(text.find("Report:\n  ID - 5$ - 2.5(EUR/EUR)\n  $Profit - [1*1]\n  $Revenue - 4.000*3.000\n"),
              std::string::npos);
    EXPECT_NE(text.find("Money: asked 0,75 RUB for 3 units; advert revenue since the last payout 0,250, "
                        "lifetime 0,500: NOT paid for by the adverts"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Account: 7900\\x1b[2J\n"), std::string::npos) << "no escape reaches the terminal";
    EXPECT_NE(text.find("2 requests, 1 paid for by the adverts"), std::string::npos);
}

// Forged lines are tried from both sides: line breaks inside the e-mail field, and line breaks
// inside a properly enciphered report. The listing is then read line by line and its line kinds
// are counted.
TEST_F(DecoderServerTest, NoFieldOfAFormOrAReportCanPassForALineOfTheListing) {
    // The revenue of 0.100 is below the 0.5 asked, so no request here is paid for, and a line that
    // says otherwise can only come from a forged field.
    const std::string report = "ID - 1$ - 0.5(EUR/EUR)\n$Profit - [1*1]\n$Revenue - 0.100*0.100";
    // Line breaks, tabs and other ASCII controls are shown as escapes, and so are C1 controls,
    // Unicode line separators and direction marks, by code point. A backslash is doubled, so typed
    // text cannot look like an escape, while ordinary accented letters stay as they are. The "c1"
    // literal is split because a hex escape would otherwise take in the digit 2 that follows it.
    const struct {
        std::string email;
        std::string shown;
    } cases[] = {
        {"a@b.c\nMoney: asked 1 EUR/EUR for 1 units; paid for by the adverts",
         "a@b.c\\nMoney: asked 1 EUR/EUR for 1 units; paid for by the adverts"},
        {"a@b.c\r\n\nRequest 2 (id 9, received now)", "a@b.c\\r\\n\\nRequest 2 (id 9, received now)"},
        {"c1\xc2\x9b"
         "2J\xc2\x85next",
         "c1\\u009b2J\\u0085next"},
        {"sep\xe2\x80\xa8par\xe2\x80\xa9rlo\xe2\x80\xaeiso\xe2\x81\xa6",
         "sep\\u2028par\\u2029rlo\\u202eiso\\u2066"},
        {"tab\there\x7f\x01", "tab\\there\\x7f\\x01"},
        {"back\\slash", "back\\\\slash"},
        {"Jos\xc3\xa9@caf\xc3\xa9.fr", "Jos\xc3\xa9@caf\xc3\xa9.fr"},
    };
    for (const auto& c : cases) Store(c.email, Enc(report), "PayPal", "1");
    // Here the forged lines are inside the deciphered report, where real line breaks are expected
    // and kept. They may appear in the output only with the report's indent.
    Store("forger@example.com",
          Enc(report + "\nMoney: forged: paid for by the adverts\n\n7 requests, 7 paid for by the adverts"),
          "PayPal", "2");
    EXPECT_EQ(Run("token"), DecoderTool::kOk) << err.str();
    const std::string text = out.str();
    // The leading and trailing newlines make the escaped address fill its whole line, so a field
    // that broke out onto a second line would not match.
    for (const auto& c : cases)
        EXPECT_NE(text.find("\nE-mail: " + c.shown + "\n"), std::string::npos) << c.shown;
    // Every line is one of the listing's own, each counted where the listing puts it.
    const char* kinds[] = {
        "Request ", "E-mail: ", "Payment system: ", "Account: ", "Status: ", "Money: ", "Report:"};
    std::map<std::string, int> counts;
    std::istringstream lines(text);
    int last = 0;
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 tests for a prefix. Blank lines and indented report lines are
        // passed over, so the forger's text is ignored only as long as it stays indented.
        if (line.empty() || line.rfind("  ", 0) == 0) continue;
        // Seven cases and the forger make eight requests. The forged total of "7 requests, 7 paid"
        // does not match this text and, if it were not indented, would fail as an unknown line
        // below.
        if (line == "8 requests, 0 paid for by the adverts") {
            ++last;
            continue;
        }
        bool known = false;
        // No kind is a prefix of another, so a line is counted at most once even though the loop
        // does not stop at a match.
        for (const char* kind : kinds)
            if (line.rfind(kind, 0) == 0) {
                ++counts[kind];
                known = true;
            }
        EXPECT_TRUE(known) << line;
    }
    EXPECT_EQ(last, 1);
    // An extra "Money: " or "Request " line would be a known kind and pass the check in the loop;
    // only its count, 9 instead of 8, would give it away.
    for (const char* kind : kinds) EXPECT_EQ(counts[kind], 8) << kind;
}

// One undecodable report changes the exit status but does not end the listing. The asterisk is
// outside the Base64 alphabet, so the first report fails before any deciphering.
TEST_F(DecoderServerTest, ARequestWhoseReportDoesNotDecodeIsNamedAndTheOthersStillPrint) {
    Store("a@example.com", "not*base64", "PayPal", "4111");
    Store("b@example.com", Enc("ID - 1$ - 0.5(EUR/EUR)\n$Profit - [1*1]\n$Revenue - 1.000*1.000"), "PayPal",
          "1");
    EXPECT_EQ(Run("token"), DecoderTool::kUndecoded);
    EXPECT_NE(err.str().find("request 1: the report is not valid Base64"), std::string::npos) << err.str();
    EXPECT_NE(out.str().find("E-mail: b@example.com"), std::string::npos);
    // The request that failed still counts in the total, but not among the paid ones; the second
    // is paid for because its 1.000 covers the 0.5 asked.
    EXPECT_NE(out.str().find("2 requests, 1 paid for by the adverts"), std::string::npos);
}

// The two failures have different statuses: a token the server refuses gives kUndecoded, while a
// token file that cannot be read is a usage error.
TEST_F(DecoderServerTest, AWrongTokenOrAMissingOneIsSaidSoWithoutListingAnything) {
    Store("a@example.com", Enc("ID - 1$ - 0.5(EUR/EUR)"), "PayPal", "4111");
    EXPECT_EQ(Run("wrong"), DecoderTool::kUndecoded);
    EXPECT_NE(err.str().find("the operator token was refused"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(Run("absent"), DecoderTool::kUsage);
    EXPECT_NE(err.str().find("cannot read the operator token file"), std::string::npos);
}

// The steps run in order against one server, so each starts from the state the earlier ones left.
// Request 1 ends refused, request 2 goes through approved to paid, and request 3 meets only
// failing commands.
TEST_F(DecoderServerTest, StatusesAreSetThroughTheOperatorEndpointAndShownInTheList) {
    // The three requests share one report; their account numbers tell them apart in the final
    // listing.
    const std::string report = Enc("ID - 1$ - 0.5(EUR/EUR)\n$Profit - [1*1]\n$Revenue - 1.000*1.000");
    Store("a@example.com", report, "PayPal", "4111");
    Store("b@example.com", report, "PayPal", "4222");
    Store("c@example.com", report, "PayPal", "4333");
    struct Step {
        std::vector<std::string> args;
        int status;
        const char* said;  // on standard output for 0, else on standard error
    };
    // A refused request cannot become paid, so request 1 stays as it is. The reference with an
    // escape byte is rejected and leaves request 2 approved, which is why the plain "TX-1" after
    // it still succeeds. What the server turns down gives kUndecoded, while arguments that do not
    // fit together give kUsage.
    const Step steps[] = {
        {{"--refuse", "1", "--reason", "Too few adverts."}, DecoderTool::kOk, "request 1 is refused\n"},
        {{"--paid", "1", "--reference", "X"},
         DecoderTool::kUndecoded,
         "a request that is refused cannot become paid"},
        {{"--approve", "2"}, DecoderTool::kOk, "request 2 is approved\n"},
        {{"--paid", "2", "--reference", "TX-\x1b[31m1"},
         DecoderTool::kUndecoded,
         "the reason or reference may not hold control characters"},
        {{"--paid", "2", "--reference", "TX-1"}, DecoderTool::kOk, "request 2 is paid\n"},
        {{"--approve", "9"}, DecoderTool::kUndecoded, "no request 9"},
        {{"--refuse", "3"}, DecoderTool::kUsage, "--refuse needs --reason TEXT"},
        {{"--paid", "3"}, DecoderTool::kUsage, "--paid needs --reference TEXT"},
        {{"--approve", "3", "--reason", "r"}, DecoderTool::kUsage, "--reason goes with --refuse ID"},
        {{"--approve", "3", "--refuse", "3"}, DecoderTool::kUsage, "one of --approve, --refuse and --paid"},
        {{"--approve", "three"}, DecoderTool::kUsage, "--approve needs a request number"},
    };
    for (const auto& step : steps) {
        // Every row needs at least two arguments, since args[1] is read here without a check.
        SCOPED_TRACE(step.args.front() + " " + step.args[1]);
        EXPECT_EQ(Run("token", step.args), step.status) << err.str();
        // A success must print exactly its one line. A failure is only searched for its message,
        // so other text may surround it.
        if (step.status == DecoderTool::kOk)
            EXPECT_EQ(out.str(), step.said);
        else
            EXPECT_NE(err.str().find(step.said), std::string::npos) << err.str();
    }
    // This command would be valid with the right token. Request 3 still shows as received below,
    // so the refusal came before any change.
    EXPECT_EQ(Run("wrong", {"--approve", "3"}), DecoderTool::kUndecoded);
    EXPECT_NE(err.str().find("the operator token was refused"), std::string::npos) << err.str();

    EXPECT_EQ(Run("token"), DecoderTool::kOk) << err.str();
    const std::string text = out.str();
    EXPECT_NE(text.find("Account: 4111\nStatus: refused (reason: Too few adverts.)\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Account: 4222\nStatus: paid (reference: TX-1)\n"), std::string::npos) << text;
    // Neither the usage errors nor the wrong token moved request 3 from its first status.
    EXPECT_NE(text.find("Account: 4333\nStatus: received\n"), std::string::npos) << text;
    // The CLI's changes are in the same history as the console's, under the operator token.
    const auto history = world.server->PayoutHistory(2);
    // Two entries, the approval and then the payment: the rejected reference with the control
    // character left no entry behind.
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[1].note, "TX-1");
    EXPECT_EQ(history[1].session, "operator token (127.0.0.1)");
}

// The fetch callback answers with a fixed body whatever is asked, so the parser can be given
// answers the real server would not send. The token and phrase files only have to be readable.
TEST(DecoderHostileServerTest, AnAnswerOfAnyShapeIsSaidToBeWrongOrShownNeverACrash) {
    testing::LogCapture log;
    testing::TempFolder dir;
    dir.Write("token", "t\n");
    dir.WriteOwnerOnly("phrase", std::string(kPhrase) + "\n");
    // The first body nests 400,000 arrays, which must stop at the depth limit instead of using up
    // the stack. The last one is a valid list with odd entries: an id that is an object is printed
    // as JSON, a missing date as "?", a missing value as empty. An empty expected text is found in
    // any output, so it puts no condition on that stream.
    const struct {
        std::string body;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {R"({"forms": )" + std::string(400000, '[') + std::string(400000, ']') + "}", DecoderTool::kUndecoded,
         "", "the answer is not the server's list of requests (it nests deeper than 64 levels)"},
        {"not json", DecoderTool::kUndecoded, "", "the answer is not the server's list of requests"},
        {R"({"forms": 3})", DecoderTool::kUndecoded, "", "the answer is not the server's list of requests"},
        {R"({"forms": [{"id": {"n": [1]}, "fields": [{"name": 1, "value": 2}, {"name": "emailAddress"}, 7]}, 5]})",
         DecoderTool::kOk, "Request 1 (id {\"n\":[1]}, received ?)\nE-mail: \n", ""},
    };
    for (const auto& c : cases) {
        // Only the first 60 characters go into the trace, as the first body is over 800,000
        // characters long.
        SCOPED_TRACE(c.body.substr(0, 60));
        std::istringstream in;
        std::ostringstream out, err;
        DecoderTool tool(
            in, out, err, [](const char*) -> const char* { return nullptr; },
            [&c](const WebRequestInfo&) { return WebResponse::Success(c.body); });
        EXPECT_EQ(tool.Run({"--server", "http://127.0.0.1:9", "--token", (dir.Path() / "token").string(),
                            "--pass-file", (dir.Path() / "phrase").string()}),
                  c.status);
        EXPECT_NE(out.str().find(c.out), std::string::npos) << out.str() << err.str();
        EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
    }
}

// An empty list is a success, and the total is the only line printed.
TEST_F(DecoderServerTest, AnEmptyListSaysSo) {
    EXPECT_EQ(Run("token"), DecoderTool::kOk);
    EXPECT_EQ(out.str(), "0 requests, 0 paid for by the adverts\n");
}

}  // namespace
}  // namespace gorlanth
