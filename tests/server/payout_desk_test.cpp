// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cashout/ReportCipher.h"
#include "cashout/ReportPassPhrase.h"
#include "server/PayoutDesk.h"
#include "server/SqliteStorage.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

using server::PayoutDesk;
using server::PayoutStatus;
using server::SqliteStorage;
using server::StoredEvent;

constexpr const char* kPhrase = "Gorlanth-local-1";

std::string Report(const std::string& units, const std::string& money, const std::string& since,
                   const std::string& device = "dev-1", const std::string& ip = "198.51.100.7") {
    return "ID - " + units + "$ - " + money + "(EUR/EUR)\n$Profit - [1*1]\n$Revenue - " + since + "*" +
           since +
           "\n$Rev. Ads - 1*1 - [3]\nAds R*B - [3*3] - [0]\nOfferwall - [0*0*0]\nGameInfo - 1*1*1\nBuff - "
           "0*0*0\n"
           "Time - [1*1] - [60*60] - [0.02*0.02]\nVouchers - [1*2000000*0.5] - [*0]\nCurrency - 1*1\n"
           "GameData - Germany*Germany*English*0.1.0*(0.1.0)\nID - Player*" +
           device + "\nIP - " + ip + "**" + ip + "\nDate - a**b**c";
}

std::string Enc(const std::string& report) {
    return EncipherReport(PassPhraseKey(kPhrase, "the test"), report);
}

/// A desk on a fresh database, with helpers that store requests and events as the router would.
class PayoutDeskTest : public ::testing::Test {
  protected:
    SqliteStorage storage{":memory:"};
    PayoutDesk desk{storage, kPhrase};

    std::int64_t Post(const std::string& report, const std::string& owner = "",
                      const std::string& email = "a@b.c", const std::string& account = "12345678",
                      const std::string& client = "127.0.0.1") {
        return storage.AddForm({{"emailAddress", email},
                                {"entry.785109500", Enc(report)},
                                {"entry.1417047358", "PayPal"},
                                {"entry.1143269957", account}},
                               owner, client);
    }
    void Played(const std::string& owner, const std::vector<double>& impressions, int seconds) {
        std::vector<StoredEvent> events;
        for (double v : impressions)
            events.push_back({"d", std::to_string(++events_), "ad_impression",
                              nlohmann::json{{"value", v}, {"currency", "USD"}}.dump(), owner, ""});
        for (int i = 0; i < seconds; ++i)
            events.push_back(
                {"d", std::to_string(++events_), "DataUser_TimePlayed", R"({"Value":1})", owner, ""});
        storage.AddEvents(events);
    }
    int events_ = 0;

    std::vector<std::string> Kinds(std::int64_t id) {
        const auto all = desk.Take();
        for (std::size_t i = 0; i < all.forms.size(); ++i)
            if (all.forms[i].id == id) {
                std::vector<std::string> kinds;
                for (const auto& s : desk.Signs(all, i)) kinds.push_back(s["kind"]);
                return kinds;
            }
        return {"no such request"};
    }
};

struct RecordCase {
    const char* name;
    std::vector<double> impressions;
    int seconds;
    const char* claimed;
    const char* units;
    const char* money;
    std::vector<std::string> kinds;
};

TEST_F(PayoutDeskTest, TheReportIsWeighedAgainstWhatTheServerRecordedOfThePlayer) {
    const RecordCase cases[] = {
        // 0.01 units are 20,000 Stars: 182 s of play at 110 a second.
        {"all as recorded", {1.5, 1.5}, 182, "3.000", "0.01", "2.5", {}},
        {"rounded to three decimals", {0.1, 0.2}, 182, "0.300", "0,01", "0.25", {}},
        {"more revenue claimed", {0.5}, 182, "3.000", "0.01", "0.25", {"revenue-claimed"}},
        {"recorded revenue short of the money",
         {1.0},
         182,
         "1.000",
         "0.01",
         "2.5",
         {"not-covered", "not-covered-recorded"}},
        {"too little play for the Stars", {3.0}, 181, "3.000", "0.01", "2.5", {"play-time"}},
        {"nothing recorded",
         {},
         0,
         "3.000",
         "0.01",
         "2.5",
         {"revenue-claimed", "not-covered-recorded", "play-time"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string owner = std::string("p-") + c.name;
        Played(owner, c.impressions, c.seconds);
        EXPECT_EQ(
            Kinds(Post(Report(c.units, c.money, c.claimed, owner, owner), owner, owner + "@x.y", owner)),
            c.kinds);
    }
}

TEST_F(PayoutDeskTest, OnlyThePlayersOwnRevenueSinceTheirPreviousRequestCounts) {
    Played("p", {2.0}, 100);
    Post(Report("0.001", "1", "2.000"), "p");
    Played("someone else", {5.0}, 0);
    Played("p", {0.5}, 0);
    // The 2.0 paid for the first request; since then the server saw 0.5 of this player's.
    const auto second = Post(Report("0.001", "0.5", "2.000"), "p");
    EXPECT_EQ(Kinds(second), (std::vector<std::string>{"same-device", "same-address", "same-email",
                                                       "same-account", "revenue-claimed"}));
}

TEST_F(PayoutDeskTest, RequestsSharingADeviceAddressEmailOrAccountAreLinked) {
    const auto first =
        Post(Report("1", "0.5", "1.000", "dev-A", "203.0.113.1"), "", "Pat@Example.com", "4111 1111");
    Post(Report("1", "0.5", "1.000", "dev-B", "203.0.113.2"), "", "other@example.com", "999999");
    const auto third =
        Post(Report("1", "0.5", "1.000", "dev-A", "203.0.113.2"), "", " pat@example.com", "4111-1111");
    const auto all = desk.Take();
    const nlohmann::json signs = desk.Signs(all, 2);
    std::vector<std::pair<std::string, nlohmann::json>> linked;
    for (const auto& s : signs)
        if (!s["requests"].empty()) linked.emplace_back(s["kind"], s["requests"]);
    EXPECT_EQ(linked, (std::vector<std::pair<std::string, nlohmann::json>>{{"same-device", {first}},
                                                                           {"same-address", {2}},
                                                                           {"same-email", {first}},
                                                                           {"same-account", {first}}}));
    EXPECT_EQ(Kinds(third).back(), "no-player") << "without an owner nothing recorded can be weighed";
}

TEST_F(PayoutDeskTest, StatusesMoveOnlyForwardAndEveryChangeIsInTheHistory) {
    struct Step {
        PayoutStatus to;
        const char* note;
        int code;
    };
    const Step steps[] = {
        {PayoutStatus::Paid, "ref", 409},
        {PayoutStatus::Refused, "", 400},
        {PayoutStatus::Refused, "a\nb", 400},
        {PayoutStatus::Received, "", 400},
        {PayoutStatus::Approved, "ignored", 200},
        {PayoutStatus::Approved, "", 409},
        {PayoutStatus::Paid, "", 400},
        {PayoutStatus::Paid, "  TX-77  ", 200},
        {PayoutStatus::Refused, "late", 409},
    };
    const auto id = Post(Report("1", "0.5", "1.000"));
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(server::PayoutStatusName(s.to)) + " '" + s.note + "'");
        std::string message;
        EXPECT_EQ(desk.SetStatus(id, s.to, s.note, "console session 1", message), s.code) << message;
    }
    std::string message;
    EXPECT_EQ(desk.SetStatus(id + 1, PayoutStatus::Approved, "", "s", message), 404);
    EXPECT_EQ(
        desk.SetStatus(id, PayoutStatus::Refused, std::string(PayoutDesk::kMaxReason + 1, 'r'), "s", message),
        400);

    const auto form = storage.FormById(id);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, PayoutStatus::Paid);
    EXPECT_EQ(form->reference, "TX-77");
    const auto history = storage.History(id);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].from, PayoutStatus::Received);
    EXPECT_EQ(history[0].to, PayoutStatus::Approved);
    EXPECT_EQ(history[0].note, "");
    EXPECT_EQ(history[1].to, PayoutStatus::Paid);
    EXPECT_EQ(history[1].note, "TX-77");
    EXPECT_EQ(history[1].session, "console session 1");
}

TEST_F(PayoutDeskTest, TheAccountIsMaskedButForItsLastFourCharacters) {
    const std::pair<const char*, const char*> cases[] = {{"DE44500105175407324931", "************4931"},
                                                         {"12345", "*2345"},
                                                         {"1234", "****"},
                                                         {"", ""},
                                                         {"\xD0\x96\xD0\x96"
                                                          "abcd",
                                                          "**abcd"},
                                                         {"ab\xD0\x96"
                                                          "cde",
                                                          "**\xD0\x96"
                                                          "cde"}};
    for (const auto& [account, shown] : cases) EXPECT_EQ(PayoutDesk::Masked(account), shown) << account;
}

TEST_F(PayoutDeskTest, WithoutThePassPhraseReportsStayEncipheredAndSaySo) {
    PayoutDesk blind(storage, "");
    const auto id = Post(Report("1", "0.5", "1.000"));
    const auto all = blind.Take();
    const auto detail = blind.Detail(all, 0);
    EXPECT_FALSE(detail["report"]["decoded"]);
    EXPECT_NE(detail["report"]["why"].get<std::string>().find("--pass-phrase-file"), std::string::npos);
    EXPECT_EQ(detail["report"]["enciphered"], storage.FormById(id)->Field("entry.785109500"));
    EXPECT_TRUE(detail["asked"].is_null());
    EXPECT_EQ(blind.ForPlayer(*storage.FormById(id))["amount"], nullptr);
    EXPECT_THROW(PayoutDesk(storage, "short"), PassPhraseError);
}

TEST(PayoutStorageTest, ADatabaseFromBeforeStatusesOpensWithEveryRequestReceivedAndUnowned) {
    testing::TempFolder folder;
    const std::string file = (folder.Path() / "services.db").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const char* old =
        "CREATE TABLE forms (id INTEGER PRIMARY KEY AUTOINCREMENT, received TEXT NOT NULL DEFAULT "
        "(strftime('%Y-%m-%dT%H:%M:%SZ','now')));"
        "CREATE TABLE form_fields (form_id INTEGER NOT NULL, position INTEGER NOT NULL, name TEXT NOT NULL, "
        "value TEXT NOT NULL, PRIMARY KEY (form_id, position));"
        "CREATE TABLE events (seq INTEGER PRIMARY KEY AUTOINCREMENT, device TEXT NOT NULL, event_id TEXT NOT "
        "NULL, "
        "name TEXT NOT NULL, params TEXT NOT NULL, received TEXT NOT NULL DEFAULT "
        "(strftime('%Y-%m-%dT%H:%M:%SZ','now')), UNIQUE (device, event_id));"
        "INSERT INTO forms VALUES (7, '2026-01-01T00:00:00Z');"
        "INSERT INTO form_fields VALUES (7, 0, 'emailAddress', 'old@example.com');"
        "INSERT INTO events VALUES (1, 'd', 'e', 'ad_impression', '{}', '2026-01-01T00:00:00Z');";
    ASSERT_EQ(sqlite3_exec(db, old, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    SqliteStorage storage(file);
    const auto forms = storage.Forms();
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].id, 7);
    EXPECT_EQ(forms[0].status, PayoutStatus::Received);
    EXPECT_EQ(forms[0].owner, "");
    EXPECT_EQ(forms[0].Field("emailAddress"), "old@example.com");
    EXPECT_TRUE(storage.ChangeStatus(7, PayoutStatus::Received, PayoutStatus::Refused, "why", "s"));
    EXPECT_EQ(storage.AddForm({{"emailAddress", "new@example.com"}}, "p"), 8);
    EXPECT_EQ(storage.FormsOf("p").size(), 1u);
    EXPECT_EQ(storage.FormsOf("").size(), 0u) << "unowned requests are nobody's";
}

}  // namespace
}  // namespace gorlanth
