// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ostream>

#include "core/PrefKeys.h"
#include "platform/ui/Label.h"
#include "services/InitFirebase.h"
#include "support/OnlineFixture.h"

namespace gorlanth {
namespace {

// Drives an InitFirebase component through sign-in, its records, time counting and account
// deletion, with a fake cloud in place of the real one. Start has to come before SignIn, since it
// creates the component and calls FakeStart, which asks for the prerequisite check that SignIn
// then answers. What the component writes collects in cloud.writes in the order of issue; Paths
// and ValueAt read that list back. The profile in prefs is the other shared state: the constructor
// fills it, and the tests change its flag and id before Start to play a later launch.
class InitFirebaseTest : public ::testing::Test, protected testing::OnlineFixture {
  protected:
    // The values are distinct so that a test can tell which key a cloud node was filled from: 777
    // has to come back under User/CurrencyStar and 9 under Time/TimePlayed.
    InitFirebaseTest() {
        Write(prefs, keys::DataUser_Name, "Player_123456");
        Write(prefs, keys::DataUser_Date_Registration, "01.02.2026 10:11:12");
        Write(prefs, keys::DataUser_CurrencyStar, 777);
        Write(prefs, keys::DataUser_TimePlayed, 9);
    }
    // The returned reference lasts until the component's object is destroyed. One frame runs
    // before FakeStart, which is called by hand because this scene has no InternetAccess to start
    // the services.
    InitFirebase& Start() {
        InitFirebase* f = nullptr;
        LoadScene([&](Engine& e) {
            f = &e.CreateObject("InitFirebase").AddComponent<InitFirebase>();
            f->UserID = &e.CreateObject("UID").AddComponent<Label>();
        });
        RunFrames(1);
        f->FakeStart();
        return *f;
    }
    /// Answers the prerequisite check and the sign-in as the cloud would.
    void SignIn(const std::string& id) {
        // A fatal assertion leaves just this helper, not the calling test, but it does keep back()
        // from being used on an empty list.
        ASSERT_FALSE(cloud.checks.empty());
        // The newest check is the one to answer: a test that starts several components in turn
        // leaves the older checks in the list.
        cloud.checks.back()(DependencyStatus::Available);
        cloud.FinishSignIn(id);
    }
    std::vector<std::string> Paths() const {
        std::vector<std::string> out;
        for (const auto& w : cloud.writes) out.push_back(w.path);
        return out;
    }
    // The last write to a path wins, so a node written by both records reads as the periodic one
    // left it. A path never written gives a null JSON value, which callers can test for.
    nlohmann::json ValueAt(const std::string& path) const {
        nlohmann::json v;
        for (const auto& w : cloud.writes)
            if (w.path == path) v = w.value;
        return v;
    }
};

// The fake completes writes at once unless told to hold them, so after SignIn both records are
// already stored and the flag is set.
TEST_F(InitFirebaseTest, TheFirstSignInOnADeviceWritesTheFirstTimeRecordThenThePeriodicOne) {
    InitFirebase& f = Start();
    EXPECT_TRUE(Logged("Firebase - Initialization"));
    SignIn("uid-0123456789abcdef");
    // The last word begins with U+0421, the Cyrillic letter that looks like a Latin C. Typed as a
    // plain C, the text would no longer match the logged line.
    EXPECT_TRUE(Logged("Firebase - \u0421onnected"));
    // The label shows the first nine characters of the id, "uid-01234", while the profile and the
    // paths carry it whole.
    EXPECT_EQ(f.UserID->Text(), "UID: uid-01234");
    EXPECT_EQ(Read(prefs, keys::FirebaseFirstSetData), 1);
    EXPECT_EQ(Read(prefs, keys::DataUser_Firebase_ID), "uid-0123456789abcdef");
    const auto paths = Paths();
    // Writes 0 to 23 are the first-time record and 24 to 44 the periodic one. The fixed indexes
    // below rest on this split, so a node added to either record moves them.
    ASSERT_EQ(paths.size(), 24u + 21u);
    EXPECT_EQ(paths.front(), "users/uid-0123456789abcdef/DataUser/Nickname");
    EXPECT_EQ(paths[23], "users/uid-0123456789abcdef/Time/TimePlayed");
    EXPECT_EQ(paths[24], "users/uid-0123456789abcdef/DataUser/Version");
    EXPECT_EQ(paths.back(), "users/uid-0123456789abcdef/Time/GameOpened");
    EXPECT_EQ(cloud.writes[0].value, "Player_123456");
    EXPECT_EQ(cloud.writes[2].value, "f");
    EXPECT_EQ(cloud.writes[3].value, "0") << "first-time counters are texts";
    EXPECT_EQ(cloud.writes[23].value, 9) << "time played is an integer";
    EXPECT_EQ(ValueAt("users/uid-0123456789abcdef/User/CurrencyStar"), 777);
    EXPECT_EQ(ValueAt("users/uid-0123456789abcdef/User/FB_ID"), "uid-0123456789abcdef");
    EXPECT_TRUE(Logged("Firebase - User signed in successfully:  (uid-0123456789abcdef)"));

    // Every 90 s the periodic record again, and only it.
    cloud.writes.clear();
    // 89.9 s and then 0.2 s more close in on the 90 s period from both sides: nothing just before
    // it, one full record just after.
    RunSeconds(89.9);
    EXPECT_TRUE(cloud.writes.empty());
    RunSeconds(0.2);
    EXPECT_EQ(cloud.writes.size(), 21u);
}

// One way the database can answer the first-time record, with the flag expected afterwards. The
// flag also tells whether the failure line has to be in the log.
struct FirstRecordCase {
    const char* name;
    std::size_t failing;  // the write of the first-time record that fails; past the end: none
    int flag;
};
/// A case prints as its name in test listings, not as its bytes.
void PrintTo(const FirstRecordCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstRecordTest : public InitFirebaseTest, public ::testing::WithParamInterface<FirstRecordCase> {};

TEST_P(FirstRecordTest, CountsAsWrittenOnlyOnceTheDatabaseStoredEveryNodeOfIt) {
    const FirstRecordCase& c = GetParam();
    // Has to be set before SignIn, because the writes go out during it and would otherwise be
    // completed on the spot.
    cloud.holdWrites = true;
    Start();
    SignIn("uid-a");
    // All 45 writes are out although none has been answered: the periodic record does not wait for
    // the first-time one.
    ASSERT_EQ(cloud.writes.size(), 24u + 21u);
    // Stored at once, so that the periodic record written meanwhile carries it.
    EXPECT_EQ(Read(prefs, keys::DataUser_Firebase_ID), "uid-a");
    // The answers may come in any order; the flag waits for the last of them.
    for (std::size_t i = 24; i-- > 0;) {
        // The loop runs from write 23 down to 0 and looks at the flag before each answer, so the
        // last look comes with one answer still open. Writes 24 to 44 stay unanswered throughout,
        // which shows that the flag does not depend on them.
        EXPECT_EQ(Read(prefs, keys::FirebaseFirstSetData), 0) << i;
        cloud.writes[i].task.Complete(i == c.failing ? TaskOutcome::Failure("HTTP 500")
                                                     : TaskOutcome::Success());
    }
    EXPECT_EQ(Read(prefs, keys::FirebaseFirstSetData), c.flag);
    EXPECT_EQ(Logged("Firebase - The first record was not stored (HTTP 500); it is written again at the next "
                     "sign-in."),
              c.flag == 0);
}

// As the answers come from the highest index down, 23 fails first, 20 on the way and 0 last. Index
// 24 matches no write of the loop, so everything succeeds.
INSTANTIATE_TEST_SUITE_P(Answers, FirstRecordTest,
                         ::testing::Values(FirstRecordCase{"AllStored", 24, 1},
                                           FirstRecordCase{"NicknameRefused", 0, 0},
                                           FirstRecordCase{"RegistrationDateRefused", 20, 0},
                                           FirstRecordCase{"LastNodeRefused", 23, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InitFirebaseTest, AFirstRecordNotStoredIsWrittenAgainAtTheNextSignIn) {
    // What a failed first start leaves: the id kept, the flag not set.
    Write(prefs, keys::DataUser_Firebase_ID, "uid-a");
    Start();
    SignIn("uid-a");
    // The kept id alone does not count as a finished first record; the missing flag is what brings
    // all 24 nodes back.
    ASSERT_EQ(cloud.writes.size(), 24u + 21u);
    EXPECT_EQ(cloud.writes[0].path, "users/uid-a/DataUser/Nickname");
    EXPECT_EQ(ValueAt("users/uid-a/Time/Reg_data"), "01.02.2026 10:11:12");
    EXPECT_EQ(Read(prefs, keys::FirebaseFirstSetData), 1);
}

TEST_F(InitFirebaseTest, ALaterAccountGetsOnlyThePeriodicNodesWithTheFirstId) {
    Write(prefs, keys::FirebaseFirstSetData, 1);
    Write(prefs, keys::DataUser_Firebase_ID, "first-account");
    Start();
    SignIn("second-account");
    EXPECT_EQ(cloud.writes.size(), 21u);
    // The path follows the account signed in now, whereas FB_ID comes from the profile and still
    // names the first one.
    EXPECT_EQ(ValueAt("users/second-account/User/FB_ID"), "first-account");
    EXPECT_TRUE(ValueAt("users/second-account/DataUser/Nickname").is_null());
}

TEST_F(InitFirebaseTest, WithoutPrerequisitesOrSignInOnlyTimeIsCounted) {
    struct Case {
        const char* name;
        std::function<void(FakeCloud&)> answer;
        std::string error;
    };
    const Case cases[] = {
        {"unavailable", [](FakeCloud& c) { c.checks.back()(DependencyStatus::UnavailableUpdating); },
         "Firebase - Could not resolve all Firebase dependencies: UnavailableUpdating"},
        {"sign-in failed",
         [](FakeCloud& c) {
             // The check is answered first because the sign-in is requested after it; before that
             // there is no new entry in signIns to complete.
             c.checks.back()(DependencyStatus::Available);
             c.signIns.back().Complete(TaskOutcome::Failure("HTTP 500"));
         },
         "Firebase - SignInAnonymously encountered an error: HTTP 500"},
        {"sign-in cancelled",
         [](FakeCloud& c) {
             c.checks.back()(DependencyStatus::Available);
             c.signIns.back().Complete({TaskStatus::Cancelled, ""});
         },
         "Firebase - SignInAnonymously was canceled."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The component of the previous case has to go, and both counters return to zero, or its
        // seconds would be added to those of this case.
        if (InitFirebase* old = InitFirebase::Instance) engine.Destroy(old->Object());
        Write(prefs, keys::DataUser_TimePlayed, 0);
        Write(prefs, keys::DataUser_TimePlayed_Total, 0);
        cloud.writes.clear();
        InitFirebase& f = Start();
        c.answer(cloud);
        // Slightly more than three seconds, so the third whole second has been counted and the
        // fourth has not.
        RunSeconds(3.05);
        EXPECT_EQ(Read(prefs, keys::DataUser_TimePlayed), 3);
        EXPECT_EQ(Read(prefs, keys::DataUser_TimePlayed_Total), 3);
        EXPECT_TRUE(cloud.writes.empty());
        EXPECT_EQ(Errors().back(), c.error);
        // The developer switch does nothing without a user, and clears itself.
        f.BDestroyUser = true;
        RunFrames(1);
        EXPECT_FALSE(f.BDestroyUser);
        EXPECT_TRUE(cloud.deletes.empty());
    }
}

TEST_F(InitFirebaseTest, DeletingTheAccountWipesTheProfileAndQuitsOnlyOnSuccess) {
    InitFirebase& f = Start();
    SignIn("uid-1");
    f.BDestroyUser = true;
    RunFrames(1);
    ASSERT_EQ(cloud.deletes.size(), 1u);
    // A refused deletion has to leave the profile and the running game as they were, so that the
    // player can try again.
    cloud.deletes[0].Complete(TaskOutcome::Failure("offline"));
    EXPECT_TRUE(Logged("Firebase - DeleteAsync encountered an error: offline"));
    EXPECT_TRUE(Has(prefs, keys::DataUser_Name));
    EXPECT_FALSE(engine.QuitRequested());
    // The switch has to be set again for a second try, which adds its own entry, deletes[1], next
    // to the failed one.
    f.BDestroyUser = true;
    RunFrames(1);
    cloud.deletes[1].Complete(TaskOutcome::Success());
    EXPECT_FALSE(Has(prefs, keys::DataUser_Name));
    EXPECT_TRUE(Logged("Firebase - User deleted successfully."));
    EXPECT_TRUE(engine.QuitRequested());
}

}  // namespace
}  // namespace gorlanth
