// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiTree.h"
#include "services/AppRemoteConfig.h"
#include "services/InitFirebase.h"
#include "services/InitIP.h"
#include "services/InternetAccess.h"
#include "services/SceneTransition.h"
#include "services/Transition.h"
#include "support/OnlineFixture.h"

namespace gorlanth {
namespace {

/// A start scene as the game has it, small: the gate with its fade, popups and retry control, and the
/// services it starts.
class InternetAccessTest : public ::testing::Test, protected testing::OnlineFixture {
  protected:
    // The fade loads its scene by name, so Target has to be registered before a gate can start
    // one.
    InternetAccessTest() {
        engine.RegisterScene("Target", [](Engine& e) { e.CreateObject("TargetRoot"); });
    }
    // Loads the scene as "Start" and returns its gate. With `normal` false the gate skips probing
    // and goes straight to the start-up step.
    InternetAccess& Build(std::vector<std::string> uris, bool normal = true) {
        InternetAccess* gate = nullptr;
        LoadScene(
            [&](Engine& e) {
                GameObject& o = e.CreateObject("InternetAccess");
                gate = &o.AddComponent<InternetAccess>();
                auto& fade = o.AddComponent<SceneTransition>();
                fade.scene = "Target";
                // A duration of 1 s means 0.5 s to full cover, then the load, then 0.5 s back. The
                // times in the tests below are built on this.
                fade.duration = 1;
                gate->PopupNoInternet = &o.AddChild("PopupNoInternet");
                // Popup and retry control begin hidden, so finding them active later proves that
                // the gate showed them.
                gate->PopupNoInternet->SetActive(false);
                GameObject& loading = o.AddChild("PoppupLoading");
                loading.AddChild("Back");
                // The order of the children matters: Back is child 0, and the tests reach the two
                // animators as children 1 and 2.
                loading.AddChild("Spinner").AddComponent<Animator>();
                loading.AddChild("Dots").AddComponent<Animator>();
                gate->PoppupLoading = &loading;
                gate->Button = &o.AddChild("Retry");
                gate->Button->SetActive(false);
                gate->uris = std::move(uris);
                gate->NormalMode = normal;
                e.CreateObject("InitIP").AddComponent<InitIP>();
                e.CreateObject("AppRemoteConfig").AddComponent<AppRemoteConfig>();
                e.CreateObject("InitFirebase").AddComponent<InitFirebase>();
            },
            "Start");
        return *gate;
    }
    // Fails the test when no such request is open, so each use also checks that the gate did ask
    // this address.
    void FinishUrl(const std::string& url, WebResponse r) { ASSERT_TRUE(fake->FinishUrl(url, std::move(r))); }
    // Counts the probes made so far, answered ones included. Searching from position 0 makes it a
    // prefix test, which leaves out the requests of the other services.
    int ProbeRequests() const {
        int n = 0;
        for (const auto& s : fake->Requests()) n += s.info.url.rfind("http://probe", 0) == 0;
        return n;
    }
};

TEST_F(InternetAccessTest, TheFirstAnsweringUrlStartsTheServicesAndTheFadeIntoTheGame) {
    InternetAccess& gate = Build({"http://probe/1", "http://probe/2", "http://probe/3"});
    RunFrames(1);
    EXPECT_EQ(InternetAccess::Instance.Get(), &gate);
    // One open request and not three: the addresses are tried in turn, the next after the previous
    // one failed.
    ASSERT_EQ(OpenUrls(), std::vector<std::string>{"http://probe/1"});
    FinishUrl("http://probe/1", WebResponse::ConnectionFailure("Could not resolve host: probe"));
    RunFrames(1);
    ASSERT_EQ(OpenUrls(), std::vector<std::string>{"http://probe/2"});
    FinishUrl("http://probe/2", WebResponse::Success("OK"));
    // Splits the log at this point: the two lines before it belong to the failed first probe, and
    // the first line after it to the second. Taken any later, the indexes below would point
    // elsewhere.
    const auto before = Lines().size();
    RunFrames(1);
    auto lines = Lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + before - 2, lines.begin() + before),
              (std::vector<std::string>{"[InternetAccess] - URI: http://probe/1 Network Error: True",
                                        "Could not resolve host: probe"}));
    EXPECT_EQ(lines[before], "[InternetAccess] - URI: http://probe/2 Network Error: False");
    EXPECT_EQ(ProbeRequests(), 2) << "the third URL is not asked";
    EXPECT_TRUE(gate.Init);
    EXPECT_EQ(Count("IAccess - InitOther"), 1);
    // No probe is left open; the one request now running is the country lookup, which shows that
    // the gate started InitIP.
    EXPECT_EQ(OpenUrls(), std::vector<std::string>{"https://geo1/json/"});
    EXPECT_TRUE(Logged("RConfig - Start"));
    EXPECT_TRUE(Logged("Firebase - Initialization"));

    // 1.5 s later the loading animations stop and the fade begins; the popup stays until 2 s after.
    GameObject& loading = *gate.PoppupLoading;
    // 1.45 s and then 0.1 s more enclose the 1.5 s delay. The animators still run at the first
    // look and are stopped at the second.
    RunSeconds(1.45);
    EXPECT_TRUE(loading.Child(1).GetComponent<Animator>()->enabled);
    RunSeconds(0.1);
    EXPECT_FALSE(loading.Child(1).GetComponent<Animator>()->enabled);
    EXPECT_FALSE(loading.Child(2).GetComponent<Animator>()->enabled);
    EXPECT_NE(engine.FindObjectByName("TransitionCanvas"), nullptr);
    EXPECT_EQ(engine.SceneName(), "Start");
    // Now about 2.15 s after the answer: the load came at 1.5 + 0.5 = 2 s, and the popup is due to
    // go at 3.5 s.
    RunSeconds(0.6);
    EXPECT_EQ(engine.SceneName(), "Target");
    EXPECT_EQ(InternetAccess::Instance.Get(), &gate) << "the gate survives the scene change";
    EXPECT_TRUE(loading.ActiveSelf());
    // At about 3.65 s the popup is gone, and so is the canvas, as the fade ended near 2.5 s.
    RunSeconds(1.5);
    EXPECT_FALSE(loading.ActiveSelf());
    EXPECT_EQ(engine.FindObjectByName("TransitionCanvas"), nullptr);
}

TEST_F(InternetAccessTest, TheGameSceneStandsTheStartDelaysAfterTheProbeAndAtMostTwoFramesMore) {
    Build({"http://probe/1"});
    RunFrames(1);
    FinishUrl("http://probe/1", WebResponse::Success("OK"));
    const long long answered = engine.FrameCount() + 1;  // the frame whose poll delivers the answer
    int frames = 0;
    // The limit of 600 frames, ten seconds, turns a scene that never comes into a failed
    // comparison instead of an endless loop.
    while (engine.SceneName() != "Target" && frames < 600) {
        RunFrames(1);
        ++frames;
    }
    const long long mainFrame = engine.FrameCount() + 1;  // the first frame the game scene runs
    // 1.5 s before the fade, half of its 1 s to the load, at 60 frames a second.
    EXPECT_LE(mainFrame - answered, (1.5 + 0.5) * kFps + 2);
    // At 60 frames a second the two delays make (1.5 + 0.5) * 60 = 120 frames, so 120 to 122 are
    // accepted. Fewer would mean that a delay was cut short.
    EXPECT_GE(mainFrame - answered, (1.5 + 0.5) * kFps);
}

TEST_F(InternetAccessTest, AnOutageShowsThePopupAndTheRetryProbesEveryThreeSeconds) {
    InternetAccess& gate = Build({"http://probe/1"});
    RunFrames(1);
    FinishUrl("http://probe/1", WebResponse::Success("OK"));
    RunFrames(1);
    ASSERT_TRUE(gate.Init);
    // While the connection holds, the gate probes again after 5 s; the next line needs that
    // request to be open.
    RunSeconds(5);
    FinishUrl("http://probe/1", WebResponse::ConnectionFailure("Connection refused"));
    RunFrames(1);
    EXPECT_TRUE(gate.PopupNoInternet->ActiveSelf());
    EXPECT_TRUE(gate.Button->ActiveSelf());
    const int asked = ProbeRequests();
    // Twelve seconds would hold two more probes at the 5 s period, so an unchanged count shows
    // that the schedule has stopped.
    RunSeconds(12);
    EXPECT_EQ(ProbeRequests(), asked) << "probing stops until the player retries";

    gate.LoadSceneAgain();
    EXPECT_FALSE(gate.Button->ActiveSelf());
    // The retry does not probe at once: 2.9 s bring nothing, and 0.2 s more pass the 3 s mark.
    RunSeconds(2.9);
    EXPECT_EQ(ProbeRequests(), asked);
    RunSeconds(0.2);
    EXPECT_EQ(ProbeRequests(), asked + 1);
    FinishUrl("http://probe/1", WebResponse::Success("OK"));
    RunFrames(1);
    EXPECT_FALSE(gate.PopupNoInternet->ActiveSelf());
    EXPECT_EQ(Count("IAccess - InitOther"), 1) << "the start-up step runs once a run";
    // The clock stands about 3.1 s after the retry. Three seconds more pass the 6 s mark, which
    // gives one further probe; under the old 5 s period there would be none yet.
    RunSeconds(3);
    EXPECT_EQ(ProbeRequests(), asked + 2) << "the period stays 3 s";
}

TEST_F(InternetAccessTest, AnEmptyListFailsAtOnceAndDirectModeNeverProbes) {
    InternetAccess& gate = Build({});
    RunFrames(1);
    EXPECT_TRUE(gate.PopupNoInternet->ActiveSelf());
    EXPECT_TRUE(gate.Button->ActiveSelf());
    EXPECT_FALSE(gate.Init);
    // Longer than delay and half fade together, 2 s, so a start-up step begun by mistake would
    // have reached Target.
    RunSeconds(5);
    EXPECT_EQ(engine.SceneName(), "Start");

    // The gate registered in Instance has to go first, or the next one would take itself for a
    // copy and destroy its own object.
    engine.Destroy(gate.Object());
    RunFrames(1);
    InternetAccess& direct = Build({"http://probe/1"}, false);
    RunFrames(1);
    EXPECT_EQ(ProbeRequests(), 0);
    EXPECT_EQ(Count("IAccess - InitOther"), 1);
    // Init records a successful probe and not the start-up step, so in direct mode it stays false
    // although the step has run.
    EXPECT_FALSE(direct.Init);
    RunSeconds(2.5);
    EXPECT_EQ(engine.SceneName(), "Target");
    EXPECT_EQ(ProbeRequests(), 0);
}

TEST_F(InternetAccessTest, ASecondGateDestroysItsOwnObjectAndLeavesTheFirstProbing) {
    InternetAccess& gate = Build({"http://probe/1"});
    RunFrames(1);
    FinishUrl("http://probe/1", WebResponse::Success("OK"));
    RunSeconds(4);  // into the game scene
    // Held as a Ref because the object is about to destroy itself: the Ref then reads as empty,
    // while the plain reference from Build would dangle.
    Ref<InternetAccess> second = &Build({"http://probe/1"});
    RunFrames(2);
    EXPECT_FALSE(second);
    EXPECT_EQ(InternetAccess::Instance.Get(), &gate);
    // The copy's going cancelled only its own schedule: the first gate's 5 s probe still comes.
    const int asked = ProbeRequests();
    // 4 s, two frames and 1.2 s add up to about 5.2 s since the first gate's answer, just past its
    // next probe.
    RunSeconds(1.2);
    EXPECT_EQ(ProbeRequests(), asked + 1);
}

// The fade is tested without a gate. Transition::canvasObject is static and names the newest
// fade's canvas, so tests that need an earlier one must keep their own Ref.
class TransitionTest : public ::testing::Test, protected testing::OnlineFixture {
  protected:
    TransitionTest() {
        engine.RegisterScene("Target", [](Engine& e) { e.CreateObject("TargetRoot"); });
        LoadScene([](Engine& e) { e.CreateObject("StartRoot"); }, "Start");
        RunFrames(1);
    }
    // Null once the canvas is destroyed, so it has to be asked again after each frame and not
    // kept.
    Transition* Fade() const {
        GameObject* canvas = Transition::canvasObject;
        return canvas ? canvas->GetComponentInChildren<Transition>() : nullptr;
    }
};

TEST_F(TransitionTest, EachHalfTakesTheFramesItsGameTimeNeedsThenOneMore) {
    Transition::LoadLevel(engine, "Target", 0.1f, Color{1, 0, 0, 1});
    GameObject* canvas = Transition::canvasObject;
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->Name(), "TransitionCanvas");
    ASSERT_EQ(canvas->ChildCount(), 2u);
    EXPECT_EQ(canvas->Child(1).Name(), "Transition") << "the holder is last, the overlay first";
    std::vector<float> opacity;
    std::vector<std::string> scenes;
    // The frame that ends the fade also removes the canvas. It therefore adds a scene name but no
    // opacity, and the two lists differ in length by one.
    for (int i = 0; i < 12 && Fade(); ++i) {
        RunFrames(1);
        if (Transition* t = Fade()) opacity.push_back(t->m_opacity);
        scenes.push_back(engine.SceneName());
    }
    // 0.05 s a half at 1/60 s a frame: 3 steps (the first when the fade starts), then one frame at full
    // colour; the same back to none.
    const std::vector<float> expected = {2.f / 3, 1, 1, 2.f / 3, 1.f / 3, 0, 0};
    ASSERT_EQ(opacity.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(opacity[i], expected[i], 1e-4) << i;
    // Index 2 is the extra frame at full colour: the cover is complete for one frame before the
    // load shows at index 3.
    EXPECT_EQ(scenes[2], "Start");
    EXPECT_EQ(scenes[3], "Target") << "loaded while the screen is covered";
    EXPECT_EQ(scenes.back(), "Target");
    EXPECT_EQ(Transition::canvasObject.Get(), nullptr);
}

TEST_F(TransitionTest, TheOverlayCoversTheWholeScreenOverTheScene) {
    Transition::LoadLevel(engine, "Target", 1.f, Color{});
    // Half of the 1 s duration, the moment of full cover, when the overlay has to reach every
    // edge.
    RunSeconds(0.5);
    std::vector<UiNode> nodes;
    CollectUiNodes(engine, engine.GameTime(), nodes);
    const UiNode* overlay = nullptr;
    // The pointer leads into `nodes`, which must not change after this. The parent is compared
    // because the scene may hold other images.
    for (const UiNode& n : nodes)
        if (n.image && n.object->Parent() == Transition::canvasObject.Get()) overlay = &n;
    ASSERT_NE(overlay, nullptr);
    const UiNode::Box box = overlay->Bounds();
    EXPECT_FLOAT_EQ(box.x, 0);
    EXPECT_FLOAT_EQ(box.y, 0);
    EXPECT_FLOAT_EQ(box.w, 540);
    EXPECT_FLOAT_EQ(box.h, 960);
    EXPECT_EQ(overlay->layer, 3);
}

TEST_F(TransitionTest, ZeroDurationCoversOneFrameAndAStoppedClockHoldsTheFade) {
    engine.SetTimeScale(0);
    Transition::LoadLevel(engine, "Target", 1.f, Color{});
    RunFrames(1);
    // The half of 0.5 s takes 30 frames, so a step adds about 0.033; the first step or two stay
    // below the 0.1 checked further down.
    const float held = Fade()->m_opacity;
    RunSeconds(2);
    EXPECT_EQ(engine.SceneName(), "Start");
    EXPECT_FLOAT_EQ(Fade()->m_opacity, held);
    EXPECT_LT(held, 0.1f);
    engine.SetTimeScale(1);
    // The held fade is removed here, since with the clock running again it would go on and load
    // Target by itself.
    engine.Destroy(*Transition::canvasObject);
    RunFrames(1);

    Transition::LoadLevel(engine, "Target", 0.f, Color{});
    // With no duration there is nothing to step through: the cover is complete as soon as
    // LoadLevel returns.
    EXPECT_FLOAT_EQ(Fade()->m_opacity, 1.f);
    RunFrames(2);
    EXPECT_EQ(engine.SceneName(), "Target");
    RunFrames(3);
    EXPECT_EQ(Transition::canvasObject.Get(), nullptr);
}

TEST_F(TransitionTest, AFadeStartedDuringAnotherKeepsItsOwnCanvas) {
    Transition::LoadLevel(engine, "Target", 0.1f, Color{});
    RunFrames(2);
    Transition::LoadLevel(engine, "Target", 1.f, Color{});
    // canvasObject now names the second canvas. The Ref tells whether that very object lives,
    // whatever the static is set to later.
    Ref<GameObject> second = Transition::canvasObject;
    // A 0.1 s fade is over after eight frames, as the test above shows; with the two already run
    // this makes ten.
    RunFrames(8);  // the first fade is over
    EXPECT_TRUE(second) << "the first fade took away only its own canvas";
    RunSeconds(1.2);
    EXPECT_FALSE(second);
}

}  // namespace
}  // namespace gorlanth
