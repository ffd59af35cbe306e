// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameApp.h"
#include "cashout/ReportCipher.h"
#include "platform/online/embedded/EmbeddedSession.h"
#include "platform/settings/Settings.h"
#include "platform/store/sqlite/SqlitePreferences.h"
#include "support/EmbeddedGameApp.h"
#include "support/TempFolder.h"
#include "support/TestFacilities.h"

namespace gorlanth {
namespace {

using json = nlohmann::json;

/// The game as a player runs it: the start scene into Main with the services server in this process, the
/// payout form on it, a scenario on the virtual clock. Germany's row: 1 to 10 units, 0.5 a unit, 3 adverts
/// a unit; the promo list has FRIEND (no adverts needed) and STARTER (adverts needed).
class PayoutRequestTest : public ::testing::Test {
  protected:
    /// A player in Main with 30,000,000 Stars, `watched` rewarded adverts since the last payout, 5 units on
    /// the slider and, when `details`, stored payment details.
    static std::string Player(int watched, bool details = true) {
        std::string s =
            "wait 4\n"
            "pref set DataUser_CurrencyStar int 30000000\n"
            "pref set DataUser_AdsWatched_Reward_Btn_0 int " +
            std::to_string(watched) + "\n";
        // The account text holds an ampersand and the name of the report field, so a form put
        // together without encoding would gain a false second report.
        if (details)
            s += "pref set Payment_Email string player@example.com\n"
                 "pref set Payment_Card_ID int 1\n"
                 "pref set Payment_Card_Text string PayPal\n"
                 "pref set Payment_Card_Data string \"4111 1111&entry.785109500=forged\"\n";
        return s + "call UIGem.Btn_OpenUIGem\nwait 1.2\nslide PromoCode.Slider 5\nwait 1\n";
    }

    /// Opens the promo-code sub-panel (a hidden field takes no typing) and redeems `code`.
    static std::string Redeem(const std::string& code) {
        // The code is typed only after 0.6 s, once the sub-panel has opened. The text ends in a
        // line break, so the press can follow directly.
        return "call PromoCode.OnAnimationCode\nwait 0.6\ntype PromoCode.promocodeEnter " + code +
               "\ncall PromoCode.CheckCode\n";
    }

    /// Runs `script` on the profile folder `profile` (each folder has its own services data).
    json Play(const std::string& script, const std::string& profile = "profile",
              const std::string& systemLanguage = "English") {
        // Each call overwrites the script and the end dump but not the profile folder. A second
        // Play on the same profile therefore starts from what the first one stored; a test that
        // needs a fresh player passes another name.
        std::ofstream(dir.Path() / "s.txt") << script;
        std::ostringstream out, err;
        auto app = MakeEmbeddedGameApp(out, err);
        const auto end = dir.Path() / "end.json";
        const int status = app->Run({"--headless", "--profile", (dir.Path() / profile).string(), "--seed",
                                     "1", "--system-language", systemLanguage, "--script",
                                     (dir.Path() / "s.txt").string(), "--dump", end.string()});
        EXPECT_EQ(status, 0) << err.str();
        std::ifstream in(end);
        return json::parse(in);
    }

    static std::string Message(const json& d) { return d["components"]["SysNotification"]["tMain"]["text"]; }
    // A preference that was never written comes back as null, which the tests tell apart from an
    // empty or zero value. The contains check is needed because a const json must not be indexed
    // with a missing key.
    static json Pref(const json& d, const std::string& key) {
        return d["prefs"].contains(key) ? d["prefs"][key]["value"] : json(nullptr);
    }
    static int Stars(const json& d) { return Pref(d, "DataUser_CurrencyStar").get<int>(); }
    // The comparison adds 1 for a match and 0 otherwise.
    static int Events(const json& d, const std::string& name) {
        int n = 0;
        for (const auto& e : d["analytics"]) n += e["name"] == name;
        return n;
    }
    static int Lines(const json& d, const std::string& text) {
        int n = 0;
        for (const auto& l : d["log"]) n += l["text"] == text;
        return n;
    }
    /// The report of a stored form, deciphered with the game's pass phrase, as lines.
    static std::vector<std::string> Report(const json& form) {
        // Default settings carry the pass phrase the game enciphers with. The report is the second
        // of the form's four fields, hence index 1.
        const Settings settings;
        const std::string text = DecipherReport(ToAsciiBytes(settings.report_pass_phrase.Reveal()),
                                                form["fields"][1]["value"].get<std::string>());
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    testing::LogCapture log;
    testing::TempFolder dir;
};

// One row of the refusal test: the name only labels a failure, and the script stops short of the
// press, which the loop adds.
struct Refusal {
    const char* name;
    std::string script;
    const char* message;
};

TEST_F(PayoutRequestTest, ARequestThatIsRefusedBeforeTheFormSendsNothingAndDeductsNothing) {
    // The advert figures follow from 5 units at 3 adverts each, so 15 are needed: 14 watched leave
    // "1 more video" and none leave "15 more videos". All cases run on one profile folder, so the
    // case without details has to come before those that store them. The later cases are
    // unaffected because Player writes the details afresh each time, and the redeemed code comes
    // last.
    const Refusal cases[] = {
        {"incomplete details", Player(40, false), "Fill in the data to send the payment!"},
        // A Cyrillic letter is one character, though two bytes, short of the two the account needs.
        {"a one-character account", Player(40) + "pref set Payment_Card_Data string \xD1\x91\n",
         "Fill in the data to send the payment!"},
        {"a three-character address", Player(40) + "pref set Payment_Email string \xD1\x91@.\n",
         "Fill in the data to send the payment!"},
        {"probe false", Player(40) + "services fault probe refuse\n",
         "Check your internet connection and try again."},
        {"one advert short", Player(14), "To cash out this amount, watch 1 more video."},
        {"a referral code that needs adverts", Player(0) + Redeem("STARTER"),
         "To cash out this amount, watch 15 more videos."},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const json d = Play(c.script + "press PromoCode.CoinsButton\nwait 1\n");
        EXPECT_EQ(Message(d), c.message);
        EXPECT_TRUE(d["services"]["forms"].empty());
        // The flag that blocks the button must be down again after a refusal, otherwise the player
        // could not try a second time.
        EXPECT_FALSE(d["components"]["PromoCode"]["BlockBtnRecive"].get<bool>());
        // The balance is only bounded from below, as the player may earn a few Stars while the
        // scenario runs.
        EXPECT_GE(Stars(d), 30000000);
        EXPECT_EQ(Events(d, "PayOutTotal"), 0);
        EXPECT_TRUE(Pref(d, "DataUser_Date_PayOut").is_null()) << "no request reached sending";
    }
}

// Without details the press leads the player to the place to enter them. The stored flag is the
// one that makes the withdrawal panel show on later openings.
TEST_F(PayoutRequestTest, IncompleteDetailsOpenTheDetailsAndTheWithdrawalPanels) {
    const json d = Play(Player(40, false) + "press PromoCode.CoinsButton\nwait 1\n");
    EXPECT_EQ(Pref(d, "OpenGemsPanel"), 1);
    EXPECT_TRUE(d["components"]["PromoCode"]["bDetails"].get<bool>());
    EXPECT_TRUE(d["components"]["PromoCode"]["UIDetails"]["active"].get<bool>());
    EXPECT_TRUE(d["components"]["PromoCode"]["UIWithdrawal"]["active"].get<bool>());
}

// 15 adverts are exactly what 5 units need, so this is the lowest count that is accepted.
TEST_F(PayoutRequestTest, AnAcceptedRequestIsStoredWithItsFourFieldsAndClearsTheCountersOfThePayout) {
    const json d = Play(Player(15) + "press PromoCode.CoinsButton\nwait 1\n");
    EXPECT_EQ(Message(d), "Request was sent successfully.\nPayment will be received within 2-14 days.");
    ASSERT_EQ(d["services"]["forms"].size(), 1u);
    const json& fields = d["services"]["forms"][0]["fields"];
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0]["name"], "emailAddress");
    EXPECT_EQ(fields[0]["value"], "player@example.com");
    EXPECT_EQ(fields[1]["name"], "entry.785109500");
    EXPECT_EQ(fields[2]["name"], "entry.1417047358");
    EXPECT_EQ(fields[2]["value"], "PayPal");
    EXPECT_EQ(fields[3]["name"], "entry.1143269957");
    EXPECT_EQ(fields[3]["value"], "4111 1111&entry.785109500=forged") << "the card text stays one field";

    const std::vector<std::string> report = Report(d["services"]["forms"][0]);
    ASSERT_EQ(report.size(), 15u);
    // 5 units at 0.5 each are the 2.5 asked.
    EXPECT_EQ(report[0], "ID - 5$ - 2.5(EUR/EUR)");
    // The report holds the 15 adverts watched although the counter is back at 0 by the end, so it
    // has to be made up before the counter is cleared.
    EXPECT_EQ(report[3], "$Rev. Ads - 0.000*0.000 - [15]");

    EXPECT_GE(Stars(d), 20000000);
    EXPECT_LT(Stars(d), 20001000) << "10,000,000 Stars deducted, a few earned since";
    EXPECT_EQ(Pref(d, "DataUser_AdsWatched_Reward_Btn_0"), 0);
    EXPECT_EQ(Pref(d, "DataUser_PromoCode_Used_New"), 1);
    EXPECT_FALSE(Pref(d, "DataUser_Date_PayOut").get<std::string>().empty());
    EXPECT_EQ(Events(d, "PayOutTotal"), 1);
    EXPECT_EQ(Events(d, "PayOut_0"), 1);
    EXPECT_EQ(Lines(d, "Send"), 1);
    EXPECT_FALSE(d["components"]["PromoCode"]["BlockBtnRecive"].get<bool>());
}

// In Russian the drop-down shows its options translated, but what is stored, compared and sent is the
// option itself: "Null" still means no choice, and the form gets the system's own name.
TEST_F(PayoutRequestTest, TranslatedPaymentSystemsAreStoredAndSentAsTheyAre) {
    // The details are typed into the panel and saved from there, not written as preferences,
    // because the step from the drop-down to the stored text is what is being tested.
    const std::string details =
        "call PromoCode.OnAnimationDetails\nwait 0.6\n"
        "type PromoCode.tEmail player@example.com\n"
        "type PromoCode.tPayment \"4111 1111 1111\"\n";
    // The two runs use profiles of their own, so nothing left by the run without a choice can help
    // the one with a bank transfer.
    const json none =
        Play(Player(15, false) + details + "choose PromoCode.tPaySystem 0\ncall PromoCode.SavePayment\n",
             "none", "Russian");
    // The drop-down keeps two texts: the option itself, which is compared and stored, and the
    // translation the player sees.
    EXPECT_EQ(none["components"]["PromoCode"]["tPaySystem"]["text"], "Null");
    EXPECT_EQ(none["components"]["PromoCode"]["tPaySystem"]["shown"], "Не выбрано");
    EXPECT_EQ(Message(none), "Выберите платёжную систему.");
    EXPECT_TRUE(Pref(none, "Payment_Card_Text").is_null()) << "no choice is not saved";

    const json bank = Play(Player(15, false) + details +
                               "choose PromoCode.tPaySystem 4\ncall PromoCode.SavePayment\nwait 1\n"
                               "press PromoCode.CoinsButton\nwait 1\n",
                           "bank", "Russian");
    EXPECT_EQ(bank["components"]["PromoCode"]["tPaySystem"]["shown"], "Банковский перевод");
    EXPECT_EQ(Pref(bank, "Payment_Card_Text"), "Bank transfer");
    // The expected message has a no-break space between the number and the word for days; an
    // ordinary space there would not match.
    EXPECT_EQ(Message(bank), "Заявка отправлена.\nВыплата поступит в течение 2–14\u00A0дней.");
    ASSERT_EQ(bank["services"]["forms"].size(), 1u);
    EXPECT_EQ(bank["services"]["forms"][0]["fields"][2]["value"], "Bank transfer");
}

// With no adverts watched, 5 units would normally need 15 more, so the request can succeed only
// through the code. It is typed in lower case although the list has FRIEND, and it is stored and
// reported as typed.
TEST_F(PayoutRequestTest, AReferralCodeWithoutAdvertsWaivesTheAdvertsRule) {
    const json d = Play(Player(0) + Redeem("friend") + "press PromoCode.CoinsButton\nwait 1\n");
    EXPECT_EQ(Pref(d, "PromoCode_Referral"), "friend");
    EXPECT_EQ(Message(d), "Request was sent successfully.\nPayment will be received within 2-14 days.");
    ASSERT_EQ(d["services"]["forms"].size(), 1u);
    EXPECT_EQ(Report(d["services"]["forms"][0])[9], "Vouchers - [1*10000000*0.5] - [friend*2500]");
}

// The date is written once sending starts, whereas the Stars and the advert counter change only
// after the server has accepted the form. That is why this refusal leaves a date and the ones
// before sending do not.
TEST_F(PayoutRequestTest, ARefusedFormDeductsNothingButTheAttemptIsDated) {
    const json d = Play(Player(15) + "services fault form http500\npress PromoCode.CoinsButton\nwait 1\n");
    EXPECT_EQ(Message(d), "Request was denied");
    EXPECT_TRUE(d["services"]["forms"].empty());
    EXPECT_GE(Stars(d), 30000000);
    EXPECT_EQ(Pref(d, "DataUser_AdsWatched_Reward_Btn_0"), 15);
    EXPECT_FALSE(Pref(d, "DataUser_Date_PayOut").get<std::string>().empty());
    EXPECT_FLOAT_EQ(Pref(d, "UserP").get<float>(), 5.f);
    EXPECT_EQ(Events(d, "PayOutTotal"), 0);
    EXPECT_FALSE(d["components"]["PromoCode"]["BlockBtnRecive"].get<bool>());
}

TEST_F(PayoutRequestTest, AHeldFormIsDeniedOnlyOnceItsTimeOutHasPassed) {
    // The settings' time-out is 30 s: until then the request is under way, as it would be in real time.
    const json d =
        Play(Player(15) + "services fault form timeout\npress PromoCode.CoinsButton\nwait 29\ndump \"" +
             (dir.Path() / "waiting.json").string() + "\"\nwait 2\n");
    // This state is from 29 s after the press, one second short of the time-out; the end state is
    // from 31 s, one second past it.
    std::ifstream in(dir.Path() / "waiting.json");
    const json waiting = json::parse(in);
    EXPECT_EQ(Message(waiting), "");
    EXPECT_TRUE(waiting["components"]["PromoCode"]["BlockBtnRecive"].get<bool>()) << "still sending";
    EXPECT_EQ(Message(d), "Request was denied");
    EXPECT_TRUE(d["services"]["forms"].empty());
    EXPECT_GE(Stars(d), 30000000);
    EXPECT_EQ(Events(d, "PayOutTotal"), 0);
    EXPECT_FALSE(d["components"]["PromoCode"]["BlockBtnRecive"].get<bool>());
}

// The slider moves right after the press with no wait between, while the request is still under
// way. 1 and 10 are the ends of its range, one below and one above the 5 units asked for.
TEST_F(PayoutRequestTest, TheAmountIsTheOneAtThePressWhateverTheSliderDoesDuringTheRequest) {
    for (const char* later : {"1", "10"}) {
        SCOPED_TRACE(later);
        // Each round has its own profile; on a shared one the second would find the first round's
        // form and its reduced balance.
        const json d =
            Play(Player(40) + "press PromoCode.CoinsButton\nslide PromoCode.Slider " + later + "\nwait 1\n",
                 std::string("profile-") + later);
        ASSERT_EQ(d["services"]["forms"].size(), 1u);
        EXPECT_EQ(Report(d["services"]["forms"][0])[0], "ID - 5$ - 2.5(EUR/EUR)");
        // The charge must also be the one for 5 units, 10,000,000 Stars, and not follow the
        // slider's new position.
        EXPECT_GE(Stars(d), 20000000);
        EXPECT_LT(Stars(d), 20001000);
    }
}

// 5 units cost 10,000,000 Stars, so the balance is one short. It is lowered just before the press,
// after the panel has shown 5 units as affordable, so the press itself must check the balance
// again.
TEST_F(PayoutRequestTest, ABalanceThatFellBeforeTheRefreshStopsThePressWithNothingSent) {
    const json d = Play(Player(40) +
                        "pref set DataUser_CurrencyStar int 9999999\n"
                        "press PromoCode.CoinsButton\nwait 1\n");
    EXPECT_TRUE(d["services"]["forms"].empty());
    // This stop is silent, unlike the refusals for missing details or adverts, which tell the
    // player why.
    EXPECT_EQ(Message(d), "");
    EXPECT_TRUE(Pref(d, "DataUser_Date_PayOut").is_null());
}

TEST_F(PayoutRequestTest, TheSocialButtonsOpenTheSettingsPages) {
    const json d = Play("wait 4\ncall PromoCode.Btn_OpenInstagram\ncall PromoCode.Btn_OpenTelegram\n");
    std::vector<std::string> opened;
    for (const auto& l : d["log"]) {
        const std::string text = l["text"];
        // The game logs each page it opens, so the log stands in for a browser, and its order is
        // the order of the two calls.
        if (text.rfind("Open URL: ", 0) == 0) opened.push_back(text);
    }
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0].find("/pages/instagram"), std::string::npos);
    EXPECT_NE(opened[1].find("/pages/telegram"), std::string::npos);
    // The settings write the server's address as a placeholder; finding it in the log would mean
    // it was opened without being filled in.
    EXPECT_EQ(opened[0].find("{services}"), std::string::npos) << "the address of the running server";
}

}  // namespace
}  // namespace gorlanth
