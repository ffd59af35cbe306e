// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/GameApp.h"
#include "platform/online/embedded/EmbeddedSession.h"
#include "platform/store/sqlite/SqlitePreferences.h"
#include "support/EmbeddedGameApp.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"
#include "support/TestFacilities.h"

namespace gorlanth {
namespace {

using json = nlohmann::json;

/// The game as a player runs it, in this process: the start scene, the services server on loopback, the
/// real web client, a scenario on the virtual clock and its dumps.
class StartupTest : public ::testing::Test {
  protected:
    /// Runs `script` on the test's profile; returns the final dump. `dumps` names earlier dump files.
    json Play(const std::string& script, int expected = 0) {
        // The temporary stream is closed at the end of the statement, so the script is complete on
        // disk before the game opens it.
        std::ofstream(dir.Path() / "s.txt") << script;
        std::ostringstream out, err;
        // A new game object for each call: what one run hands to the next goes through the profile
        // folder, as with a real restart.
        auto app = MakeEmbeddedGameApp(out, err);
        const auto end = dir.Path() / "end.json";
        std::vector<std::string> args = {
            "--headless", "--profile", (dir.Path() / "profile").string(), "--seed",
            "1",          "--script",  (dir.Path() / "s.txt").string(),   "--dump",
            end.string()};
        // Goes after the fixed arguments; empty unless a test has asked for its own settings.
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        const int status = app->Run(args);
        // The game's error output is attached, since otherwise a wrong status would not tell which
        // script line or start-up step was at fault.
        EXPECT_EQ(status, expected) << err.str();
        return Read("end.json");
    }
    // A file that does not exist gives null, so a dump that was never written shows up in the
    // checks. Text that is not JSON throws.
    json Read(const std::string& name) const {
        std::ifstream in(dir.Path() / name);
        if (!in) return nullptr;
        return json::parse(in);
    }
    std::string File(const std::string& name) const { return (dir.Path() / name).string(); }
    // Compares the whole line, so "Firebase - Save Data" does not count "Firebase - Save First
    // Data".
    static int Count(const json& dump, const std::string& text) {
        int n = 0;
        for (const auto& line : dump["log"]) n += line["text"] == text;
        return n;
    }
    // Finds the text anywhere in a line, for messages whose beginning varies.
    static bool LogContains(const json& dump, const std::string& part) {
        for (const auto& line : dump["log"])
            if (line["text"].get<std::string>().find(part) != std::string::npos) return true;
        return false;
    }
    // Matches the start of a line, for messages that end in an id or a reason.
    static bool LogHas(const json& dump, const std::string& prefix) {
        for (const auto& line : dump["log"])
            if (line["text"].get<std::string>().rfind(prefix, 0) == 0) return true;
        return false;
    }
    // "(absent)" keeps a key that was never written apart from one holding an empty text. Numbers
    // come back as text: a stored 1 is compared with "1".
    static std::string Pref(const json& dump, const std::string& key) {
        if (!dump["prefs"].contains(key)) return "(absent)";
        const json& v = dump["prefs"][key]["value"];
        return v.is_string() ? v.get<std::string>() : v.dump();
    }
    static bool Active(const json& dump, const char* cls, const char* field) {
        return dump["components"][cls][field]["active"].get<bool>();
    }

    /// Runs from now on with the default settings but `seconds` as every request's time-out.
    void UseRequestTimeout(double seconds) {
        // Starts from the shipped settings and changes one value, so the run differs from a normal
        // one in nothing else. The copy lies in the test's folder, and later calls of Play receive
        // it through extraArgs.
        std::ifstream in(std::filesystem::path(GORLANTH_ASSETS_DIR) / "settings.json");
        json settings = json::parse(in);
        settings["request_timeout_seconds"] = seconds;
        std::ofstream(dir.Path() / "settings.json") << settings.dump();
        extraArgs = {"--settings", File("settings.json")};
    }

    testing::LogCapture log;
    // Holds profile, scripts and dumps. It lasts for the whole test, which is why two calls of
    // Play see the same player.
    testing::TempFolder dir;
    std::vector<std::string> extraArgs;
};

TEST_F(StartupTest, TheStartSceneReachesMainWithEveryServiceAnsweredAndTheNextRunKeepsTheRecord) {
    // Four seconds cover the probe, the 1.5 s delay, the fade and the popup's going at about 3.5
    // s.
    json d = Play("wait 4\n");
    EXPECT_EQ(d["scene"], "Main");
    EXPECT_TRUE(d["components"]["InternetAccess"]["Init"].get<bool>());
    EXPECT_FALSE(Active(d, "InternetAccess", "PoppupLoading"));
    EXPECT_FALSE(Active(d, "InternetAccess", "PopupNoInternet"));
    EXPECT_EQ(Count(d, "IAccess - InitOther"), 1);
    EXPECT_TRUE(LogHas(d, "Signed in as: "));
    EXPECT_EQ(Pref(d, "Data_Country"), "Germany");
    EXPECT_EQ(Pref(d, "Data_Country_Currency"), "EUR");
    EXPECT_EQ(d["components"]["AppRemoteConfig"]["List_PayoutCountry"]["payout_country"].size(), 6u);
    EXPECT_EQ(d["components"]["AppRemoteConfig"]["List_PayoutCountry"]["payout_country"][5]["Country"],
              "Other");
    EXPECT_TRUE(d["components"]["TimeServer"]["isCompleteLoaded"].get<bool>());
    // The lower bound shows that a reading arrived; a request that failed leaves 0 here.
    EXPECT_GT(d["components"]["TimeServer"]["TimeServerUnix"].get<int>(), 1700000000);

    const std::string firstId = Pref(d, "DataUser_Firebase_ID");
    const json& users = d["services"]["cloud"]["users"];
    ASSERT_EQ(users.size(), 1u);
    // Must be known before the lookups below: reading a missing key of a const JSON object is
    // undefined.
    ASSERT_TRUE(users.contains(firstId));
    EXPECT_EQ(users[firstId]["DataUser"]["isBanned"], "f");
    // Written once, so they wait for the game scene's first start: never left empty for good.
    EXPECT_EQ(users[firstId]["DataUser"]["Nickname"], Pref(d, "DataUser_Name"));
    EXPECT_EQ(users[firstId]["Time"]["Reg_data"], Pref(d, "DataUser_Date_Registration"));
    EXPECT_NE(Pref(d, "DataUser_Name"), "");
    EXPECT_EQ(users[firstId]["User"]["FB_ID"], firstId);
    EXPECT_TRUE(users[firstId]["Time"]["TimePlayed"].is_number()) << "the periodic record follows the first";

    // The next run signs in as the same anonymous user: still one record, its first nodes untouched.
    const json first = users[firstId];
    // Assigning to `d` replaces the document that `users` refers to. That is why `first` is a copy
    // and `again` is taken anew below.
    d = Play("wait 4\n");
    EXPECT_EQ(Pref(d, "DataUser_Firebase_ID"), firstId);
    // The flag of the first run holds the first-time record back, while the sign-in itself happens
    // again.
    EXPECT_EQ(Count(d, "Firebase - Save First Data"), 0);
    EXPECT_TRUE(LogHas(d, "Firebase - User signed in successfully:  (" + firstId + ")"));
    const json& again = d["services"]["cloud"]["users"];
    ASSERT_EQ(again.size(), 1u);
    ASSERT_TRUE(again.contains(firstId));
    EXPECT_EQ(again[firstId]["DataUser"], first["DataUser"]);
    EXPECT_EQ(again[firstId]["Time"]["Reg_data"], first["Time"]["Reg_data"]);
    // Refreshed by the second run with the time the first one played.
    EXPECT_GT(again[firstId]["Time"]["TimePlayed"].get<int>(), first["Time"]["TimePlayed"].get<int>());
}

TEST_F(StartupTest, ARunWhoseFirstRecordFailedWritesItAtTheNextStartIntoTheSameRecord) {
    json d = Play("services fault cloud http500\nwait 4\n");
    const std::string id = Pref(d, "DataUser_Firebase_ID");
    // The flag is not stored as 0 but stays unwritten, which the next start treats the same way.
    EXPECT_EQ(Pref(d, "FirebaseFirstSetData"), "(absent)");
    EXPECT_TRUE(d["services"]["cloud"].empty());

    // The fault was part of the first script and is not kept in the profile, so this run meets a
    // working database.
    d = Play("wait 4\n");
    EXPECT_EQ(Pref(d, "FirebaseFirstSetData"), "1");
    EXPECT_EQ(Count(d, "Firebase - Save First Data"), 1);
    const json& users = d["services"]["cloud"]["users"];
    // One user and not two: the account of the failed run was kept, so the repeated record lands
    // under the same id.
    ASSERT_EQ(users.size(), 1u);
    ASSERT_TRUE(users.contains(id));
    EXPECT_EQ(users[id]["DataUser"]["Nickname"], Pref(d, "DataUser_Name"));
    EXPECT_EQ(users[id]["DataUser"]["isBanned"], "f");
    EXPECT_EQ(users[id]["Time"]["Reg_data"], Pref(d, "DataUser_Date_Registration"));
}

// Two ids come apart here. DataUser_Firebase_ID keeps the first account for good, while the cloud
// path and accounts.json follow the replacement.
TEST_F(StartupTest, AnAccountTheServerNoLongerKnowsIsReplacedAndTheNewRecordGetsThePeriodicNodes) {
    json d = Play("wait 4\n");
    const std::string firstId = Pref(d, "DataUser_Firebase_ID");
    ASSERT_NE(firstId, "(absent)");
    // The server's data is lost: neither of the kept accounts is known any more.
    std::filesystem::remove_all(dir.Path() / "profile" / "services");

    d = Play("wait 4\n");
    EXPECT_TRUE(LogHas(d, "Signed in as: "));
    EXPECT_EQ(Pref(d, "DataUser_Firebase_ID"), firstId);
    const json& users = d["services"]["cloud"]["users"];
    ASSERT_EQ(users.size(), 1u);
    // With exactly one user, as just asserted, the first key is the new account's id.
    const std::string newId = users.begin().key();
    EXPECT_NE(newId, firstId);
    const json& record = users.begin().value();
    // The flag in the profile still says that the first-time record was written, so the new
    // account receives no name and no registration date.
    EXPECT_FALSE(record["DataUser"].contains("Nickname"));
    EXPECT_FALSE(record["Time"].contains("Reg_data"));
    EXPECT_EQ(record["User"]["FB_ID"], firstId);

    // The new account is the one kept from now on.
    d = Play("wait 4\n");
    // A second replacement would show as another id here; finding newId proves that the new
    // credentials were saved.
    ASSERT_EQ(d["services"]["cloud"]["users"].size(), 1u);
    EXPECT_TRUE(d["services"]["cloud"]["users"].contains(newId));
}

TEST_F(StartupTest, TheKeptCredentialsStayInTheirOwnPrivateFile) {
    const json d = Play("wait 4\n");
    const auto file = dir.Path() / "profile" / "accounts.json";
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link would be reported as a link and fail the
    // regular-file check; stat would follow it.
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask 07777 takes in the set-id and sticky bits besides the permissions. 0600 lets the
    // owner read and write, and nobody else.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const json kept = json::parse(testing::ReadFile(file));
    EXPECT_EQ(kept["cloud"]["id"], Pref(d, "DataUser_Firebase_ID"));
    EXPECT_TRUE(LogHas(d, "Signed in as: " + kept["services"]["id"].get<std::string>()));
    // The tokens appear nowhere else: not in the profile, the log, the analytics or the dump.
    const std::string texts[] = {d.dump(), testing::ReadFile(dir.Path() / "profile" / "logs" / "game.log"),
                                 testing::ReadFile(dir.Path() / "profile" / "analytics.jsonl"),
                                 testing::ReadFile(dir.Path() / "profile" / "prefs.db")};
    for (const char* kind : {"cloud", "services"}) {
        const std::string token = kept[kind]["token"];
        // The length matters for the search below too: an empty token would be found at position 0
        // of any text.
        ASSERT_GE(token.size(), 32u);
        for (const std::string& text : texts) EXPECT_EQ(text.find(token), std::string::npos) << kind;
    }

    // Deleting the account wipes the profile, the kept credentials with it: the next start is a new player.
    const json deleted = Play("wait 4\ncall InitFirebase.FB_DestroyUser\nwait 1\n");
    EXPECT_TRUE(LogHas(deleted, "Firebase - User deleted successfully."));
    EXPECT_FALSE(std::filesystem::exists(file));
    const json next = Play("wait 4\n");
    // A new id shows that nothing of the old account was left to sign in with.
    EXPECT_NE(Pref(next, "DataUser_Firebase_ID"), kept["cloud"]["id"].get<std::string>());
    EXPECT_EQ(json::parse(testing::ReadFile(file))["cloud"]["id"], Pref(next, "DataUser_Firebase_ID"));
}

TEST_F(StartupTest, TheRecordIsRefreshedEveryNinetySeconds) {
    json d = Play("wait 94\n");
    EXPECT_EQ(Count(d, "Firebase - Save First Data"), 1);
    // One at sign-in and one 90 s later; 94 s leave no room for a third.
    EXPECT_EQ(Count(d, "Firebase - Save Data"), 2);
    const json& users = d["services"]["cloud"]["users"];
    ASSERT_EQ(users.size(), 1u);
    // Both the game scene's tick and the cloud's own advance the time played.
    EXPECT_GE(users.begin().value()["Time"]["TimePlayed"].get<int>(), 90);
}

TEST_F(StartupTest, AnOutageHoldsTheStartSceneUntilARetrySucceeds) {
    // The fault comes before the first wait, so the very first probe already fails. The second
    // dump is taken 2.9 s after the press, just short of the 3 s after which the retry probes.
    json d = Play(
        "services fault probe refuse\n"
        "wait 3\n"
        "dump \"" +
        File("offline.json") +
        "\"\n"
        "services fault probe none\n"
        "press InternetAccess.Button\n"
        "wait 2.9\n"
        "dump \"" +
        File("retrying.json") +
        "\"\n"
        "wait 4\n");
    const json offline = Read("offline.json");
    EXPECT_EQ(offline["scene"], "Start");
    EXPECT_TRUE(Active(offline, "InternetAccess", "PopupNoInternet"));
    EXPECT_TRUE(Active(offline, "InternetAccess", "Button"));
    // The loading popup stays under the other one, as it goes with a successful start, which has
    // not happened yet.
    EXPECT_TRUE(Active(offline, "InternetAccess", "PoppupLoading"));
    EXPECT_EQ(Count(offline, "IAccess - InitOther"), 0);
    const json retrying = Read("retrying.json");
    EXPECT_EQ(retrying["scene"], "Start");
    // Pressing hides the control at once, before the probe has shown whether the network is back.
    EXPECT_FALSE(Active(retrying, "InternetAccess", "Button"));
    // The script ends 6.9 s after the press: the probe goes out at 3 s and the delay and half fade
    // add 2 s, so Main is reached at about 5 s.
    EXPECT_EQ(d["scene"], "Main");
    EXPECT_FALSE(Active(d, "InternetAccess", "PopupNoInternet"));
    EXPECT_EQ(Count(d, "IAccess - InitOther"), 1);

    // Later in the game the network goes: the popup comes back over Main, and nothing starts again.
    d = Play("wait 4\nnet off\nwait 6\ndump \"" + File("gone.json") +
             "\"\nnet on\npress InternetAccess.Button\nwait 4\n");
    const json gone = Read("gone.json");
    // Six seconds without network outlast the 5 s probe period, so the loss is noticed; the scene
    // stays as it is.
    EXPECT_EQ(gone["scene"], "Main");
    EXPECT_TRUE(Active(gone, "InternetAccess", "PopupNoInternet"));
    EXPECT_FALSE(Active(d, "InternetAccess", "PopupNoInternet"));
    // The log belongs to this second run, so the count is 1 and not 2, even after an outage and a
    // retry.
    EXPECT_EQ(Count(d, "IAccess - InitOther"), 1);
}

// Each case breaks one part of the services and checks two things where they apply: what the game
// falls back on, and that it still reaches Main.
TEST_F(StartupTest, EachFaultFallsBackAsItsServiceShould) {
    struct Case {
        const char* name;
        std::string faults;
        std::function<void(const json&)> check;
    };
    const Case cases[] = {
        {"services 1 and 2 fail, service 3 answers",
         "services fault geo1 http500\nservices fault geo2 garbage\nservices geo Russia 192.0.2.9\n",
         [](const json& d) {
             // Two different failures in a row, a status 500 and a body that is not JSON, both
             // pass the turn until the third service is asked.
             EXPECT_EQ(Pref(d, "Data_Country"), "Russia");
             EXPECT_EQ(Pref(d, "Data_Country_IP"), "192.0.2.9");
             EXPECT_TRUE(LogHas(d, "{InitIP} - Used Three Server"));
         }},
        {"service 1 answers nested too deep: refused like garbage, service 2 answers",
         "services fault geo1 json {\"ip\": \"192.0.2.1\", \"country_name\": \"Narnia\", \"x\": " +
             std::string(100000, '[') + std::string(100000, ']') + "}\nservices geo Russia 192.0.2.9\n",
         [](const json& d) {
             // The body names a country before the deep part, so Narnia would win if the answer
             // were read in part. 100000 levels are far over the limit of 64, and the whole answer
             // is dropped.
             EXPECT_EQ(Pref(d, "Data_Country"), "Russia");
             EXPECT_TRUE(LogHas(d, "{InitIP} - not a JSON object: nested deeper than 64 levels"));
         }},
        {"all three fail: nothing is written",
         "services fault geo1 garbage\nservices fault geo2 refuse\nservices fault geo3 empty\n",
         [](const json& d) {
             EXPECT_EQ(d["scene"], "Main") << "the start-up does not wait for the lookup";
             EXPECT_EQ(Pref(d, "Data_Country"), "(absent)");
             EXPECT_EQ(Pref(d, "Data_Country_IP_Duplicate"), "(absent)");
         }},
        {"none knows: the fallback row",
         "services fault geo1 json {}\nservices fault geo2 json {\"status\":\"fail\"}\nservices fault geo3 "
         "json {}\n",
         [](const json& d) {
             // All three answered but named no country, which differs from the case above: here
             // the fallback values are written, there nothing is.
             EXPECT_EQ(Pref(d, "Data_Country_IP"), "NotFindIP");
             EXPECT_EQ(Pref(d, "Data_Country"), "Other");
             EXPECT_EQ(Pref(d, "Data_Country_Currency"), "USD");
         }},
        {"the time service answers 500, then a fixed time", "services fault time http500\n",
         [](const json& d) {
             const json& t = d["components"]["TimeServer"];
             // isLoaded turns true after a failure as well: it says that the request has ended,
             // and the error flags and the 0 tell how.
             EXPECT_TRUE(t["isHttpError"].get<bool>());
             EXPECT_TRUE(t["isLoaded"].get<bool>());
             EXPECT_EQ(t["TimeServerUnix"], 0);
         }},
        {"sign-in refused: no services instance, no cloud record", "services fault auth http500\n",
         [](const json& d) {
             EXPECT_FALSE(d["components"].contains("ServicesLogin")) << "not kept beyond the start scene";
             // The cloud's status answers through the same service: the check already fails.
             EXPECT_TRUE(
                 LogHas(d, "Firebase - Could not resolve all Firebase dependencies: UnavailableOther"));
             // Without the check there is no sign-in to the cloud, hence no record and no
             // first-time flag.
             EXPECT_TRUE(d["services"]["cloud"].empty());
             EXPECT_EQ(Pref(d, "FirebaseFirstSetData"), "(absent)");
         }},
        {"the database refuses writes: the game goes on", "services fault cloud http500\n",
         [](const json& d) {
             EXPECT_EQ(d["scene"], "Main");
             EXPECT_TRUE(d["services"]["cloud"].empty());
             // Not marked written: the next start writes the first-time record again.
             EXPECT_EQ(Pref(d, "FirebaseFirstSetData"), "(absent)");
             EXPECT_TRUE(LogHas(d, "Firebase - The first record was not stored (HTTP 500"));
         }},
        {"the configuration is garbage: empty lists, the game goes on", "services fault config garbage\n",
         [](const json& d) {
             EXPECT_EQ(d["scene"], "Main");
             EXPECT_TRUE(d["components"]["AppRemoteConfig"]["List_PayoutCountry"]["payout_country"].empty());
             // The fetch is repeated after a bad answer, so a configuration mended later would
             // still be picked up.
             EXPECT_GE(Count(d, "RConfig - Update"), 2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new player: a country or flag kept from the case before would hide
        // what this one writes.
        std::filesystem::remove_all(dir.Path() / "profile");
        // The faults stand before the first wait and so hold from the start of the run.
        c.check(Play(c.faults + "wait 4\n"));
    }
}

TEST_F(StartupTest, AHeldRequestTimesOutAfterItsOwnTimeOutWhileEveryOtherOneIsAnswered) {
    // As in real time: nothing held ends before its 3 s, and what the server answers meanwhile arrives.
    UseRequestTimeout(3);
    struct Case {
        const char* name;
        std::string faults;
        std::string script;  // after the first dump at 2.5 s
        std::function<void(const json& early, const json& end)> check;
    };
    const Case cases[] = {
        {"the probe: the popup after the time-out; cleared, the retry goes through",
         "services fault probe timeout\n",
         "wait 1\ndump \"" + File("late.json") +
             "\"\nservices fault probe none\npress InternetAccess.Button\nwait 7\n",
         [this](const json& early, const json& end) {
             // At 2.5 s the probe is neither answered nor failed, so there is no popup yet. The
             // late dump at 3.5 s lies past the 3 s time-out and shows it.
             EXPECT_FALSE(Active(early, "InternetAccess", "PopupNoInternet"));
             const json late = Read("late.json");
             EXPECT_TRUE(Active(late, "InternetAccess", "PopupNoInternet"));
             EXPECT_TRUE(LogContains(late, "Request timeout"));
             EXPECT_EQ(end["scene"], "Main");
             EXPECT_EQ(Count(end, "IAccess - InitOther"), 1);
         }},
        {"geolocation: service 1 refuses, service 2 is held, service 3 answers after its time-out",
         "services fault geo1 refuse\nservices fault geo2 timeout\nservices geo Russia 192.0.2.9\n",
         "wait 1.5\n",
         [](const json& early, const json& end) {
             // Service 1 refused at once, so the wait is for service 2. Its time-out at about 3 s
             // hands over to service 3, well before the end at 4 s.
             EXPECT_EQ(Pref(early, "Data_Country"), "(absent)");
             EXPECT_EQ(Pref(end, "Data_Country"), "Russia");
             EXPECT_TRUE(LogHas(end, "{InitIP} - Used Three Server"));
         }},
        {"sign-in held: the game goes on to Main, the sign-in fails after its time-out",
         "services fault auth timeout\n", "wait 2\n",
         [](const json& early, const json& end) {
             const std::string failed =
                 "Firebase - Could not resolve all Firebase dependencies: UnavailableOther";
             EXPECT_EQ(end["scene"], "Main");
             // The line must be missing early and present at the end; together the two checks
             // place the failure between 2.5 s and 4.5 s.
             EXPECT_FALSE(LogHas(early, failed));
             EXPECT_TRUE(LogHas(end, failed));
             EXPECT_FALSE(LogHas(end, "Signed in as: "));
         }},
        {"the time service held: not loaded until the first time-out", "services fault time timeout\n",
         "wait 4\n",
         [](const json& early, const json& end) {
             // Unlike an error status, a time-out sets isNetworkError. isLoaded again waits for
             // the request to end, whichever way it does.
             EXPECT_FALSE(early["components"]["TimeServer"]["isLoaded"].get<bool>());
             EXPECT_TRUE(end["components"]["TimeServer"]["isNetworkError"].get<bool>());
             EXPECT_TRUE(end["components"]["TimeServer"]["isLoaded"].get<bool>());
             EXPECT_TRUE(LogHas(end, "TimeServer - (<color=yellow>Network Error</color>) ->Request timeout"));
             EXPECT_EQ(end["scene"], "Main");
         }},
        {"the configuration held: empty lists, the game goes on", "services fault config timeout\n",
         "wait 2\n",
         [](const json&, const json& end) {
             EXPECT_EQ(end["scene"], "Main");
             EXPECT_TRUE(
                 end["components"]["AppRemoteConfig"]["List_PayoutCountry"]["payout_country"].empty());
             // A held request blocks nothing but itself, even for another request to the same
             // service.
             EXPECT_TRUE(LogHas(end, "Signed in as: ")) << "the sign-in on the same service was answered";
         }},
        {"the cloud database held: nothing written, the game goes on", "services fault cloud timeout\n",
         "wait 2\n",
         [](const json&, const json& end) {
             EXPECT_EQ(end["scene"], "Main");
             EXPECT_TRUE(end["services"]["cloud"].empty());
             // The sign-in does not go through the database, so it succeeds while the writes hang.
             EXPECT_TRUE(LogHas(end, "Firebase - User signed in successfully: "));
         }},
        {"analytics held, then cleared: the batch goes again and arrives",
         "services fault analytics timeout\n",
         "wait 1\ndump \"" + File("late.json") + "\"\nservices fault analytics none\nwait 10\n",
         [this](const json& early, const json& end) {
             EXPECT_TRUE(early["services"]["analytics"].empty());
             // At 3.5 s the first try has timed out and the server still has nothing. The next try
             // follows a pause of 5 s, which the final wait of 10 s covers.
             EXPECT_TRUE(Read("late.json")["services"]["analytics"].empty());
             EXPECT_FALSE(end["services"]["analytics"].empty());
             EXPECT_EQ(end["scene"], "Main");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.Path() / "profile");
        // The early dump falls at the same moment in every case, 2.5 s in; the case's own steps
        // continue from there.
        const json end = Play(c.faults + "wait 2.5\ndump \"" + File("early.json") + "\"\n" + c.script);
        c.check(Read("early.json"), end);
    }
}

// The version and the payout list come from one answer, so the test swaps the served file twice
// and watches the panel appear and go.
TEST_F(StartupTest, TheConfigurationIsFetchedEveryTwoSecondsAndANewerVersionOffersTheUpdate) {
    std::ofstream(dir.Path() / "newer.json")
        << R"({"game_version_Android": 999, "game_payout_data": {"payout_country": [{"Country": "Other", "Min": 1, "Max": 3, "ToUSD": 0.1, "NeedWatch": 1}]}})";
    std::ofstream(dir.Path() / "same.json") << R"({"game_version_Android": 10})";
    // Each wait of 2.1 s is longer than the 2 s period, so at least one fetch sees the new file
    // before the next step.
    json d = Play("wait 4\nservices config \"" + File("newer.json") + "\"\nwait 2.1\ndump \"" +
                  File("newer-dump.json") + "\"\nservices config \"" + File("same.json") + "\"\nwait 2.1\n");
    const json newer = Read("newer-dump.json");
    EXPECT_TRUE(Active(newer, "AppRemoteConfig", "UpdatePanel"));
    EXPECT_EQ(newer["components"]["AppRemoteConfig"]["appVersionRemote"], 999);
    // One row instead of the six of the default configuration: the new list replaces the old one
    // and is not added to it.
    EXPECT_EQ(newer["components"]["AppRemoteConfig"]["List_PayoutCountry"]["payout_country"].size(), 1u);
    EXPECT_EQ(newer["services"]["config"]["game_version_Android"], 999);
    EXPECT_FALSE(Active(d, "AppRemoteConfig", "UpdatePanel")) << "the build's own version hides it";
    // From the start-up step at about 0 s: a fetch at once and every 2 s.
    const int fetches = Count(d, "RConfig - Update");
    // The script lasts 4 + 2.1 + 2.1 = 8.2 s. Fetches at about 0, 2, 4, 6 and 8 s make five, or
    // four if the last one slips past the end.
    EXPECT_GE(fetches, 4);
    EXPECT_LE(fetches, 5);
}

TEST_F(StartupTest, AConfigurationFileNestedTooDeepIsABadLineNotACrash) {
    std::ofstream(dir.Path() / "deep.json")
        << R"({"game_promocode": )" << std::string(100000, '[') << std::string(100000, ']') << "}";
    // The expected exit status is 2: the run ends with an error of the script, in an orderly way,
    // although the file nests 100000 levels deep.
    Play("wait 1\nservices config \"" + File("deep.json") + "\"\nwait 1\n", 2);
}

TEST_F(StartupTest, EventsRecordedOfflineArriveOnceWhenTheNetworkReturns) {
    // Two taps are made without network, and after its return the analytics service still refuses
    // for 2 s. The events thus have to outlast both kinds of failure and arrive without being
    // doubled by the repeated tries.
    json d = Play(
        "wait 4\n"
        "net off\n"
        "call EngineClicker.AttackEnemy\n"
        "wait 0.2\n"
        "call EngineClicker.AttackEnemy\n"
        "wait 3\n"
        "dump \"" +
        File("offline.json") +
        "\"\n"
        "net on\n"
        "services fault analytics http500\n"
        "wait 2\n"
        "services fault analytics none\n"
        // Each failed try doubles the pause before the next (5 s, 10 s, 20 s).
        "wait 25\n");
    const json offline = Read("offline.json");
    // What the server had before the outage, so that growth can be told from events that were
    // already there.
    const std::size_t before = offline["services"]["analytics"].size();
    const json& events = d["services"]["analytics"];
    std::set<std::string> ids;
    int stars = 0;
    for (const auto& e : events) {
        ids.insert(e["id"].get<std::string>());
        // A comparison counts as 0 or 1, so this adds up the events of that name.
        stars += e["name"] == "DataUser_CurrencyStar";
    }
    // The set drops repeated ids, so equal sizes mean that no batch was stored twice.
    EXPECT_EQ(ids.size(), events.size()) << "no event counted twice";
    EXPECT_GT(events.size(), before);
    EXPECT_GE(stars, 2) << "the taps made offline arrived";
    // Every event recorded before the network came back arrived (the last second's may still wait): an
    // event's id ends in its place in the queue.
    std::set<std::uint64_t> places;
    // The place is the number after the colon: an id ending in ":17" was the eighteenth event,
    // counting from 0.
    for (const std::string& id : ids) places.insert(std::stoull(id.substr(id.find(':') + 1)));
    const std::size_t recorded = offline["analytics"].size();
    // Without this an empty queue would let the loop below pass with nothing checked.
    ASSERT_GT(recorded, 0u);
    // Looks for every place from 0 on, so a gap in the middle is found as well as a missing end.
    for (std::uint64_t i = 0; i < recorded; ++i)
        EXPECT_TRUE(places.count(i)) << "event " << i << " is missing";
    std::ifstream queue(dir.Path() / "profile" / "analytics.jsonl");
    std::size_t lines = 0;
    for (std::string line; std::getline(queue, line);) ++lines;
    // The local queue holds one event a line and may be ahead of the server, never behind it.
    EXPECT_LE(events.size(), lines);
}

}  // namespace
}  // namespace gorlanth
