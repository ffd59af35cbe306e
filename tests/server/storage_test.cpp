// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ostream>

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "server/FormQuerySql.h"
#include "server/PgStorage.h"
#include "server/SqliteStorage.h"
#include "support/PgCluster.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

using server::AccountKind;
using server::CloudValue;
using server::PgStorage;
using server::SqliteStorage;
using server::Storage;
using server::StoredEvent;
using testing::PgCluster;

enum class Backend { Sqlite, Postgres };
void PrintTo(Backend b, std::ostream* os) {
    *os << (b == Backend::Sqlite ? "Sqlite" : "Postgres");
}

std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

CloudValue Text(const std::string& t) {
    return {true, t, 0};
}
CloudValue Number(std::int64_t n) {
    return {false, "", n};
}
StoredEvent Event(const std::string& device, const std::string& id, const std::string& name,
                  const std::string& params, const std::string& owner = "") {
    StoredEvent e;
    e.device = device;
    e.id = id;
    e.name = name;
    e.params = params;
    e.owner = owner;
    return e;
}

/// The same questions asked of each back end; they must answer alike.
class StorageTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        if (GetParam() == Backend::Sqlite) {
            storage = std::make_unique<SqliteStorage>((folder.Path() / "services.db").string());
            return;
        }
        if (PgCluster::BinDir().empty()) GTEST_SKIP() << "PostgreSQL's initdb and pg_ctl are not installed";
        cluster = std::make_unique<PgCluster>();
        url = cluster->CreateDatabase("services");
        storage = std::make_unique<PgStorage>(url);
    }
    /// The same data opened again with a cap on its size.
    void Reopen(std::uint64_t maxBytes) {
        storage.reset();
        if (GetParam() == Backend::Sqlite)
            storage = std::make_unique<SqliteStorage>((folder.Path() / "services.db").string(), maxBytes);
        else
            storage = std::make_unique<PgStorage>(url, 8, maxBytes);
    }
    /// "path=value" of every node, in the order the storage gives them.
    std::vector<std::string> Nodes() {
        std::vector<std::string> out;
        for (const auto& [path, v] : storage->CloudNodes())
            out.push_back(path + "=" + (v.isText ? "'" + v.text + "'" : std::to_string(v.number)));
        return out;
    }

    testing::TempFolder folder;
    std::unique_ptr<PgCluster> cluster;
    std::string url;
    std::unique_ptr<Storage> storage;
};

TEST_P(StorageTest, ATokenFindsItsOwnKindOfAccountUntilItIsClosed) {
    storage->AddAccount(AccountKind::Services, "u1", "digest-s");
    storage->AddAccount(AccountKind::Cloud, "u1", "digest-c");
    EXPECT_EQ(storage->AccountOf(AccountKind::Services, "digest-s"), "u1");
    EXPECT_EQ(storage->AccountOf(AccountKind::Cloud, "digest-c"), "u1");
    EXPECT_EQ(storage->AccountOf(AccountKind::Cloud, "digest-s"), std::nullopt) << "kinds are separate";
    EXPECT_EQ(storage->AccountOf(AccountKind::Services, "nothing"), std::nullopt);
    // A digest names one account only.
    EXPECT_THROW(storage->AddAccount(AccountKind::Services, "u2", "digest-s"), std::runtime_error);

    EXPECT_TRUE(storage->CloseAccount(AccountKind::Services, "u1"));
    EXPECT_EQ(storage->AccountOf(AccountKind::Services, "digest-s"), std::nullopt);
    EXPECT_EQ(storage->AccountOf(AccountKind::Cloud, "digest-c"), "u1") << "the other kind stays";
    EXPECT_FALSE(storage->CloseAccount(AccountKind::Services, "nobody"));
}

TEST_P(StorageTest, ACloudWriteReplacesTheNodesBelowAndTheValuesAboveOnly) {
    struct Step {
        const char* path;
        CloudValue value;
        std::vector<std::string> after;
    };
    const std::vector<Step> steps = {
        {"users/a/x/y", Number(1), {"users/a/x/y=1"}},
        {"users/a/x/z", Text("t"), {"users/a/x/y=1", "users/a/x/z='t'"}},
        // Sorts between "users/a" and "users/a/": another account, untouched below.
        {"users/a-b/x", Text("other"), {"users/a-b/x='other'", "users/a/x/y=1", "users/a/x/z='t'"}},
        {"users/a/x", Text("v"), {"users/a-b/x='other'", "users/a/x='v'"}},
        {"users/a/x/deep", Number(-5), {"users/a-b/x='other'", "users/a/x/deep=-5"}},
        {"users/a/x/deep", Number(7), {"users/a-b/x='other'", "users/a/x/deep=7"}},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(storage->WriteCloud(step.path, step.value, "users/a", 0));
        EXPECT_EQ(Nodes(), step.after) << "after writing " << step.path;
    }
}

TEST_P(StorageTest, ValuesComeBackAsTheyWereWritten) {
    const std::vector<std::pair<std::string, CloudValue>> values = {
        {"users/a/max", Number(std::numeric_limits<std::int64_t>::max())},
        {"users/a/min", Number(std::numeric_limits<std::int64_t>::min())},
        {"users/a/name", Text("Ёлка \"quoted\" 'single' \\ ; DROP TABLE cloud; --")},
        {"users/a/number text", Text("42")},
        {"users/a/zero", Number(0)},
    };
    for (const auto& [path, v] : values) ASSERT_TRUE(storage->WriteCloud(path, v, "users/a", 0));
    const auto nodes = storage->CloudNodes();
    ASSERT_EQ(nodes.size(), values.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i].first, values[i].first);
        EXPECT_EQ(nodes[i].second.isText, values[i].second.isText) << nodes[i].first;
        EXPECT_EQ(nodes[i].second.text, values[i].second.text) << nodes[i].first;
        EXPECT_EQ(nodes[i].second.number, values[i].second.number) << nodes[i].first;
    }
}

TEST_P(StorageTest, AWriteThatWouldPassTheAccountLimitChangesNothing) {
    // "users/a/k" + "12345" is 14; the other account does not count against this one.
    ASSERT_TRUE(storage->WriteCloud("users/a-b/k", Text("much more than the limit"), "users/a-b", 0));
    EXPECT_TRUE(storage->WriteCloud("users/a/k", Text("12345"), "users/a", 14));
    EXPECT_FALSE(storage->WriteCloud("users/a/k", Text("123456"), "users/a", 14));
    // Refused although it would have removed the old value first: the whole write is undone.
    EXPECT_FALSE(storage->WriteCloud("users/a/k/sub", Text("1234567890"), "users/a", 14));
    EXPECT_EQ(Nodes(),
              (std::vector<std::string>{"users/a-b/k='much more than the limit'", "users/a/k='12345'"}));
    EXPECT_TRUE(storage->WriteCloud("users/a/k", Text("1234"), "users/a", 14));
}

TEST_P(StorageTest, FormsKeepTheirFieldsInOrderUnderGrowingIds) {
    const std::vector<std::vector<std::pair<std::string, std::string>>> sent = {
        {{"name", "Анна"}, {"card", "4000 0000 0000 0002"}, {"amount", "10"}, {"name", "again"}},
        {},
        {{"z", ""}, {"a", "x'); DELETE FROM forms; --"}},
    };
    std::vector<std::int64_t> ids;
    for (const auto& fields : sent) ids.push_back(storage->AddForm(fields));
    const auto forms = storage->Forms();
    ASSERT_EQ(forms.size(), sent.size());
    const std::regex utc(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
    for (std::size_t i = 0; i < forms.size(); ++i) {
        EXPECT_EQ(forms[i].id, ids[i]);
        if (i > 0) {
            EXPECT_GT(ids[i], ids[i - 1]);
        }
        EXPECT_EQ(forms[i].fields, sent[i]);
        EXPECT_TRUE(std::regex_match(forms[i].received, utc)) << forms[i].received;
    }
}

TEST_P(StorageTest, AnEventIsCountedOnceHoweverOftenItIsSent) {
    const std::vector<StoredEvent> first = {
        Event("d1", "e1", "level_up", R"({"level":2})"), Event("d1", "e2", "purchase", "{}"),
        Event("d1", "e1", "level_up", R"({"level":2})"),  // twice in one batch
        Event("d2", "e1", "level_up", "{}"),              // the same id from another device is another event
    };
    EXPECT_EQ(storage->AddEvents(first), 3u);
    EXPECT_EQ(storage->AddEvents({Event("d1", "e2", "purchase", "{}"), Event("d2", "e9", "purchase", "{}")}),
              1u);
    EXPECT_EQ(storage->AddEvents({}), 0u);
    const auto events = storage->Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].id, "e1");
    EXPECT_EQ(events[0].params, R"({"level":2})");
    EXPECT_EQ(events[3].device, "d2");
    EXPECT_EQ(events[3].id, "e9");
    for (std::size_t i = 1; i < events.size(); ++i) EXPECT_GT(events[i].seq, events[i - 1].seq);
    EXPECT_TRUE(std::regex_match(events[0].received, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
        << events[0].received;
    EXPECT_EQ(storage->EventCounts(),
              (std::map<std::string, std::int64_t>{{"level_up", 2}, {"purchase", 2}}));
}

TEST_P(StorageTest, ManyThreadsSendingTheSameEventsStoreEachOnce) {
    constexpr int kThreads = 8;
    constexpr int kEvents = 50;
    std::atomic<std::size_t> added{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread sends all events, in its own order, a few at a time.
            for (int i = 0; i < kEvents; i += 5) {
                std::vector<StoredEvent> batch;
                for (int j = 0; j < 5; ++j) {
                    const int n = (i + j + t * 7) % kEvents;
                    batch.push_back(Event("d", "e" + std::to_string(n), "tap", "{}"));
                }
                added += storage->AddEvents(batch);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(added.load(), static_cast<std::size_t>(kEvents));
    EXPECT_EQ(storage->Events().size(), static_cast<std::size_t>(kEvents));
}

TEST_P(StorageTest, APayoutRequestMovesOnlyFromTheStatusItIsInAndKeepsItsHistory) {
    using server::PayoutStatus;
    const std::int64_t mine = storage->AddForm({{"emailAddress", "a@b.c"}}, "player-1", "203.0.113.5");
    const std::int64_t nobodys = storage->AddForm({{"emailAddress", "x@y.z"}});
    const std::int64_t later = storage->AddForm({{"emailAddress", "a@b.c"}}, "player-1");
    struct Move {
        std::int64_t id;
        PayoutStatus from, to;
        const char* note;
        bool done;
    };
    const Move moves[] = {
        {mine, PayoutStatus::Received, PayoutStatus::Approved, "", true},
        {mine, PayoutStatus::Received, PayoutStatus::Refused, "late", false},  // no longer received
        {mine, PayoutStatus::Approved, PayoutStatus::Paid, "PAY-77", true},
        {nobodys, PayoutStatus::Received, PayoutStatus::Refused, "no adverts watched", true},
        {424242, PayoutStatus::Received, PayoutStatus::Approved, "", false},  // no such request
    };
    for (const Move& m : moves)
        EXPECT_EQ(storage->ChangeStatus(m.id, m.from, m.to, m.note, "session-1"), m.done)
            << m.id << " " << m.note;

    const auto paid = storage->FormById(mine);
    ASSERT_TRUE(paid.has_value());
    EXPECT_EQ(paid->status, PayoutStatus::Paid);
    EXPECT_EQ(paid->reference, "PAY-77");
    EXPECT_EQ(paid->owner, "player-1");
    EXPECT_EQ(paid->client, "203.0.113.5");
    EXPECT_EQ(paid->Field("emailAddress"), "a@b.c");
    const auto refused = storage->FormById(nobodys);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->status, PayoutStatus::Refused);
    EXPECT_EQ(refused->reason, "no adverts watched");
    EXPECT_EQ(storage->FormById(424242), std::nullopt);

    const auto history = storage->History(mine);
    ASSERT_EQ(history.size(), 2u) << "the refused move left no trace";
    EXPECT_EQ(history[0].from, PayoutStatus::Received);
    EXPECT_EQ(history[0].to, PayoutStatus::Approved);
    EXPECT_EQ(history[1].to, PayoutStatus::Paid);
    EXPECT_EQ(history[1].note, "PAY-77");
    EXPECT_EQ(history[1].session, "session-1");
    EXPECT_TRUE(storage->History(later).empty());

    std::vector<std::int64_t> owned;
    for (const auto& f : storage->FormsOf("player-1")) owned.push_back(f.id);
    EXPECT_EQ(owned, (std::vector<std::int64_t>{mine, later}));
    EXPECT_TRUE(storage->FormsOf("").empty()) << "requests without a player are nobody's";
}

TEST_P(StorageTest, APlayersEventsAreSummedBetweenTwoPlacesInTheirOrder) {
    storage->AddEvents({Event("d", "1", "ad_impression", R"({"value":0.25})", "p1"),
                        Event("d", "2", "ad_impression", R"({"value":1.5})", "p1"),
                        Event("d", "3", "ad_impression", R"({"value":"text"})", "p1"),  // no number
                        Event("d", "4", "ad_impression", R"({"value":100})", "p2"),
                        Event("d", "5", "DataUser_TimePlayed", "{}", "p1")});
    const std::int64_t before = storage->AddForm({}, "p1");
    storage->AddEvents({Event("d", "6", "ad_impression", R"({"value":2})", "p1")});
    const auto form = storage->FormById(before);
    ASSERT_TRUE(form.has_value());
    const std::int64_t split = form->eventsBefore;
    EXPECT_EQ(split, storage->Events()[4].seq) << "the last event stored before the request";

    struct Case {
        const char* what;
        std::string owner, name;
        std::int64_t after;
        std::optional<std::int64_t> upTo;
        double otherwise, sum;
    };
    const Case cases[] = {
        {"all of one player's", "p1", "ad_impression", 0, std::nullopt, 0, 3.75},
        {"up to the request", "p1", "ad_impression", 0, split, 0, 1.75},
        {"after it", "p1", "ad_impression", split, std::nullopt, 0, 2},
        {"one without the number counts the stand-in", "p1", "ad_impression", 0, split, 10, 11.75},
        {"another player's", "p2", "ad_impression", 0, std::nullopt, 0, 100},
        {"a count of events", "p1", "DataUser_TimePlayed", 0, std::nullopt, 1, 1},
        {"nobody's are nobody's", "", "ad_impression", 0, std::nullopt, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(storage->SumOfEvents(c.owner, c.name, "value", c.after, c.upTo, c.otherwise), c.sum)
            << c.what;
}

TEST_P(StorageTest, TheDataStopsAtItsCapAndARefusedWriteLeavesNothing) {
    constexpr std::uint64_t kCap = 1 << 20;
    constexpr std::size_t kValue = 16 << 10;
    Reopen(kCap);
    // Letters drawn at random: neither back end can squeeze them, so what is kept is what was sent.
    std::mt19937 random(7);
    const auto value = [&] {
        std::string text(kValue, ' ');
        for (char& c : text) c = static_cast<char>('a' + random() % 26);
        return Text(text);
    };
    std::size_t written = 0;
    bool full = false;
    while (!full && written < 200) {
        try {
            ASSERT_TRUE(storage->WriteCloud("users/a/n" + std::to_string(written), value(), "users/a", 0));
            ++written;
        } catch (const server::StorageFull& e) {
            EXPECT_EQ(std::string(e.what()), "storage: the data has reached its cap");
            full = true;
        }
    }
    ASSERT_TRUE(full) << "no cap was met after " << written << " values";
    EXPECT_LE(written * kValue, kCap) << "more was kept than the cap holds";
    EXPECT_GE(written * kValue, kCap / 2) << "refused long before the cap";
    EXPECT_EQ(storage->CloudNodes().size(), written) << "the refused write left nothing";
    // Every write that adds data is refused alike; reading and closing go on.
    EXPECT_THROW(storage->AddEvents({Event("d", "e", "n", "{\"big\":\"" + value().text + "\"}")}),
                 server::StorageFull);
    EXPECT_THROW(storage->AddForm({{"emailAddress", value().text}}), server::StorageFull);
    EXPECT_TRUE(storage->Events().empty());
    EXPECT_TRUE(storage->Forms().empty());
    EXPECT_FALSE(storage->CloseAccount(AccountKind::Cloud, "nobody"));
    // The operator still signs in to deal with it, however many sessions, failures and limits it takes.
    const server::SignInBackoff backoff{1000, 30000, 10000};
    const server::Allowance perMinute{5, 5 / 60000.0};
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        ASSERT_NO_THROW(
            storage->OpenConsoleSession("digest " + n, std::string(200, 's') + n, i, 60000, 1000));
        ASSERT_NO_THROW(EXPECT_EQ(storage->StartSignIn("client " + n, i, backoff), 0));
        ASSERT_NO_THROW(EXPECT_EQ(storage->Spend("forms", "client " + n, perMinute, 1, i), std::nullopt));
    }
    EXPECT_NE(storage->UseConsoleSession("digest 299", 300, 60000), std::nullopt);
}

TEST_P(StorageTest, AConsoleSessionLastsWhileUsedWithinItsIdleTimeAndTheCapDropsTheLeastUsed) {
    constexpr std::int64_t kIdle = 1000;
    storage->OpenConsoleSession("d1", "session one", 0, kIdle, 3);
    storage->OpenConsoleSession("d2", "session two", 10, kIdle, 3);
    EXPECT_EQ(storage->UseConsoleSession("d1", 999, kIdle), "session one");
    EXPECT_EQ(storage->UseConsoleSession("d1", 1998, kIdle), "session one") << "each use starts it again";
    EXPECT_EQ(storage->UseConsoleSession("d2", 1010, kIdle), std::nullopt) << "idle for the whole time";
    EXPECT_EQ(storage->UseConsoleSession("d2", 1011, kIdle), std::nullopt) << "and gone for good";
    EXPECT_EQ(storage->UseConsoleSession("nothing", 1000, kIdle), std::nullopt);
    // A use from a clock a little behind does not move the last use back.
    EXPECT_EQ(storage->UseConsoleSession("d1", 1500, kIdle), "session one");
    EXPECT_EQ(storage->UseConsoleSession("d1", 2997, kIdle), "session one");

    // At the cap the least recently used go first.
    storage->OpenConsoleSession("d3", "three", 3000, kIdle, 3);
    storage->OpenConsoleSession("d4", "four", 3001, kIdle, 3);
    EXPECT_EQ(storage->UseConsoleSession("d1", 3002, kIdle), "session one");
    storage->OpenConsoleSession("d5", "five", 3003, kIdle, 3);
    EXPECT_EQ(storage->UseConsoleSession("d3", 3004, kIdle), std::nullopt) << "the least recently used";
    for (const char* kept : {"d1", "d4", "d5"})
        EXPECT_NE(storage->UseConsoleSession(kept, 3004, kIdle), std::nullopt) << kept;

    storage->CloseConsoleSession("d4");
    EXPECT_EQ(storage->UseConsoleSession("d4", 3005, kIdle), std::nullopt);
    EXPECT_EQ(storage->UseConsoleSession("d5", 3005, kIdle), "five");
}

TEST_P(StorageTest, FailedSignInsInARowWaitTwiceAsLongUpToTheLongestAndASuccessForgetsThem) {
    const server::SignInBackoff backoff{1000, 30000, 3};
    // Each attempt let through counts as a failure until a success says otherwise.
    std::int64_t now = 0;
    for (const std::int64_t wait : {1000, 2000, 4000, 8000, 16000, 30000, 30000}) {
        ASSERT_EQ(storage->StartSignIn("a", now, backoff), 0) << now;
        EXPECT_EQ(storage->StartSignIn("a", now, backoff), wait) << "at once after the failure";
        EXPECT_EQ(storage->StartSignIn("a", now + wait - 1, backoff), 1);
        now += wait;
    }
    EXPECT_EQ(storage->StartSignIn("b", now - 5, backoff), 0) << "another address has its own count";
    storage->SignInSucceeded("a");
    EXPECT_EQ(storage->StartSignIn("a", now, backoff), 0);
    EXPECT_EQ(storage->StartSignIn("a", now, backoff), 1000) << "counted from one again";

    // Three addresses are remembered: a fourth makes the one whose wait ends first forgotten.
    EXPECT_EQ(storage->StartSignIn("c", now + 10, backoff), 0);
    EXPECT_EQ(storage->StartSignIn("d", now + 20, backoff), 0);
    EXPECT_EQ(storage->StartSignIn("b", now, backoff), 0) << "b was forgotten, its wait the first to end";
    EXPECT_EQ(storage->StartSignIn("d", now + 20, backoff), 1000) << "d is still remembered";
}

TEST_P(StorageTest, TheOperatorTokensDigestIsKeptByTheFirstAndChangedOnlyOnPurpose) {
    EXPECT_EQ(storage->OperatorDigest(), std::nullopt);
    EXPECT_EQ(storage->KeepOperatorDigest("first", false), "first");
    storage->OpenConsoleSession("s", "session", 0, 1000, 10);
    EXPECT_EQ(storage->KeepOperatorDigest("second", false), "first") << "the first one's stays";
    EXPECT_EQ(storage->KeepOperatorDigest("first", true), "first");
    EXPECT_EQ(storage->UseConsoleSession("s", 1, 1000), "session") << "the same token ends no session";
    EXPECT_EQ(storage->KeepOperatorDigest("second", true), "second");
    EXPECT_EQ(storage->OperatorDigest(), "second");
    EXPECT_EQ(storage->UseConsoleSession("s", 2, 1000), std::nullopt) << "sessions of the old token end";
}

TEST_P(StorageTest, ATokenBucketRefillsWithTimeAndABigCostTakesAFullOneIntoDebt) {
    // Five a minute: one back every 12 seconds.
    const server::Allowance fivePerMinute{5, 5 / 60000.0};
    struct Step {
        const char* what;
        std::string client;
        double cost;
        std::int64_t at;
        std::optional<double> left;  // nothing: taken
    };
    const Step steps[] = {
        {"a full bucket", "a", 3, 0, std::nullopt},
        {"two left", "a", 2, 0, std::nullopt},
        {"empty", "a", 1, 0, 0.0},
        {"another address", "b", 1, 0, std::nullopt},
        {"half refilled", "a", 1, 6000, 0.5},
        {"one refilled", "a", 1, 12000, std::nullopt},
        {"a refusal took nothing", "a", 1, 24000, std::nullopt},
        {"full again after a minute, never fuller", "a", 6, 200000, std::nullopt},
        {"in debt by one", "a", 1, 200000 + 12000, 0.0},
        {"paid off, then one more", "a", 1, 200000 + 24000, std::nullopt},
        {"a clock behind refills nothing", "a", 1, 200000, 0.0},
    };
    for (const Step& s : steps) {
        const auto left = storage->Spend("events", s.client, fivePerMinute, s.cost, s.at);
        ASSERT_EQ(left.has_value(), s.left.has_value()) << s.what;
        if (left) {
            EXPECT_NEAR(*left, *s.left, 1e-6) << s.what;
        }
    }
    EXPECT_EQ(storage->Spend("forms", "a", fivePerMinute, 5, 224000), std::nullopt) << "kinds are separate";

    // Only a bucket that is full again is forgotten, as it is as good as a new one: "a" is not yet.
    storage->ForgetFullBuckets("events", fivePerMinute, 224000 + 59000);
    EXPECT_NE(storage->Spend("events", "a", fivePerMinute, 5, 224000 + 59000), std::nullopt);
}

TEST_P(StorageTest, CallsRacingAtOnceTakeNoMoreThanABucketHoldsOrASignInWaitAllows) {
    // Eight threads, as instances would, spend one at a time from a bucket of 20 that does not refill,
    // and try to sign in from one address at one moment.
    const server::Allowance twenty{20, 0};
    const server::SignInBackoff backoff;
    std::atomic<int> taken{0};
    std::atomic<int> tried{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                if (!storage->Spend("accounts", "shared", twenty, 1, 1000 + i)) ++taken;
                if (storage->StartSignIn("shared", 5000, backoff) == 0) ++tried;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(taken.load(), 20);
    EXPECT_EQ(tried.load(), 1) << "the first attempt counts at once, and the others wait for it";
}

TEST_P(StorageTest, AnOperatorAccountIsAddedOnceAndDisablingItEndsItsSessionsOnly) {
    server::OperatorAccount ana{"ana", "payer", "$argon2id$hash", "", "", 0, false, "", "root"};
    server::AuditEntry made{0, "", "root", "10.0.0.1", "operator-add", "ana", R"({"role":"payer"})"};
    EXPECT_TRUE(storage->AddOperator(ana, made));
    EXPECT_FALSE(storage->AddOperator(ana, made)) << "a name is taken once";
    const auto found = storage->OperatorByName("ana");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->role, "payer");
    EXPECT_EQ(found->passwordHash, "$argon2id$hash");
    EXPECT_EQ(found->createdBy, "root");
    EXPECT_FALSE(storage->OperatorByName("bob"));

    storage->OpenConsoleSession("d-ana", "ana's", 0, 60000, 100, "ana");
    storage->OpenConsoleSession("d-bob", "bob's", 0, 60000, 100, "bob");
    storage->OpenConsoleSession("d-token", "token's", 0, 60000, 100);
    std::string account;
    EXPECT_EQ(storage->UseConsoleSession("d-ana", 1, 60000, &account), "ana's");
    EXPECT_EQ(account, "ana");
    EXPECT_EQ(storage->UseConsoleSession("d-token", 1, 60000, &account), "token's");
    EXPECT_EQ(account, "");

    // A code's time step is taken once, and an older one never after a newer.
    EXPECT_TRUE(storage->TakeTotpStep("ana", 100));
    EXPECT_FALSE(storage->TakeTotpStep("ana", 100));
    EXPECT_FALSE(storage->TakeTotpStep("ana", 99));
    EXPECT_TRUE(storage->TakeTotpStep("ana", 101));

    server::OperatorAccount off = *storage->OperatorByName("ana");
    off.disabled = true;
    server::AuditEntry disabled{0, "", "root", "10.0.0.1", "operator-disable", "ana", "{}"};
    ASSERT_TRUE(storage->UpdateOperator(off, true, &disabled));
    EXPECT_EQ(storage->UseConsoleSession("d-ana", 2, 60000), std::nullopt) << "ended with the account";
    EXPECT_EQ(storage->UseConsoleSession("d-bob", 2, 60000), "bob's");
    EXPECT_EQ(storage->UseConsoleSession("d-token", 2, 60000), "token's");
    EXPECT_TRUE(storage->OperatorByName("ana")->disabled);
    off.name = "nobody";
    EXPECT_FALSE(storage->UpdateOperator(off, true, nullptr));

    const auto [log, total] = storage->AuditLog({});
    ASSERT_EQ(total, 2);
    EXPECT_EQ(log[0].action, "operator-disable") << "newest first";
    EXPECT_EQ(log[1].action, "operator-add");
    EXPECT_EQ(log[1].client, "10.0.0.1");
    EXPECT_EQ(log[1].detail, R"({"role":"payer"})");
    EXPECT_TRUE(std::regex_match(log[1].at, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << log[1].at;
}

TEST_P(StorageTest, AStatusChangeAndItsAuditLineCommitTogetherOrNotAtAll) {
    const auto id = storage->AddForm({{"emailAddress", "a@example.com"}});
    server::AuditEntry who{0, "", "ana", "10.0.0.2", "status", std::to_string(id), R"({"to":"approved"})"};
    EXPECT_TRUE(storage->ChangeStatus(id, server::PayoutStatus::Received, server::PayoutStatus::Approved, "",
                                      "ana (console session 1)", &who));
    EXPECT_FALSE(storage->ChangeStatus(id, server::PayoutStatus::Received, server::PayoutStatus::Refused,
                                       "no", "bob (console session 2)", &who))
        << "no longer in the status it was seen in";
    const auto history = storage->History(id);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].by, "ana");
    const auto [log, total] = storage->AuditLog({});
    EXPECT_EQ(total, 1) << "the refused change left no line";
    EXPECT_EQ(log.at(0).target, std::to_string(id));
}

TEST_P(StorageTest, TheAuditLogIsFilteredAndPagedNewestFirst) {
    for (int i = 0; i < 30; ++i)
        storage->Audit(
            {0, "", i % 3 == 0 ? "ana" : "bob", "c", i % 2 ? "status" : "signin", std::to_string(i), "{}"});
    struct Case {
        server::AuditQuery query;
        std::int64_t total;
        std::vector<std::string> targets;
    };
    server::AuditQuery ana;
    ana.who = "ana";
    ana.limit = 3;
    server::AuditQuery anaSignIns = ana;
    anaSignIns.action = "signin";
    server::AuditQuery secondPage;
    secondPage.limit = 25;
    secondPage.offset = 25;
    server::AuditQuery one;
    one.target = "7";
    server::AuditQuery future;
    future.from = "2999-01-01";
    server::AuditQuery past;
    past.to = "2000-01-01";
    const Case cases[] = {
        {ana, 10, {"27", "24", "21"}},
        {anaSignIns, 5, {"24", "18", "12"}},
        {secondPage, 30, {"4", "3", "2", "1", "0"}},
        {one, 1, {"7"}},
        {future, 0, {}},
        {past, 0, {}},
    };
    for (const auto& c : cases) {
        const auto [entries, total] = storage->AuditLog(c.query);
        EXPECT_EQ(total, c.total);
        std::vector<std::string> targets;
        for (const auto& e : entries) targets.push_back(e.target);
        EXPECT_EQ(targets, c.targets);
    }
}

TEST_P(StorageTest, EveryConfigurationVersionIsKeptWithWhoSavedIt) {
    server::AuditEntry audit{0, "", "ana", "c", "config", "", "{}"};
    const auto first = storage->AddConfigVersion("{\"a\": 1}", "ana", &audit);
    const auto second = storage->AddConfigVersion("{\"a\": 22}", "bob", nullptr);
    EXPECT_LT(first, second);
    const auto [versions, total] = storage->ConfigVersions(0, 10);
    EXPECT_EQ(total, 2);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].version, second) << "newest first";
    EXPECT_EQ(versions[0].savedBy, "bob");
    EXPECT_EQ(versions[0].bytes, 9);
    EXPECT_EQ(versions[0].text, "") << "a list leaves the texts out";
    EXPECT_EQ(storage->ConfigVersionOf(first)->text, "{\"a\": 1}");
    EXPECT_FALSE(storage->ConfigVersionOf(second + 1));
    const auto [log, lines] = storage->AuditLog({});
    ASSERT_EQ(lines, 1);
    EXPECT_EQ(log[0].target, std::to_string(first)) << "the line names the version it made";
}

TEST_P(StorageTest, TheQueueIsSearchedFilteredSortedAndPagedFromTheKeptFacts) {
    struct Made {
        const char* email;
        const char* account;
        const char* device;
        const char* owner;
        std::optional<double> asked;
        std::optional<bool> covered;
        std::int64_t signs;
    };
    const Made made[] = {
        {"Ana@Example.com", "DE44 5001 0517 5407 3249 31", "dev-a", "p1", 2.5, true, 0},
        {"bob@example.com", "4111-1111-1111-4931", "dev-b", "", 10, false, 2},
        {"cy@other.org", "12345678", "dev-a", "p2", std::nullopt, std::nullopt, 1},
        {"dee@other.org", "87654321", "", "", 0.5, true, 3},
    };
    std::vector<std::int64_t> ids;
    for (const auto& m : made) {
        const auto id = storage->AddForm({{"emailAddress", m.email}}, m.owner);
        ids.push_back(id);
        server::FormFacts f;
        f.email = m.email;
        f.emailKey = m.email;
        for (char& c : f.emailKey) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        f.account = m.account;
        for (char c : std::string(m.account))
            if (c != ' ' && c != '-') f.accountKey += c;
        f.device = m.device;
        f.asked = m.asked;
        f.askedText = m.asked ? std::to_string(*m.asked) : "";
        f.currencies = "EUR/EUR";
        f.covered = m.covered;
        f.signs = m.signs;
        f.signsText = m.signs ? "a sign" : "";
        storage->SetFormFacts(id, f);
    }
    ASSERT_TRUE(storage->ChangeStatus(ids[1], server::PayoutStatus::Received, server::PayoutStatus::Refused,
                                      "no", "s"));
    EXPECT_TRUE(storage->FormsNeedingFacts(10).empty());
    auto query = [](auto set) {
        server::FormQuery q;
        set(q);
        return q;
    };
    const std::pair<server::FormQuery, std::vector<std::size_t>> cases[] = {
        {query([](auto&) {}), {3, 2, 1, 0}},
        {query([](auto& q) { q.text = "BOB@"; }), {1}},
        {query([](auto& q) { q.text = "ana@example.com"; }), {0}},
        {query([](auto& q) { q.text = "example"; }), {}},
        {query([](auto& q) { q.text = "4931"; }), {1, 0}},
        {query([](auto& q) { q.text = "5678"; }), {2}},
        {query([](auto& q) { q.text = "dev-a"; }), {2, 0}},
        {query([](auto& q) { q.text = "p2"; }), {2}},
        {query([](auto& q) { q.text = "nothing like it"; }), {}},
        {query([](auto& q) { q.status = server::PayoutStatus::Refused; }), {1}},
        {query([](auto& q) { q.min = 1; }), {1, 0}},
        {query([](auto& q) { q.max = 2.5; }), {3, 0}},
        {query([](auto& q) { q.hasSigns = true; }), {3, 2, 1}},
        {query([](auto& q) { q.hasSigns = false; }), {0}},
        {query([](auto& q) { q.covered = false; }), {1}},
        {query([](auto& q) { q.covered = true; }), {3, 0}},
        {query([](auto& q) { q.from = "2999-01-01"; }), {}},
        {query([](auto& q) { q.to = "2999-01-01"; }), {3, 2, 1, 0}},
        {query([](auto& q) { q.sort = "asked"; }), {1, 0, 3, 2}},
        {query([](auto& q) {
             q.sort = "asked";
             q.ascending = true;
         }),
         {2, 3, 0, 1}},
        {query([](auto& q) {
             q.sort = "email";
             q.ascending = true;
         }),
         {0, 1, 2, 3}},
        {query([](auto& q) { q.sort = "signs"; }), {3, 1, 2, 0}},
        {query([](auto& q) {
             q.sort = "status";
             q.ascending = true;
         }),
         {0, 2, 3, 1}},
        {query([](auto& q) {
             q.limit = 2;
             q.offset = 2;
         }),
         {1, 0}},
    };
    for (const auto& [q, expected] : cases) {
        const auto [rows, total] = storage->QueryForms(q);
        std::vector<std::int64_t> got, want;
        for (const auto& r : rows) got.push_back(r.id);
        for (auto i : expected) want.push_back(ids[i]);
        EXPECT_EQ(got, want) << "text=" << q.text << " sort=" << q.sort;
        if (q.limit == 25) {
            EXPECT_EQ(total, static_cast<std::int64_t>(expected.size()));
        }
    }
    const auto all = storage->QueryForms({}).first;
    EXPECT_EQ(all[3].account, "DE44 5001 0517 5407 3249 31");
    EXPECT_EQ(all[3].asked, 2.5);
    EXPECT_EQ(all[1].asked, std::nullopt);
    EXPECT_EQ(all[1].covered, std::nullopt);
    EXPECT_TRUE(all[3].owned);
    EXPECT_EQ(all[2].reason, "no");
    EXPECT_EQ(storage->FormsSharing("device", "dev-a", ids[0]), std::vector<std::int64_t>{ids[2]});
    EXPECT_THROW(storage->FormsSharing("reason", "no", 0), std::logic_error) << "only the kept keys";
    // New events of a player make their open requests' facts stale, and only theirs.
    storage->MarkFactsStale("p1");
    EXPECT_EQ(storage->FormsNeedingFacts(10), std::vector<std::int64_t>{ids[0]});
}

INSTANTIATE_TEST_SUITE_P(Backends, StorageTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

/// What only a database server shared by instances has to answer: its schema and its reachability.
class PgSchemaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (PgCluster::BinDir().empty()) GTEST_SKIP() << "PostgreSQL's initdb and pg_ctl are not installed";
        cluster = std::make_unique<PgCluster>();
        url = cluster->CreateDatabase("services");
    }
    std::unique_ptr<PgCluster> cluster;
    std::string url;
};

TEST_F(PgSchemaTest, InstancesStartingTogetherMigrateOnceAndShareTheData) {
    std::vector<std::unique_ptr<PgStorage>> instances(6);
    std::vector<std::string> errors(instances.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < instances.size(); ++i)
        threads.emplace_back([&, i] {
            try {
                instances[i] = std::make_unique<PgStorage>(url, 2);
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
        });
    for (auto& t : threads) t.join();
    for (const auto& e : errors) ASSERT_EQ(e, "");
    instances[0]->AddAccount(AccountKind::Cloud, "u", "dig");
    EXPECT_EQ(instances[5]->AccountOf(AccountKind::Cloud, "dig"), "u");
    // A restart finds the schema in place and the data kept.
    instances.clear();
    PgStorage again(url);
    EXPECT_EQ(again.AccountOf(AccountKind::Cloud, "dig"), "u");
}

TEST_F(PgSchemaTest, ADatabaseOfANewerServerIsRefusedAndLeftAlone) {
    { PgStorage first(url); }
    cluster->Sql("services", "INSERT INTO schema_version (version) VALUES (" +
                                 std::to_string(PgStorage::kSchemaVersion + 1) + ")");
    try {
        PgStorage older(url);
        FAIL() << "a newer database was used";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("newer than this server"), std::string::npos) << e.what();
    }
}

TEST_F(PgSchemaTest, AnUnreachableDatabaseIsUnavailableAndNotAnotherFailure) {
    EXPECT_THROW(PgStorage(cluster->Url("services") + " host=" + (cluster->Dir() / "nowhere").string()),
                 server::StorageUnavailable);
    EXPECT_THROW(PgStorage("postgresql://[broken"), std::invalid_argument);
}

TEST_F(PgSchemaTest, TheConfigurationIsKeptOnceWithAVersionThatEveryReplaceRaises) {
    PgStorage one(url), two(url);
    EXPECT_EQ(one.ConfigUnless(0), std::nullopt) << "a new database keeps none";
    EXPECT_EQ(one.KeepConfig("first", true), 1);
    EXPECT_EQ(two.KeepConfig("another first", true), 0) << "only the first start gives it one";
    const auto kept = two.ConfigUnless(0);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->version, 1);
    EXPECT_EQ(kept->text, "first");
    EXPECT_EQ(two.ConfigUnless(1), std::nullopt) << "nothing new for the version it knows";
    EXPECT_EQ(two.KeepConfig("second", false), 2);
    const auto replaced = one.ConfigUnless(1);
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(replaced->version, 2);
    EXPECT_EQ(replaced->text, "second");
}

/// A libpq connection of the test's own, for what the storage never does: hold a transaction open.
class RawConnection {
  public:
    explicit RawConnection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
        if (PQstatus(conn_) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn_));
    }
    ~RawConnection() { PQfinish(conn_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    /// The first column of the first row, "" when there is none.
    std::string Exec(const std::string& sql) {
        PGresult* r = PQexec(conn_, sql.c_str());
        const ExecStatusType status = PQresultStatus(r);
        std::string value = status == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
        const std::string error = PQresultErrorMessage(r);
        PQclear(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw std::runtime_error(sql + ": " + error);
        return value;
    }

  private:
    PGconn* conn_;
};

TEST_F(PgSchemaTest, APayoutFormWaitsForTheEventsInFlightSoItsMarkerMissesNone) {
    PgStorage a(url), b(url);
    RawConnection holder(url), watcher(url);
    const auto waiting = [&] {
        return std::stoi(watcher.Exec(
            "SELECT count(*) FROM pg_stat_activity WHERE datname = 'services' AND wait_event_type = 'Lock'"));
    };
    const auto until = [](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    };
    // An uncommitted "held" makes instance a's batch wait after "early" has taken its number.
    holder.Exec("BEGIN");
    holder.Exec("INSERT INTO events (device, event_id, name, params) VALUES ('d', 'held', 'n', '{}')");
    auto inFlight = std::async(std::launch::async, [&] {
        return a.AddEvents({Event("d", "early", "ad_impression", "{}", "p"), Event("d", "held", "n", "{}")});
    });
    ASSERT_TRUE(until([&] { return waiting() == 1; })) << "the batch never waited";
    // A later event, numbered after "early", commits at the other instance meanwhile.
    EXPECT_EQ(b.AddEvents({Event("d", "late", "ad_impression", "{}", "p")}), 1u);
    auto form = std::async(std::launch::async, [&] { return b.AddForm({}, "p"); });
    const auto stored = [&] { return form.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    ASSERT_TRUE(until([&] { return stored() || waiting() == 2; }));
    EXPECT_FALSE(stored()) << "the form took its marker while \"early\", numbered below it, was uncommitted";

    holder.Exec("ROLLBACK");
    EXPECT_EQ(inFlight.get(), 2u);
    const auto request = b.FormById(form.get());
    ASSERT_TRUE(request.has_value());
    const auto events = a.Events();
    ASSERT_EQ(events.size(), 3u);
    for (const auto& e : events)
        EXPECT_LE(e.seq, request->eventsBefore)
            << e.id << " was committed before the form, so it is before it";
}

TEST_F(PgSchemaTest, EventsAndFormsInterleavedAtTwoInstancesPartAtEachFormsCommit) {
    PgStorage a(url, 4), b(url, 4);
    PgStorage* instances[] = {&a, &b};
    // The events go on from before the first form until after the last one.
    a.AddEvents({Event("d", "first", "ad_impression", "{}", "p")});
    std::atomic<int> formsLeft{2};
    std::atomic<int> events{1};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20 || formsLeft > 0; ++i) {
                std::vector<StoredEvent> batch;
                for (int j = 0; j < 5; ++j)
                    batch.push_back(Event("d" + std::to_string(t), std::to_string(i * 5 + j), "ad_impression",
                                          R"({"value":1})", "p"));
                events += static_cast<int>(instances[t % 2]->AddEvents(batch));
            }
        });
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 15; ++i) {
                instances[t]->AddForm({{"emailAddress", "p@example.org"}}, "p");
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            --formsLeft;
        });
    for (auto& th : threads) th.join();
    RawConnection check(url);
    ASSERT_EQ(check.Exec("SELECT count(*) FROM events"), std::to_string(events.load()));
    ASSERT_EQ(check.Exec("SELECT count(*) FROM forms WHERE events_before > 0"), "30");
    // Every event with a number up to a form's marker committed before the form, every other one after.
    EXPECT_EQ(check.Exec(
                  "SELECT count(*) FROM forms f JOIN events e ON (e.seq <= f.events_before AND "
                  "pg_xact_commit_timestamp(e.xmin) > pg_xact_commit_timestamp(f.xmin)) OR (e.seq > "
                  "f.events_before AND pg_xact_commit_timestamp(e.xmin) < pg_xact_commit_timestamp(f.xmin))"),
              "0");
}

TEST(PgUrlTest, APasswordIsFoundWhereverTheUrlHoldsItAndNeverDescribed) {
    struct Case {
        const char* url;
        bool password;
    };
    for (const Case& c : {Case{"postgresql://svc:s3cret@db.internal/gorlanth", true},
                          Case{"postgresql://svc@db.internal/gorlanth?password=s3cret", true},
                          Case{"host=db.internal user=svc password=s3cret dbname=gorlanth", true},
                          Case{"postgresql://svc@db.internal/gorlanth", false},
                          Case{"host=/run/postgresql dbname=gorlanth", false}}) {
        EXPECT_EQ(PgStorage::HasPassword(c.url), c.password) << c.url;
        const std::string described = PgStorage::Describe(c.url);
        EXPECT_EQ(described.find("s3cret"), std::string::npos) << described;
        EXPECT_NE(described.find("gorlanth"), std::string::npos) << described;
    }
}

}  // namespace
}  // namespace gorlanth
