// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameApp.h"
#include "cashout/PayoutHistory.h"
#include "platform/online/embedded/EmbeddedSession.h"
#include "platform/store/sqlite/SqlitePreferences.h"
#include "support/EmbeddedGameApp.h"
#include "support/TempFolder.h"
#include "support/TestFacilities.h"

namespace gorlanth {
namespace {

using json = nlohmann::json;

// Checks the list of payout requests at two levels: ParsePayoutList on JSON text alone, then the
// list as the player sees it in the whole game. Entry builds one server entry for the parser
// tests; rest is put in unchanged before the closing brace, so it must start with a comma. In the
// game tests, Play runs a scenario to its end and returns the final state, and Read fetches the
// states dumped on the way. Those dumps lie in the fixture's folder, so Read works only after the
// Play that wrote them.
std::string Entry(const std::string& received, const std::string& status, const std::string& rest = "") {
    return R"({"id": 1, "received": ")" + received + R"(", "status": ")" + status + "\"" + rest + "}";
}

// The entries are given out of order, as the 20th, 24th, 22nd and one with no usable date. They
// must come back as the 24th, 22nd, 20th and then the undated one. A bad field is blanked and its
// entry kept; only what is not an object is dropped.
TEST(PayoutListTest, AnAnswerIsReadNewestFirstWithWhatCannotBeShownLeftOut) {
    const std::string body =
        R"({"payouts": [)" +
        Entry("2026-12-20T09:00:00Z", "received", R"(, "amount": null, "currency": "")") + "," +
        Entry("2026-12-24T12:05:20Z", "refused",
              R"(, "amount": 2.5, "currency": "EUR", "reason": "No\nadverts\u202e!")") +
        ", 7, [1]," +
        Entry("2026-12-22T10:00:00Z", "paid", R"(, "amount": -1, "currency": "eur", "reason": "not shown")") +
        "," + Entry("yesterday", "lost", R"(, "amount": "2.5", "currency": "EURO")") + "]}";
    const auto list = ParsePayoutList(body);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 4u) << "entries that are not objects are skipped";
    const PayoutEntry& refused = (*list)[0];
    EXPECT_EQ(refused.date, "2026-12-24");
    EXPECT_TRUE(refused.hasAmount);
    EXPECT_DOUBLE_EQ(refused.amount, 2.5);
    EXPECT_EQ(refused.currency, "EUR");
    EXPECT_EQ(refused.status, "refused");
    EXPECT_EQ(refused.reason, "No adverts !") << "a line break and a direction override become spaces";
    const PayoutEntry& paid = (*list)[1];
    EXPECT_EQ(paid.date, "2026-12-22");
    EXPECT_FALSE(paid.hasAmount) << "a negative amount";
    // A currency counts only as three capital letters here: "eur" and "EURO" both come back empty.
    EXPECT_EQ(paid.currency, "");
    EXPECT_EQ(paid.reason, "") << "a reason is only a refusal's";
    EXPECT_EQ((*list)[2].date, "2026-12-20");
    EXPECT_FALSE((*list)[2].hasAmount);
    const PayoutEntry& odd = (*list)[3];
    EXPECT_EQ(odd.date, "");
    EXPECT_EQ(odd.status, "") << "a status the game does not know";
    EXPECT_FALSE(odd.hasAmount) << "an amount as text";
    EXPECT_EQ(odd.currency, "");
}

// The reason is 150 letters but 300 bytes. A limit counted in bytes would keep fewer letters or
// could split one, so the expected text is built from whole letters up to the limit.
TEST(PayoutListTest, ALongReasonIsCutAtWholeCharacters) {
    std::string reason;
    for (int i = 0; i < 150; ++i) reason += "\xD0\xAF";  // Cyrillic Ya, two bytes
    const auto list =
        ParsePayoutList(R"({"payouts": [)" +
                        Entry("2026-12-24T12:05:20Z", "refused", R"(, "reason": ")" + reason + "\"") + "]}");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    std::string expected;
    for (std::size_t i = 0; i < PayoutHistory::kMaxReasonChars; ++i) expected += "\xD0\xAF";
    // The three added bytes are one ellipsis character, which comes on top of the limit.
    EXPECT_EQ((*list)[0].reason, expected + "\xE2\x80\xA6");
}

// Too many entries are cut to the maximum and still give a list, while an answer that is too long,
// too deep or malformed gives none at all.
TEST(PayoutListTest, WhatIsNotAnAnswerGivesNoList) {
    std::string many = R"({"payouts": [)";
    for (int i = 0; i < 80; ++i) many += (i ? "," : "") + Entry("2026-12-24T12:05:20Z", "received");
    many += "]}";
    const auto kept = ParsePayoutList(many);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), PayoutHistory::kMaxEntries);

    // On its own this padding is as long as the largest answer allowed, so adding it to a valid
    // empty list takes the body over the limit.
    const std::string padding(PayoutHistory::kMaxAnswerBytes, ' ');
    // A nested array inside a field rejects the whole answer, unlike the plain [1] in place of an
    // entry, which the first test sees skipped. In a raw string \xFF stays as four characters, an
    // escape that JSON does not have.
    const std::string bad[] = {
        "",
        "not json",
        "[]",
        R"({"payouts": {}})",
        R"({"list": []})",
        R"({"payouts": [{"reason": [[]]}]})",
        R"({"payouts": [)" + std::string(100000, '[') + std::string(100000, ']') + "]}",
        R"({"payouts": []})" + padding,
        R"({"payouts": [{"reason": "\xFF"}]})",
    };
    for (const std::string& body : bad) {
        SCOPED_TRACE(body.substr(0, 40));
        EXPECT_FALSE(ParsePayoutList(body));
    }
    // An empty list is a valid answer and must differ from no list, because the panel has a
    // message of its own for each.
    EXPECT_TRUE(ParsePayoutList(R"({"payouts": []})")->empty());
}

/// The game with the services server in its process, a player with what a request needs, and the cash-out
/// panel open: what "My payouts" shows over a scenario.
class PayoutHistoryTest : public ::testing::Test {
  protected:
    // The preferences are set before the panel opens and the slider is moved to 5 units after it.
    // The text ends in a line break so that a test can append its own commands.
    static constexpr const char* kPlayer =
        "wait 4\n"
        "pref set DataUser_CurrencyStar int 30000000\n"
        "pref set DataUser_AdsWatched_Reward_Btn_0 int 40\n"
        "pref set Payment_Email string player@example.com\n"
        "pref set Payment_Card_ID int 1\n"
        "pref set Payment_Card_Text string PayPal\n"
        "pref set Payment_Card_Data string 41111111\n"
        "call UIGem.Btn_OpenUIGem\nwait 1.2\nslide PromoCode.Slider 5\nwait 1\n";

    /// Runs `script`; the state dumps it names by "dump NAME" come back in `dumps`, the last one at the end.
    json Play(std::string script) {
        std::string replaced;
        std::istringstream lines(script);
        for (std::string line; std::getline(lines, line);) {
            // "dump opened" becomes a dump to opened.json in the test's folder, the path Read
            // builds from the same name. The path is quoted in case it holds spaces.
            if (line.rfind("dump ", 0) == 0)
                line = "dump \"" + (dir.Path() / (line.substr(5) + ".json")).string() + "\"";
            replaced += line + "\n";
        }
        std::ofstream(dir.Path() / "s.txt") << replaced;
        std::ostringstream out, err;
        auto app = MakeEmbeddedGameApp(out, err);
        const auto end = dir.Path() / "end.json";
        const int status =
            app->Run({"--headless", "--profile", (dir.Path() / "profile").string(), "--seed", "1", "--script",
                      (dir.Path() / "s.txt").string(), "--dump", end.string()});
        EXPECT_EQ(status, 0) << err.str();
        return Read("end");
    }
    // A name that was never dumped leaves the stream empty, and parse then throws, which fails the
    // test.
    json Read(const std::string& name) const {
        std::ifstream in(dir.Path() / (name + ".json"));
        return json::parse(in);
    }
    // On a const json, operator[] does not create missing keys, so the component and the fields
    // read through it must exist in the dump.
    static const json& History(const json& d) { return d["components"]["PayoutHistory"]; }
    static std::string Row(const json& d, int i) { return History(d)["Rows"][i]["text"]; }
    static std::string Message(const json& d) { return History(d)["tMessage"]["text"]; }

    testing::LogCapture log;
    testing::TempFolder dir;
};

TEST_F(PayoutHistoryTest, ASentRequestIsListedAsTheServerHasItInBothLanguages) {
    const json d = Play(std::string(kPlayer) +
                        "dump opened\n"
                        "press PromoCode.CoinsButton\nwait 1\n"
                        "dump sent\n"
                        "call LocalizationSystem.SetNewLang Russian\nwait 0.1\n");
    const json opened = Read("opened");
    // Loaded together with no entries means the server answered with an empty list, which is what
    // allows the "no requests yet" message.
    EXPECT_TRUE(History(opened)["Loaded"].get<bool>());
    EXPECT_TRUE(History(opened)["Entries"].empty());
    EXPECT_EQ(Message(opened), "No payout requests yet");
    EXPECT_EQ(Row(opened, 0), "");

    const json sent = Read("sent");
    ASSERT_EQ(d["services"]["forms"].size(), 1u);
    EXPECT_TRUE(d["services"]["forms"][0]["owned"].get<bool>()) << "the form went with the player's token";
    ASSERT_EQ(History(sent)["Entries"].size(), 1u);
    // The first ten characters are the date, checked separately below. 5 units at 0.5 each give
    // the 2.50 EUR.
    EXPECT_EQ(Row(sent, 0).substr(10), " \xC2\xB7 2.50 EUR \xC2\xB7 Received");
    // The day depends on when the server got the form, so it is compared with the server's own
    // record and not with a fixed date.
    EXPECT_EQ(Row(sent, 0).substr(0, 10),
              d["services"]["forms"][0]["received"].get<std::string>().substr(0, 10));
    EXPECT_EQ(Row(sent, 1), "");
    EXPECT_EQ(Message(sent), "");

    // The end state is taken 0.1 s after the language change, and the status word of the row
    // already shown is translated.
    EXPECT_EQ(Row(d, 0).substr(10), " \xC2\xB7 2.50 EUR \xC2\xB7 Получена");
}

// The list is fetched again after sending, and the 30 s count from there. The network goes off 1 s
// after the press, so the dump at 28 s comes before the next fetch and the one at 31 s after it
// has failed. A further 30 s with the network on take in a successful fetch.
TEST_F(PayoutHistoryTest, TheListIsAskedForEveryThirtySecondsWhileOpenAndKeptWhenItCannotBeHad) {
    const json d = Play(std::string(kPlayer) +
                        "press PromoCode.CoinsButton\nwait 1\n"
                        "net off\nwait 27\n"
                        "dump before-refresh\n"
                        "wait 3\n"
                        "dump offline\n"
                        "net on\nwait 30\n"
                        "dump online\n"
                        "call UIGem.Btn_OpenUIGem\nwait 2\nnet off\nwait 60\n"
                        "dump closed\n"
                        "call UIGem.Btn_OpenUIGem\nwait 0.5\n"
                        "call LocalizationSystem.SetNewLang Russian\nwait 0.1\n");
    const json before = Read("before-refresh");
    EXPECT_FALSE(History(before)["Failed"].get<bool>()) << "not asked again before 30 s";

    const json offline = Read("offline");
    EXPECT_TRUE(History(offline)["Failed"].get<bool>());
    EXPECT_EQ(Message(offline), "Could not load the list. Try again later.");
    ASSERT_EQ(History(offline)["Entries"].size(), 1u) << "the last list stays";
    EXPECT_NE(Row(offline, 0).find("Received"), std::string::npos);

    const json online = Read("online");
    EXPECT_FALSE(History(online)["Failed"].get<bool>());
    EXPECT_EQ(Message(online), "");

    // The network was cut only after the panel had closed, and 60 s are two full intervals, so a
    // fetch made while closed would have set Failed.
    const json closed = Read("closed");
    EXPECT_FALSE(History(closed)["Failed"].get<bool>()) << "a closed panel asks for nothing";

    // The panel has been open again for only about half a second, far less than an interval, so
    // this failure comes from the fetch made on opening. The row from the last good list is still
    // there, now in Russian.
    EXPECT_TRUE(History(d)["Failed"].get<bool>()) << "opening asks at once";
    EXPECT_EQ(Message(d), "Не удалось загрузить список. Попробуйте позже.");
    EXPECT_NE(Row(d, 0).find("Получена"), std::string::npos);
}

}  // namespace
}  // namespace gorlanth
