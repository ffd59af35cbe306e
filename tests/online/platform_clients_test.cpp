// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/analytics/AnalyticsUploader.h"
#include "platform/cloud/HttpCloud.h"
#include "platform/net/WebClient.h"
#include "platform/online/KeptAccounts.h"
#include "platform/online/RequestPump.h"
#include "platform/remoteconfig/HttpServicesPlatform.h"
#include "support/FakeTransport.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"
#include "support/TestFacilities.h"

namespace gorlanth {
namespace {

/// A value nesting arrays far deeper than any answer of ours.
std::string Deep() {
    // The brackets balance, so the text is well-formed JSON and only its depth can be the reason
    // to refuse it.
    return std::string(100000, '[') + std::string(100000, ']');
}

class PlatformClientsTest : public ::testing::Test {
  protected:
    // The web client takes ownership of the transport, so the plain pointer has to be taken before
    // the move. It stays usable as long as web lives.
    PlatformClientsTest() {
        auto t = std::make_unique<FakeTransport>();
        fake = t.get();
        web = std::make_unique<WebClient>(std::move(t));
    }
    // The tests rely on one call carrying a finished answer all the way to its task: first through
    // the web client, then through the pump.
    void Poll() {
        web->Poll();
        pump.Poll();
    }
    // Needs at least one request to have been sent, since back() on an empty list is undefined.
    const FakeTransport::Sent& Last() const { return fake->Requests().back(); }
    // Compares the whole "Name: value" line exactly, so a header spelled in another case counts as
    // missing.
    static bool HasHeader(const FakeTransport::Sent& s, const std::string& line) {
        for (const auto& h : s.info.headers)
            if (h == line) return true;
        return false;
    }

    testing::LogCapture log;
    FakeTransport* fake = nullptr;
    std::unique_ptr<WebClient> web;
    RequestPump pump;
};

TEST_F(PlatformClientsTest, ServicesSignInNotifiesAndFetchCarriesTheTokenAndReplacesTheConfig) {
    HttpServicesPlatform services(*web, pump, "http://s/services");
    std::vector<std::string> seen;
    // The handler reads PlayerId itself, which proves that the id is already set when SignedIn
    // fires. Both outcomes go into one list, so a single comparison also rules out a second or a
    // contrary notification.
    services.SignedIn.Add([&] { seen.push_back("in:" + services.PlayerId()); });
    services.SignInFailed.Add([&](const std::string& why) { seen.push_back("failed:" + why); });

    PlatformTask init = services.Initialize();
    EXPECT_EQ(Last().info.url, "http://s/services/init");
    fake->Finish(Last().id, WebResponse::Success("{}"));
    EXPECT_FALSE(init.Done());  // completions only come out of the poll
    Poll();
    ASSERT_TRUE(init.Done());
    EXPECT_TRUE(init.Outcome().Succeeded());

    PlatformTask signIn = services.SignInAnonymously();
    fake->Finish(Last().id, WebResponse::Success(R"({"player_id":"P-1","token":"tok"})"));
    Poll();
    EXPECT_TRUE(signIn.Outcome().Succeeded());
    EXPECT_EQ(seen, std::vector<std::string>{"in:P-1"});

    std::vector<std::string> statuses;
    services.FetchCompleted.Add([&](const ConfigResponse& r) { statuses.push_back(r.status); });
    services.FetchConfigs(nlohmann::json::object(), nlohmann::json::object());
    EXPECT_EQ(Last().info.method, "GET");
    EXPECT_EQ(Last().info.url, "http://s/services/config");
    EXPECT_TRUE(HasHeader(Last(), "Authorization: Bearer tok"));
    fake->Finish(Last().id,
                 WebResponse::Success(R"({"values":{"game_version_Android":"266","game_promocode":"{}"}})"));
    Poll();
    // The server sends the version as the string "266" and GetInt turns it into a number. In the
    // next check the default "x" differs from the held "{}", so a pass cannot come from the
    // default.
    EXPECT_EQ(services.GetInt("game_version_Android", 0), 266);
    EXPECT_EQ(services.GetString("game_promocode", "x"), "{}");
    EXPECT_EQ(services.GetString("absent", "{}"), "{}");

    // A failed or broken fetch still reports completion and keeps what was held.
    const WebResponse bad[] = {
        WebResponse::HttpFailure(500, "HTTP 500"), WebResponse::Success("<html>"),
        WebResponse::ConnectionFailure("refused"),
        WebResponse::Success(R"({"values":{"game_version_Android":"999"},"x":)" + Deep() + "}")};
    // The last answer offers 999 beside a value nested too deep. It must be refused as a whole,
    // not read up to the bad part, so the version checked afterwards is still 266.
    for (const auto& r : bad) {
        services.FetchConfigs(nlohmann::json::object(), nlohmann::json::object());
        fake->Finish(Last().id, r);
        Poll();
    }
    // One entry comes from the good fetch and one from each of the four bad ones, so every fetch
    // reports completion exactly once.
    EXPECT_EQ(statuses, (std::vector<std::string>{"Success", "Failed", "Failed", "Failed", "Failed"}));
    EXPECT_EQ(services.GetInt("game_version_Android", 0), 266);
}

TEST_F(PlatformClientsTest, ServicesSignInFailsOnAnUnusableAnswer) {
    const WebResponse answers[] = {
        WebResponse::HttpFailure(503, "HTTP 503"), WebResponse::Success(""),
        WebResponse::Success(R"({"token":"t"})"),
        WebResponse::Success(R"({"player_id":"P-1","token":"t","x":)" + Deep() + "}")};
    // The last answer has both the id and the token and fails through its nesting alone. Each
    // answer gets its own client, so no sign-in state carries over from the one before.
    for (const auto& answer : answers) {
        HttpServicesPlatform services(*web, pump, "http://s/services");
        int failed = 0, signedIn = 0;
        services.SignedIn.Add([&] { ++signedIn; });
        services.SignInFailed.Add([&](const std::string&) { ++failed; });
        PlatformTask t = services.SignInAnonymously();
        fake->Finish(Last().id, answer);
        Poll();
        EXPECT_EQ(t.Outcome().status, TaskStatus::Failed) << answer.body;
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(signedIn, 0);
    }
}

TEST_F(PlatformClientsTest, CloudWritesGoToEncodedPathsWithTheUsersToken) {
    HttpCloud cloud(*web, pump, "http://s/cloud");
    const std::pair<WebResponse, DependencyStatus> checks[] = {
        {WebResponse::Success(R"({"status":"Available"})"), DependencyStatus::Available},
        {WebResponse::Success(R"({"status":"UnavailableUpdating"})"), DependencyStatus::UnavailableUpdating},
        {WebResponse::HttpFailure(500, "HTTP 500"), DependencyStatus::UnavailableOther},
        {WebResponse::Success("garbage"), DependencyStatus::UnavailableOther},
        {WebResponse::Success(R"({"status":"Available","x":)" + Deep() + "}"),
         DependencyStatus::UnavailableOther},
    };
    // Only a readable answer with a known status word gives that status; an HTTP error, text that
    // is not JSON and excessive nesting all end as UnavailableOther, even where the nested answer
    // says Available.
    for (const auto& [answer, expected] : checks) {
        // The empty optional tells "not called yet" apart from every real status, which the check
        // before the poll needs.
        std::optional<DependencyStatus> status;
        cloud.CheckDependencies([&](DependencyStatus s) { status = s; });
        EXPECT_EQ(Last().info.url, "http://s/cloud/status");
        fake->Finish(Last().id, answer);
        EXPECT_FALSE(status);  // delivered by the poll, not before
        Poll();
        EXPECT_EQ(status, expected) << answer.body;
    }

    PlatformTask t = cloud.SignInAnonymously();
    fake->Finish(Last().id, WebResponse::Success(R"({"user_id":"u1","token":"k","display_name":""})"));
    Poll();
    ASSERT_TRUE(t.Outcome().Succeeded());
    EXPECT_EQ(cloud.CurrentUser()->UserId, "u1");

    const PlatformTask nickname = cloud.SetText("users/u1/DataUser/Nickname", "Ann \"x\"");
    EXPECT_EQ(Last().info.method, "PUT");
    EXPECT_EQ(Last().info.url, "http://s/cloud/db/users/u1/DataUser/Nickname");
    // The value travels as a JSON string, so the quotes inside the nickname are escaped and the
    // whole is quoted.
    EXPECT_EQ(Last().info.body, R"("Ann \"x\"")");
    EXPECT_TRUE(HasHeader(Last(), "Authorization: Bearer k"));
    // One write at a time, in order; a queued write to the same path is replaced by the newer value, and
    // both learn how the newer one ended.
    const PlatformTask played41 = cloud.SetInt("users/u1/Time/TimePlayed", 41);
    const PlatformTask stars = cloud.SetInt("users/u1/User/CurrencyStar", 7);
    const PlatformTask played42 = cloud.SetInt("users/u1/Time/TimePlayed", 42);
    // The nickname write has no answer yet, so it is the one open request. Of the three writes
    // after it, 42 has replaced 41, which leaves TimePlayed and CurrencyStar in the queue.
    EXPECT_EQ(fake->Open().size(), 1u);
    EXPECT_EQ(cloud.QueuedWrites(), 2u);
    // A failure does not stop the rest.
    const WebResponse answers[] = {WebResponse::Success(R"({"written":"x"})"),
                                   WebResponse::HttpFailure(507, "quota"),
                                   WebResponse::ConnectionFailure("refused")};
    std::vector<std::string> sent;
    for (const WebResponse& answer : answers) {
        // front() needs an open request. From the second round on, this also shows that the poll
        // after the previous answer sent the next write, even after a failure.
        ASSERT_FALSE(fake->Open().empty());
        const auto* open = fake->Open().front();
        sent.push_back(open->info.url.substr(open->info.url.find("/db/") + 4) + "=" + open->info.body);
        fake->Finish(open->id, answer);
        Poll();
    }
    EXPECT_EQ(sent,
              (std::vector<std::string>{"users/u1/DataUser/Nickname=\"Ann \\\"x\\\"\"",
                                        "users/u1/Time/TimePlayed=42", "users/u1/User/CurrencyStar=7"}));
    EXPECT_TRUE(nickname.Outcome().Succeeded());
    // The write of 41 never went out by itself, yet its task ends with the result of 42. An HTTP
    // failure puts its code before the text, "HTTP 507: quota", while a connection failure gives
    // its text alone.
    for (const PlatformTask& t : {played41, played42}) {
        ASSERT_TRUE(t.Done());
        EXPECT_EQ(t.Outcome().error, "HTTP 507: quota");
    }
    EXPECT_EQ(stars.Outcome().status, TaskStatus::Failed);
    EXPECT_EQ(stars.Outcome().error, "refused");
    // A segment cannot climb out of the database or add a query.
    EXPECT_EQ(cloud.DatabaseUrl("users/a b/x?y=1#z"), "http://s/cloud/db/users/a%20b/x%3Fy%3D1%23z");
}

// ---- Accounts that last on the device ----

/// One of the two clients that sign in anonymously, seen the same way.
struct SignInClient {
    const char* name;
    KeptAccounts::Kind kind;
    const char* address;
    // The path that asks for a new account and so carries no token; againPath is the one that
    // presents the kept token.
    const char* freshPath;
    const char* againPath;
    /// The server's answer naming `id` with `token`.
    std::function<std::string(const std::string& id, const std::string& token)> answer;
    /// Makes the client on the test's web client and pump.
    std::function<std::function<std::pair<PlatformTask, std::function<std::string()>>()>(
        WebClient&, RequestPump&, KeptAccounts&, int& notices)>
        make;
};

/// What the server answers, in order, and how the sign-in ends.
struct KeptCase {
    const char* name;
    // When set, the file holds the account "old" with token "t-old" before the client is made.
    bool kept;
    // An empty response stands for a good answer. The loop fills it in, because the right text
    // depends on the client and on the path.
    std::vector<std::pair<const char*, WebResponse>> answers;  // path "fresh" or "again", the answer
    bool succeeds;
    const char* signedInAs;  // "" when it fails
    const char* keptAfter;   // the id kept afterwards, "" for none
};

TEST_F(PlatformClientsTest, ASignInUsesTheKeptAccountAndMakesANewOneOnlyWhenTheServerNoLongerKnowsIt) {
    // Both clients run through the same cases. They differ in addresses, in the name of the id
    // field and in that only the services client counts notices.
    const SignInClient clients[] = {
        {"cloud", KeptAccounts::Kind::Cloud, "http://s/cloud", "/auth/anonymous", "/auth/token",
         [](const std::string& id, const std::string& token) {
             return nlohmann::json{{"user_id", id}, {"token", token}, {"display_name", ""}}.dump();
         },
         [](WebClient& web, RequestPump& pump, KeptAccounts& kept, int&) {
             auto cloud = std::make_shared<HttpCloud>(web, pump, "http://s/cloud", &kept);
             // The returned functions share ownership of the client, so it outlives this lambda.
             // Calling the outer one starts the sign-in and returns its task with a function that
             // reads the signed-in id later.
             return [cloud] {
                 return std::pair{cloud->SignInAnonymously(), std::function<std::string()>([cloud] {
                                      // Without a user the id is "", so the null pointer is never
                                      // followed.
                                      return cloud->CurrentUser() ? cloud->CurrentUser()->UserId : "";
                                  })};
             };
         }},
        {"services", KeptAccounts::Kind::Services, "http://s/services", "/signin", "/signin/token",
         [](const std::string& id, const std::string& token) {
             return nlohmann::json{{"player_id", id}, {"token", token}}.dump();
         },
         [](WebClient& web, RequestPump& pump, KeptAccounts& kept, int& notices) {
             auto services = std::make_shared<HttpServicesPlatform>(web, pump, "http://s/services", &kept);
             // Success and failure raise the same counter, so a final count of 1 means that
             // exactly one of the two events fired.
             services->SignedIn.Add([&notices] { ++notices; });
             services->SignInFailed.Add([&notices](const std::string&) { ++notices; });
             return [services] {
                 return std::pair{services->SignInAnonymously(),
                                  std::function<std::string()>([services] { return services->PlayerId(); })};
             };
         }},
    };
    // Only the 401 leads to a second request and a new account. A refused connection, a 500 and an
    // unreadable answer do not say that the account is gone, so the kept one must survive them;
    // replacing it there would cost the player the old account.
    const KeptCase cases[] = {
        {"nothing kept: a new account, kept", false, {{"fresh", {}}}, true, "new", "new"},
        {"kept and known: the same account, no new one", true, {{"again", {}}}, true, "old", "old"},
        {"kept, unknown to the server: a new account replaces it",
         true,
         {{"again", WebResponse::HttpFailure(401, "unknown")}, {"fresh", {}}},
         true,
         "new",
         "new"},
        {"kept, server unreachable: fails and keeps the account",
         true,
         {{"again", WebResponse::ConnectionFailure("refused")}},
         false,
         "",
         "old"},
        {"kept, server failing: fails and keeps the account",
         true,
         {{"again", WebResponse::HttpFailure(500, "HTTP 500")}},
         false,
         "",
         "old"},
        {"kept, a broken answer: fails and keeps the account",
         true,
         {{"again", WebResponse::Success("<html>")}},
         false,
         "",
         "old"},
        {"nothing kept, sign-in refused: nothing kept",
         false,
         {{"fresh", WebResponse::HttpFailure(429, "")}},
         false,
         "",
         ""},
    };
    for (const SignInClient& client : clients) {
        for (const KeptCase& c : cases) {
            SCOPED_TRACE(std::string(client.name) + ": " + c.name);
            // A new folder for each pair of client and case keeps accounts from leaking into the
            // next one.
            testing::TempFolder folder;
            const auto file = folder.Path() / KeptAccounts::kFileName;
            // A temporary object stores the account before the next line opens the file, so the
            // client's object has to load it from disk, as a later run would.
            if (c.kept) KeptAccounts(file).Keep(client.kind, {"old", "t-old"});
            KeptAccounts kept(file);
            int notices = 0;
            auto signIn = client.make(*web, pump, kept, notices);
            auto [task, signedInAs] = signIn();
            for (const auto& [which, response] : c.answers) {
                // Exactly one request may be open at each step. In the 401 case the request for a
                // new account must therefore appear only after the first answer has been polled.
                ASSERT_EQ(fake->Open().size(), 1u);
                const auto* open = fake->Open().front();
                // The table holds C strings, so one side becomes a std::string; comparing the bare
                // pointers would compare addresses and not text.
                const bool again = std::string(which) == "again";
                EXPECT_EQ(open->info.url,
                          client.address + std::string(again ? client.againPath : client.freshPath));
                // The kept token goes only with the sign-in again; a new account is asked for without one.
                EXPECT_EQ(HasHeader(*open, "Authorization: Bearer t-old"), again);
                // The check above only rules out the old token. This one looks for an
                // authorization header of whatever value, so a new account cannot be requested
                // with some other token either.
                bool anyBearer = false;
                for (const auto& h : open->info.headers)
                    anyBearer = anyBearer || h.starts_with("Authorization");
                EXPECT_EQ(anyBearer, again);
                // Works on a copy because the table is const. The error text is tested along with
                // the status, so a scripted connection failure, which has a text, is not mistaken
                // for the empty placeholder.
                WebResponse r = response;
                if (r.status == 0 && r.error.empty())
                    r = WebResponse::Success(again ? client.answer("old", "t-old")
                                                   : client.answer("new", "t-new"));
                fake->Finish(open->id, r);
                Poll();
            }
            EXPECT_TRUE(fake->Open().empty()) << "no request beyond the table's";
            ASSERT_TRUE(task.Done());
            EXPECT_EQ(task.Outcome().Succeeded(), c.succeeds) << task.Outcome().error;
            if (c.succeeds) {
                EXPECT_EQ(signedInAs(), c.signedInAs);
            }
            // The cloud entry registers no handlers, so its count stays 0 and is not checked.
            if (client.kind == KeptAccounts::Kind::Services) {
                EXPECT_EQ(notices, 1) << "one notification";
            }
            // A new object reads the file, so this is what the next run would find and not what
            // the client's object holds in memory.
            const auto after = KeptAccounts(file).Get(client.kind);
            EXPECT_EQ(after ? after->id : "", c.keptAfter);
            if (after) {
                // Id and token must change together: "new" goes with "t-new", and a surviving
                // "old" still has "t-old".
                EXPECT_EQ(after->token, std::string(c.keptAfter) == "new" ? "t-new" : "t-old");
            }
        }
    }
}

TEST_F(PlatformClientsTest, DeletingTheCloudAccountForgetsTheKeptAccounts) {
    testing::TempFolder folder;
    const auto file = folder.Path() / KeptAccounts::kFileName;
    KeptAccounts kept(file);
    HttpCloud cloud(*web, pump, "http://s/cloud", &kept);
    PlatformTask in = cloud.SignInAnonymously();
    fake->Finish(Last().id, WebResponse::Success(R"({"user_id":"u1","token":"k","display_name":""})"));
    Poll();
    ASSERT_TRUE(in.Outcome().Succeeded());
    // Added directly, without a services sign-in, to show that deleting the cloud account drops
    // the other account too.
    kept.Keep(KeptAccounts::Kind::Services, {"p1", "s"});
    ASSERT_TRUE(std::filesystem::exists(file));

    // A failed deletion keeps them.
    PlatformTask failed = cloud.DeleteUser();
    fake->Finish(Last().id, WebResponse::HttpFailure(500, "HTTP 500"));
    Poll();
    EXPECT_FALSE(failed.Outcome().Succeeded());
    EXPECT_TRUE(KeptAccounts(file).Get(KeptAccounts::Kind::Cloud));

    // The failed attempt must leave the user signed in with a usable token, since the same client
    // now deletes successfully.
    PlatformTask deleted = cloud.DeleteUser();
    EXPECT_EQ(Last().info.url, "http://s/cloud/auth/delete");
    fake->Finish(Last().id, WebResponse::Success(R"({"deleted":"u1"})"));
    Poll();
    EXPECT_TRUE(deleted.Outcome().Succeeded());
    EXPECT_FALSE(std::filesystem::exists(file));
    // The object that the client was given must be empty as well; otherwise a later Keep could
    // write the old services account back.
    EXPECT_FALSE(kept.Get(KeptAccounts::Kind::Services));
}

class UploaderTest : public PlatformClientsTest {
  protected:
    std::filesystem::path Queue() const { return dir.Path() / "analytics.jsonl"; }
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before the next Poll. Append mode creates the file when it is missing.
    void Append(const std::string& text) const { std::ofstream(Queue(), std::ios::app) << text; }
    /// "name@place" of each event of the newest batch.
    std::vector<std::string> Batch() const {
        // An event id is the queue's name, a colon and the line's number. Cutting after the first
        // colon turns event "a" with id "q1:4000000000" into "a@4000000000".
        nlohmann::json j = nlohmann::json::parse(Last().info.body);
        std::vector<std::string> out;
        for (const auto& e : j["events"]) {
            const std::string id = e["id"];
            out.push_back(e["name"].get<std::string>() + "@" + id.substr(id.find(':') + 1));
        }
        return out;
    }
    // The newest request must still be open. The poll is included, so the uploader has taken in
    // the result when this returns.
    void Answer(WebResponse r) {
        fake->Finish(Last().id, std::move(r));
        Poll();
    }
    testing::TempFolder dir;
};

TEST_F(UploaderTest, WholeLinesGoOnceAndAFailedBatchIsSentAgainWithTheSameIds) {
    Append(
        "{\"name\":\"a\",\"params\":{\"Value\":1}}\n{\"name\":\"b\"}\n{\"name\":\"c");  // c is not whole yet
    auto up = std::make_unique<AnalyticsUploader>(*web, pump, Queue(), "http://s/analytics");
    up->Poll(0);
    ASSERT_EQ(fake->Open().size(), 1u);
    EXPECT_EQ(Last().info.url, "http://s/analytics/batch");
    // The third line has no newline yet, so it stays in the queue until the rest of it is written.
    EXPECT_EQ(Batch(), (std::vector<std::string>{"a@0", "b@1"}));
    const std::string firstBody = Last().info.body;
    EXPECT_EQ(nlohmann::json::parse(firstBody)["events"][0]["params"]["Value"], 1);
    Answer(WebResponse::ConnectionFailure("refused"));
    up->Poll(1);
    EXPECT_TRUE(fake->Open().empty()) << "waits before retrying";
    up->Poll(1 + AnalyticsUploader::kRetrySeconds);
    ASSERT_EQ(fake->Open().size(), 1u);
    EXPECT_EQ(Last().info.body, firstBody) << "the same batch, the same ids";
    Answer(WebResponse::Success("{}"));
    EXPECT_EQ(up->Delivered(), 2u);

    // The next run goes on after what was delivered.
    Append("\"}\nnot an event\n{\"name\":\"d\"}\n");
    // A second uploader on the same queue stands for the next run: it has only the files to tell
    // it where the first one stopped.
    up = std::make_unique<AnalyticsUploader>(*web, pump, Queue(), "http://s/analytics");
    up->Poll(20);
    ASSERT_EQ(fake->Open().size(), 1u);
    // The line that is not an event is left out but still takes number 3, so d becomes 4. Numbers
    // follow the lines and not the events sent.
    EXPECT_EQ(Batch(), (std::vector<std::string>{"c@2", "d@4"}));
    Answer(WebResponse::Success("{}"));
    up->Poll(21);
    EXPECT_TRUE(fake->Open().empty());
    // Delivered counts the skipped line too: a and b make 2, then c, the skipped line and d make
    // 5.
    EXPECT_EQ(up->Delivered(), 5u);
}

TEST_F(UploaderTest, AFailedBatchWaitsLongerEachTimeAndGoesAgainAsItWasBuilt) {
    Append("{\"name\":\"a\"}\n{\"name\":\"b\"}\n");
    AnalyticsUploader up(*web, pump, Queue(), "http://s/analytics");
    int reads = 0;
    // The hook counts how often the uploader goes to the queue, which shows that a retry uses the
    // batch it already has.
    up.SetBeforeRead([&] { ++reads; });
    up.Poll(0);
    ASSERT_EQ(fake->Open().size(), 1u);
    const std::string firstBody = Last().info.body;
    EXPECT_EQ(reads, 1);
    // Written while the collector is away: it waits for the next batch, not this one.
    Append("{\"name\":\"c\"}\n");

    // The pause after each failure: doubling from 5 s, never past 5 minutes.
    const double pauses[] = {5, 10, 20, 40, 80, 160, 300, 300, 300};
    double failedAt = 0;
    // The pause runs from the poll that sent the failed batch: sent at 0 it goes again at 5, then
    // at 15, then at 35. Doubling 160 would give 320, so the pause stays at 300 from there on.
    for (double pause : pauses) {
        Answer(WebResponse::ConnectionFailure("Network is unreachable"));
        // Half a second early nothing may go out, while a poll exactly at the end of the pause
        // must send.
        up.Poll(failedAt + pause - 0.5);
        EXPECT_TRUE(fake->Open().empty()) << "sent again before the pause of " << pause << " s";
        up.Poll(failedAt + pause);
        ASSERT_EQ(fake->Open().size(), 1u) << "not sent again after the pause of " << pause << " s";
        EXPECT_EQ(Last().info.body, firstBody);
        failedAt += pause;
    }
    EXPECT_EQ(reads, 1) << "the queue is not read again for a batch already built";
    Answer(WebResponse::Success("{}"));
    EXPECT_EQ(up.Delivered(), 2u);

    // After a success the queue goes on where the batch ended, and the pause starts again at 5 s.
    up.Poll(failedAt + 1);
    // The nine pauses add up to 1215 s, so this batch goes out at 1216. After its failure it must
    // wait at 1220.5 and go at 1221, which a pause still at 300 s would not allow.
    ASSERT_EQ(fake->Open().size(), 1u);
    EXPECT_EQ(Batch(), std::vector<std::string>{"c@2"});
    Answer(WebResponse::HttpFailure(503, "HTTP 503"));
    up.Poll(failedAt + 1 + 4.5);
    EXPECT_TRUE(fake->Open().empty());
    up.Poll(failedAt + 1 + 5);
    ASSERT_EQ(fake->Open().size(), 1u);
    EXPECT_EQ(Batch(), std::vector<std::string>{"c@2"});
    Answer(WebResponse::Success("{}"));
    EXPECT_EQ(up.Delivered(), 3u);
}

TEST_F(UploaderTest, AShorterStateReplacesALongerOneWhole) {
    // A state from a queue file with a long inode number: the queue was replaced since, so the new state,
    // shorter, is written over it and must leave nothing of the old tail behind.
    Append("{\"name\":\"a\"}\n");
    dir.Write("analytics.jsonl.upload",
              R"({"inode":18446744073709551615,"offset":123456789012,"queue":"q1","sequence":4000000000})"
              "\n");
    {
        // The inner block ends this uploader before the next one reads the state file.
        AnalyticsUploader up(*web, pump, Queue(), "http://s/analytics");
        up.Poll(0);
        ASSERT_EQ(fake->Open().size(), 1u);
        // The old offset does not apply to the replaced queue, so reading starts at its first
        // line, but the numbering goes on from the stored sequence. Starting again at 0 would
        // reuse ids under the same queue name.
        EXPECT_EQ(Batch(), std::vector<std::string>{"a@4000000000"});
        Answer(WebResponse::Success("{}"));
    }
    AnalyticsUploader again(*web, pump, Queue(), "http://s/analytics");
    EXPECT_EQ(again.Delivered(), 4000000001u);
    again.Poll(1);
    EXPECT_TRUE(fake->Open().empty()) << "nothing delivered goes again";
    std::ifstream state(Queue().string() + ".upload");
    // The parser accepts trailing whitespace, so the padding does not disturb a later read.
    const nlohmann::json j = nlohmann::json::parse(state);
    EXPECT_EQ(j["queue"], "q1");
    EXPECT_EQ(j["sequence"], 4000000001u);
    // The file is the object as the JSON library writes it, padded with spaces to the old length.
    std::string text = testing::ReadFile(Queue().string() + ".upload");
    ASSERT_TRUE(text.ends_with("\n"));
    // Takes off the newline and then the padding, leaving the bare object to compare with the
    // library's own output.
    text.pop_back();
    while (text.ends_with(" ")) text.pop_back();
    EXPECT_EQ(text, j.dump());
}

TEST_F(UploaderTest, AQueueLineNestedTooDeepIsSkippedLikeOneThatIsNotAnEvent) {
    Append("{\"name\":\"a\"}\n{\"name\":\"deep\",\"params\":{\"x\":" + Deep() + "}}\n{\"name\":\"b\"}\n");
    AnalyticsUploader up(*web, pump, Queue(), "http://s/analytics");
    up.Poll(0);
    // The deep line is left out but keeps number 1, so b is 2.
    EXPECT_EQ(Batch(), (std::vector<std::string>{"a@0", "b@2"}));
    bool warned = false;
    // rfind with position 0 matches only at the start of the text, and the |= keeps an earlier
    // match when later lines differ.
    for (const auto& l : DebugLog::Get().Lines())
        warned |= l.text.rfind("Analytics upload: skipped a line that is not an event", 0) == 0;
    EXPECT_TRUE(warned);
}

TEST_F(UploaderTest, TheBatchIsTheJsonOfItsEventsByteForByte) {
    // Lines as the game writes them and as a hand or a fault could leave them. The body must be what the
    // JSON library writes for the batch's object, whatever the lines hold: the collector keeps the bytes.
    const std::vector<std::string> lines = {
        R"({"name":"DataUser_TimePlayed","params":{"Value":1}})",
        R"({"params":{"z":"last","a":-0.0,"m":1e300,"n":0.1},"name":"keys out of order"})",
        R"({"name":"quote \" slash \\ tab \t ctrl \u0001 \u00e9 \ud83d\ude00"})",
        "{\"name\":\"not UTF-8 \xC3\x28, so not an event\"}",
        R"({"name":"params not an object","params":[1,2]})",
        R"({"name":"nested","params":{"o":{"deep":[true,null,{"x":18446744073709551615}]}}})",
        R"(  {"name" : "spaced" , "params" : { "b" : 2 , "a" : 1 } }  )",
        R"({"name":"twice","name":"the last one wins"})",
        R"({"name":42})",
        R"(["not","an","event"])",
        R"({"name":"after the skipped ones"})",
    };
    std::string queue;
    for (const auto& l : lines) queue += l + "\n";
    Append(queue);
    AnalyticsUploader up(*web, pump, Queue(), "http://s/analytics");
    up.Poll(0);
    ASSERT_EQ(fake->Open().size(), 1u);
    const nlohmann::json sent = nlohmann::json::parse(Last().info.body);
    // The queue's name is taken from the body, as the test did not choose it; everything else in
    // the expected text is worked out from the lines.
    const std::string device = sent["device"];

    nlohmann::json events = nlohmann::json::array();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // With exceptions switched off, a line that does not parse yields a discarded value. That
        // is not an object, so the check below skips it like the array and the numeric name.
        const nlohmann::json e = nlohmann::json::parse(lines[i], nullptr, false);
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string()) continue;
        // The index counts skipped lines as well, in step with the uploader's numbering.
        nlohmann::json out = {{"id", device + ":" + std::to_string(i)}, {"name", e["name"]}};
        // Params that are not an object are dropped while the event itself is still sent.
        if (e.contains("params") && e["params"].is_object()) out["params"] = e["params"];
        events.push_back(out);
    }
    const std::string expected = nlohmann::json{{"device", device}, {"events", events}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
    EXPECT_EQ(Last().info.body, expected);
    // Of the eleven lines three are skipped: the one with broken UTF-8, the one with a number as
    // its name and the array. The count guards against a pass in which both sides lost the same
    // events.
    EXPECT_EQ(events.size(), 8u);
}

TEST_F(UploaderTest, ARolledOverQueueIsFinishedBeforeTheNewOne) {
    Append("{\"name\":\"a\"}\n");
    AnalyticsUploader up(*web, pump, Queue(), "http://s/analytics");
    up.Poll(0);
    Answer(WebResponse::Success("{}"));
    Append("{\"name\":\"b\"}\n");
    std::filesystem::rename(Queue(), Queue().string() + ".1");
    // The rename took the old file away, so this creates a new queue under the usual name while b
    // still waits in the ".1" file.
    Append("{\"name\":\"c\"}\n");
    up.Poll(1);
    // The batch stops at the end of the old file although c is already there. Numbering runs on
    // across the two files: a was 0, b is 1 and c becomes 2 in the next batch.
    EXPECT_EQ(Batch(), std::vector<std::string>{"b@1"});
    Answer(WebResponse::Success("{}"));
    up.Poll(2);
    EXPECT_EQ(Batch(), std::vector<std::string>{"c@2"});
    Answer(WebResponse::Success("{}"));
    EXPECT_EQ(up.Delivered(), 3u);
}

}  // namespace
}  // namespace gorlanth
