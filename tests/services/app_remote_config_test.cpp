// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "platform/device/Application.h"
#include "platform/ui/Label.h"
#include "services/AppRemoteConfig.h"
#include "services/ServicesLogin.h"
#include "support/OnlineFixture.h"

namespace gorlanth {
namespace {

// The online fixture supplies the engine, the fake services and store, and the log helpers.
// Protected inheritance still lets the test bodies use them, since TEST_F derives each test from
// this class.
class AppRemoteConfigTest : public ::testing::Test, protected testing::OnlineFixture {
  protected:
    // Returns a component owned by its scene object, so the reference is good only until that
    // object is destroyed.
    AppRemoteConfig& Spawn() {
        // Instance is static and may still name a component from an earlier spawn. It is
        // destroyed, and a frame run, before the new scene loads, so the two never compete.
        if (AppRemoteConfig* old = AppRemoteConfig::Instance) {
            engine.Destroy(old->Object());
            RunFrames(1);
        }
        AppRemoteConfig* c = nullptr;
        LoadScene([&](Engine& e) {
            GameObject& o = e.CreateObject("AppRemoteConfig");
            // Only takes up index 0, so that the next child is Child(1), the one the start test
            // looks at.
            o.AddChild("Child0");
            o.AddChild("Shown by FakeStart").SetActive(false);
            c = &o.AddComponent<AppRemoteConfig>();
            // These references are set after AddComponent returns, so nothing the component does
            // inside that call can rely on them. The panel begins hidden, so seeing it active
            // later means a fetch showed it.
            c->UpdatePanel = &e.CreateObject("UpdatePanel");
            c->UpdatePanel->SetActive(false);
            c->CurrentVersion = &e.CreateObject("Version").AddComponent<Label>();
            c->CurrentVersionMenu = &e.CreateObject("VersionMenu").AddComponent<Label>();
        });
        return *c;
    }
};

TEST_F(AppRemoteConfigTest, StartShowsTheVersionAndFetchesEveryTwoSeconds) {
    AppRemoteConfig& c = Spawn();
    // Runs a frame before FakeStart to prove that merely existing in the scene sends no fetch.
    RunFrames(1);
    EXPECT_TRUE(services.fetches.empty()) << "idle until started";
    c.FakeStart();
    const std::string version = kApplicationVersion;
    EXPECT_EQ(c.CurrentVersion->Text(), "Version - " + version + " (265)");
    EXPECT_EQ(c.CurrentVersionMenu->Text(), version + " (265)");
    EXPECT_EQ(c.appVersionBuild, AppRemoteConfig::VersionNumber(version));
    EXPECT_TRUE(c.Object().Child(1).ActiveSelf());
    EXPECT_TRUE(Logged("RConfig - Start"));
    RunFrames(1);
    EXPECT_EQ(services.fetches.size(), 1u);
    // Both halves are needed: a JSON null also reports itself empty, but only {} is an object.
    EXPECT_TRUE(services.fetches[0].user.empty() && services.fetches[0].user.is_object());
    RunSeconds(6);
    // One fetch on the first frame plus one for each two seconds of the six: 1 + 6 / 2 = 4.
    EXPECT_EQ(services.fetches.size(), 4u);
    EXPECT_EQ(Count("RConfig - Update"), 4);
    // Still one handler after four fetches, so the subscription is made once and not with each
    // fetch.
    EXPECT_EQ(services.FetchCompleted.Count(), 1u);
    engine.Destroy(c.Object());
    RunFrames(1);
    EXPECT_EQ(services.FetchCompleted.Count(), 0u) << "the handler leaves with the component";
    // Long enough for two more fetches if the timer had survived; the count must stay at 4.
    RunSeconds(4);
    EXPECT_EQ(services.fetches.size(), 4u);
}

TEST_F(AppRemoteConfigTest, AppliedFetchesReplaceTheListsAndDriveTheUpdatePanel) {
    AppRemoteConfig& c = Spawn();
    c.FakeStart();
    // The two list keys hold JSON text inside a string, which has to be parsed a second time,
    // while the version is a plain number.
    const nlohmann::json config = {
        {"game_promocode", R"({"promocode":[{"Name":"HYPE1","Reward":500,"Type":"Hype","Ads":"No"}]})"},
        {"game_payout_data",
         R"({"payout_country":[{"Country":"Germany","Min":1,"Max":5,"ToUSD":1.5,"NeedWatch":10},{"Country":"Other"}]})"},
        {"game_version_Android", c.appVersionBuild + 1}};
    // The results are checked with no frame in between, so the handler has to run inside this
    // call.
    services.CompleteFetch(config);
    ASSERT_EQ(c.List_PromoCode.promocode.size(), 1u);
    EXPECT_EQ(c.List_PromoCode.promocode[0].Reward, 500);
    // The second country gives nothing but its name, so missing fields must not reject the entry.
    ASSERT_EQ(c.List_PayoutCountry.payout_country.size(), 2u);
    EXPECT_FLOAT_EQ(c.List_PayoutCountry.payout_country[0].ToUSD, 1.5f);
    EXPECT_EQ(c.List_PayoutCountry.payout_country[1].Country, "Other");
    EXPECT_TRUE(c.UpdatePanel->ActiveSelf()) << "the remote version is newer";

    struct Step {
        nlohmann::json version;
        bool panelBefore, panelAfter;
    };
    // The panel is put into panelBefore first, so a row shows whether the fetch changed it or left
    // it alone. The order matters: the last row leaves the remote version at build + 1, which the
    // check after the loop expects.
    const Step steps[] = {
        {0, true, true},                       // 0 switches the check off
        {nullptr, false, false},               // absent: the same
        {c.appVersionBuild, true, false},      // equal hides it
        {c.appVersionBuild + 1, false, true},  // a panel the player closed comes back
    };
    for (const auto& s : steps) {
        c.UpdatePanel->SetActive(s.panelBefore);
        nlohmann::json cfg = nlohmann::json::object();
        // A null version in the table means the key is left out, not sent as null.
        if (!s.version.is_null()) cfg["game_version_Android"] = s.version;
        services.CompleteFetch(cfg);
        EXPECT_EQ(c.UpdatePanel->ActiveSelf(), s.panelAfter) << s.version;
        EXPECT_TRUE(c.List_PromoCode.promocode.empty()) << "absent keys give empty lists";
    }

    // A key that is not JSON stops the handler there: the later keys wait for the next fetch.
    services.CompleteFetch({{"game_promocode", "{\"promocode\":[{\"Name\":\"A\"}]}"},
                            {"game_payout_data", "not json"},
                            {"game_version_Android", 1}});
    EXPECT_EQ(c.List_PromoCode.promocode.size(), 1u);
    // The version key came after the broken one, so its 1 was not taken. With a build of 210, the
    // remote version stays 211 from the last step.
    EXPECT_EQ(c.appVersionRemote, c.appVersionBuild + 1);
    EXPECT_FALSE(Errors().empty());
}

// Dots are dropped and the remaining digits read as one number, so 2.10 and 2.1.0 both become 210
// and compare as equal.
TEST_F(AppRemoteConfigTest, VersionNumbersAreTheDigitsAlone) {
    EXPECT_EQ(AppRemoteConfig::VersionNumber("2.10"), 210);
    EXPECT_EQ(AppRemoteConfig::VersionNumber("2.1.0"), 210);
    EXPECT_EQ(AppRemoteConfig::VersionNumber("1.0.5"), 105);
}

TEST_F(AppRemoteConfigTest, TheUpdateControlOpensTheStorePageAndQuits) {
    AppRemoteConfig& c = Spawn();
    // Needs no FakeStart and no fetch; the call works on a component that has only been spawned.
    c.OpenUrlGooglePlay();
    EXPECT_EQ(store.opened, std::vector<std::string>{"com.kelvarn.Gorlanth"});
    EXPECT_TRUE(engine.QuitRequested());
}

class ServicesLoginTest : public ::testing::Test, protected testing::OnlineFixture {
  protected:
    // Leaves a registered instance in place, unlike the helper of the other fixture, so calling it
    // twice produces the duplicate that the first test needs.
    ServicesLogin& Spawn() {
        ServicesLogin* s = nullptr;
        LoadScene([&](Engine& e) { s = &e.CreateObject("ServicesLogin").AddComponent<ServicesLogin>(); });
        return *s;
    }
};

TEST_F(ServicesLoginTest, InitialisesSignsInAndOnlyThenRegisters) {
    ServicesLogin& s = Spawn();
    // Initialisation is already requested by the time the scene has loaded, without a frame run
    // here.
    ASSERT_EQ(services.initializations.size(), 1u);
    EXPECT_TRUE(services.signIns.empty());
    // Completing the task does not carry the sequence on by itself in these tests; the frame after
    // it gives it the chance to reach sign-in.
    services.initializations[0].Complete(TaskOutcome::Success());
    RunFrames(1);
    ASSERT_EQ(services.signIns.size(), 1u);
    EXPECT_FALSE(ServicesLogin::Instance);
    services.FinishSignIn("PLAYER-7");
    RunFrames(1);
    EXPECT_EQ(ServicesLogin::Instance.Get(), &s);
    EXPECT_EQ(Count("Signed in as: PLAYER-7"), 1);

    // A second copy subscribes again before it looks at the instance, then goes.
    Ref<ServicesLogin> second = &Spawn();
    // The list grows across spawns, so index 1 is the request of the second copy.
    services.initializations[1].Complete(TaskOutcome::Success());
    RunFrames(1);
    services.FinishSignIn("PLAYER-7");
    RunFrames(2);
    // A Ref turns false once its target is destroyed, where a raw pointer could not be asked.
    EXPECT_FALSE(second) << "the copy's object is gone";
    EXPECT_EQ(ServicesLogin::Instance.Get(), &s);
    // One line from the first sign-in, then two from the second, when both copies were subscribed:
    // 1 + 2 = 3.
    EXPECT_EQ(Count("Signed in as: PLAYER-7"), 3) << "one line from each of the two subscriptions";
}

TEST_F(ServicesLoginTest, AFailureEndsTheSequenceUnregistered) {
    // An instance registered by an earlier test would make the check for an empty Instance fail,
    // so it is removed first and a frame run.
    if (ServicesLogin* old = ServicesLogin::Instance) engine.Destroy(old->Object());
    RunFrames(1);
    Spawn();
    services.initializations[0].Complete(TaskOutcome::Success());
    RunFrames(1);
    services.FailSignIn("Network error");
    RunFrames(1);
    EXPECT_FALSE(ServicesLogin::Instance);
    EXPECT_EQ(Count("Network error"), 1);
    EXPECT_GE(Errors().size(), 2u) << "the failure line and the sequence's unhandled error";

    Spawn();
    services.initializations[1].Complete(TaskOutcome::Failure("init failed"));
    RunFrames(1);
    // The single entry is from the first attempt; a second one would mean the sequence went on
    // after the failure.
    EXPECT_EQ(services.signIns.size(), 1u) << "no sign-in after a failed initialisation";
}

}  // namespace
}  // namespace gorlanth
