// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "support/EngineFixture.h"
#include "support/Probe.h"

namespace gorlanth {
namespace {

using testing::EngineFixture;
using testing::Probe;
using Journal = Probe::Journal;

class LifecycleTest : public ::testing::Test, protected EngineFixture {};

// A scene is built completely before any of its components is created, so OnCreate may look for
// objects that the build function adds later.
TEST_F(LifecycleTest, SceneComponentsAreCreatedOnceTheSceneStandsInTheOrderAdded) {
    auto journal = std::make_shared<Journal>();
    bool laterObjectSeen = false, laterComponentSeen = false;
    LoadScene([&](Engine& e) {
        GameObject& first = e.CreateObject("First");
        auto& a = first.AddComponent<Probe>("A", journal);
        // Setting the hook after AddComponent is in time only because creation waits for the end
        // of the build function.
        a.onCreate = [&](Probe& p) {
            // A is created first and Later is added last, so finding both the object and its
            // component proves that the whole scene stood before the first OnCreate.
            GameObject* later = p.GetEngine().FindObjectByName("Later");
            laterObjectSeen = later != nullptr;
            laterComponentSeen = later && later->GetComponent<Probe>();
        };
        first.AddChild("Child").AddComponent<Probe>("B", journal);
        // C joins First after B was added to the child. The expected order A, B, C, D therefore
        // shows that the sequence of adding decides, not the grouping by object.
        first.AddComponent<Probe>("C", journal);
        e.CreateObject("Later").AddComponent<Probe>("D", journal);
        EXPECT_TRUE(journal->empty()) << "nothing is created while the scene is being built";
    });
    EXPECT_TRUE(laterObjectSeen);
    EXPECT_TRUE(laterComponentSeen);
    EXPECT_EQ(*journal, (Journal{"A.OnCreate", "B.OnCreate", "C.OnCreate", "D.OnCreate"}));

    // All creations come before the first first-run; the two are not interleaved component by
    // component.
    RunFrames(1);
    EXPECT_EQ(*journal, (Journal{"A.OnCreate", "B.OnCreate", "C.OnCreate", "D.OnCreate", "A.OnFirstRun",
                                 "B.OnFirstRun", "C.OnFirstRun", "D.OnFirstRun"}));
    RunSeconds(1);
    EXPECT_EQ(journal->size(), 8u) << "creation and first run happen once";
}

TEST_F(LifecycleTest, FirstRunComesBeforeTheFirstFrameAndFixedStep) {
    // The -1 tells a hook that was never called apart from one that saw a count of 0.
    int framesAtFirstRun = -1, fixedAtFirstRun = -1;
    Probe* probe = nullptr;
    LoadScene([&](Engine& e) { probe = &e.CreateObject("P").AddComponent<Probe>(); });
    // Setting the hook after the load still works, because loading runs OnCreate but leaves
    // OnFirstRun to the next frame.
    probe->onFirstRun = [&](Probe& p) {
        framesAtFirstRun = p.frames;
        fixedAtFirstRun = p.fixedSteps;
    };
    EXPECT_EQ(probe->firstRuns, 0) << "first run waits for the first frame";
    // Two frames last about 0.033 s, enough for a fixed step of 0.02 s, so both kinds of callback
    // get a chance to come too early.
    RunFrames(2);
    EXPECT_EQ(framesAtFirstRun, 0);
    EXPECT_EQ(fixedAtFirstRun, 0);
    EXPECT_EQ(probe->firstRuns, 1);
}

// During play there is no scene being built to wait for, so creation happens inside AddComponent,
// while the first run and the frames are left to the following frame.
TEST_F(LifecycleTest, ComponentAddedDuringPlayIsCreatedAtOnceAndRunsFromTheNextFrame) {
    Probe* spawned = nullptr;
    int framesOfSpawnedInItsFrame = -1;
    LoadScene([&](Engine& e) {
        auto& spawner = e.CreateObject("Spawner").AddComponent<Probe>();
        spawner.onFrame = [&](Probe& p, float) {
            // The probe's count already includes the current call, so this is frame 10. The
            // newcomer gets no OnFrame in it; frame 11 brings its first run and the single frame
            // counted at the end.
            if (p.frames == 10) {
                spawned = &p.GetEngine().CreateObject("New").AddComponent<Probe>();
                EXPECT_EQ(spawned->creates, 1) << "created before AddComponent returns";
                EXPECT_EQ(spawned->firstRuns, 0);
            }
            if (p.frames == 11) framesOfSpawnedInItsFrame = spawned->frames;
        };
    });
    RunFrames(11);
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->firstRuns, 1);
    // The spawner runs first in frame 11, so it sees the newcomer's count before the newcomer's own call.
    EXPECT_EQ(framesOfSpawnedInItsFrame, 0);
    EXPECT_EQ(spawned->frames, 1);
}

struct LoopCase {
    const char* name;
    double frameDelta;  // real seconds per frame
    int frames;
    float timeScale;
    // Game time divided by the step of 0.02 s, so 1 s gives 50 steps whatever the frame rate.
    int fixedSteps;
    // Frames times frame length, with each frame cut to 0.25 s, times the time scale.
    double gameTime;
};
/// A case prints as its name in test listings, not as its bytes.
void PrintTo(const LoopCase& c, std::ostream* os) {
    *os << c.name;
}

class LoopCountTest : public ::testing::TestWithParam<LoopCase>, protected EngineFixture {};

TEST_P(LoopCountTest, FramesAndFixedStepsOverAKnownTime) {
    const LoopCase& c = GetParam();
    Probe* probe = nullptr;
    LoadScene([&](Engine& e) { probe = &e.CreateObject("P").AddComponent<Probe>(); });
    float stepLength = 0;
    // Remembers the length handed to the callback. The time scale changes how many steps there
    // are, not how long a step is, so this has to be kFixedStep at half and double speed too.
    probe->onFixedStep = [&](Probe&, float dt) { stepLength = dt; };
    engine.SetTimeScale(c.timeScale);
    for (int i = 0; i < c.frames; ++i) engine.Frame(c.frameDelta);

    EXPECT_EQ(probe->frames, c.frames);
    EXPECT_EQ(probe->fixedSteps, c.fixedSteps);
    // In the stopped case no step runs and the length stays at its initial 0, so there is nothing
    // to compare.
    if (c.fixedSteps > 0) {
        EXPECT_FLOAT_EQ(stepLength, Engine::kFixedStep);
    }
    // The tolerance stays the same for one second and for ten minutes, so the clock must not
    // collect rounding errors over 36000 frames.
    EXPECT_NEAR(engine.GameTime(), c.gameTime, 1e-9);
    // The deltas are floats: allow their rounding.
    EXPECT_NEAR(probe->frameTime, c.gameTime, 1e-6 + 1e-7 * c.gameTime) << "frame deltas add up to game time";
    // Real time is neither scaled nor cut: four stalled frames of 2 s make 8 s here, against 1 s
    // of game time.
    EXPECT_NEAR(engine.RealTime(), c.frames * c.frameDelta, 1e-9);
}

// SixFramesMakeFiveSteps ends exactly on a step: 6 / 60 = 0.1 s = 5 * 0.02 s, where a little lost
// to rounding would give 4. In StalledFramesAreCut four frames of 2 s count as 4 * 0.25 = 1 s,
// hence 50 steps and not 400.
INSTANTIATE_TEST_SUITE_P(
    Loop, LoopCountTest,
    ::testing::Values(LoopCase{"OneSecondAt60", 1.0 / 60, 60, 1.f, 50, 1.0},
                      LoopCase{"TenMinutesAt60", 1.0 / 60, 36000, 1.f, 30000, 600.0},
                      LoopCase{"SixFramesMakeFiveSteps", 1.0 / 60, 6, 1.f, 5, 0.1},
                      LoopCase{"OneSecondAt30", 1.0 / 30, 30, 1.f, 50, 1.0},
                      LoopCase{"HalfSpeed", 1.0 / 60, 120, 0.5f, 50, 1.0},
                      LoopCase{"DoubleSpeed", 1.0 / 60, 60, 2.f, 100, 2.0},
                      LoopCase{"Stopped", 1.0 / 60, 60, 0.f, 0, 0.0},
                      // A stalled frame counts as a quarter second, so catch-up stays bounded.
                      LoopCase{"StalledFramesAreCut", 2.0, 4, 1.f, 50, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The paused second must not be caught up afterwards either: the steps go 50, 50, 100 and not 150.
TEST_F(LifecycleTest, PausedGameRunsFramesButNoGameTime) {
    Probe* probe = nullptr;
    LoadScene([&](Engine& e) { probe = &e.CreateObject("P").AddComponent<Probe>(); });
    RunSeconds(1);
    engine.SetPaused(true);
    RunSeconds(1);
    EXPECT_EQ(probe->fixedSteps, 50);
    EXPECT_NEAR(engine.GameTime(), 1.0, 1e-9);
    engine.SetPaused(false);
    RunSeconds(1);
    EXPECT_EQ(probe->fixedSteps, 100);
    EXPECT_NEAR(engine.GameTime(), 2.0, 1e-9);
}

// Covers three ways of being inactive: a component on a hidden object, one on a child of a hidden
// parent, and one added to a hidden object after the load. All three stay without any callback,
// OnCreate included.
TEST_F(LifecycleTest, InactiveObjectsGetNothingUntilActivated) {
    auto journal = std::make_shared<Journal>();
    GameObject *hidden = nullptr, *hiddenParent = nullptr;
    Probe *own = nullptr, *underParent = nullptr, *addedLater = nullptr;
    LoadScene([&](Engine& e) {
        hidden = &e.CreateObject("Hidden");
        hidden->SetActive(false);
        own = &hidden->AddComponent<Probe>("own", journal);
        hiddenParent = &e.CreateObject("HiddenParent");
        hiddenParent->SetActive(false);
        underParent = &hiddenParent->AddChild("Child").AddComponent<Probe>("child", journal);
    });
    // On an active object this would create the component at once; here creation has to wait for
    // the activation.
    addedLater = &hidden->AddComponent<Probe>("later", journal);
    RunSeconds(1);
    EXPECT_TRUE(journal->empty());
    for (Probe* p : {own, underParent, addedLater}) {
        EXPECT_EQ(p->frames, 0) << p->tag;
        EXPECT_EQ(p->fixedSteps, 0) << p->tag;
    }

    hidden->SetActive(true);
    hiddenParent->SetActive(true);
    RunSeconds(1);
    // Hidden is activated first and carries both own and later, yet child comes between them:
    // waiting components are created in the order they were added, not in the order their objects
    // were shown.
    EXPECT_EQ(*journal, (Journal{"own.OnCreate", "child.OnCreate", "later.OnCreate", "own.OnFirstRun",
                                 "child.OnFirstRun", "later.OnFirstRun"}));
    for (Probe* p : {own, underParent, addedLater}) {
        // The counts start at the activation; the second spent hidden is not made up for.
        EXPECT_EQ(p->frames, 60) << p->tag;
        EXPECT_EQ(p->fixedSteps, 50) << p->tag;
    }

    // Switched off again: the callbacks stop, and coming back does not create anything twice.
    hiddenParent->SetActive(false);
    RunSeconds(1);
    EXPECT_EQ(underParent->frames, 60);
    hiddenParent->SetActive(true);
    RunSeconds(1);
    // 60 frames before the hidden second and 60 after it.
    EXPECT_EQ(underParent->frames, 120);
    EXPECT_EQ(underParent->creates, 1);
    EXPECT_EQ(underParent->firstRuns, 1);
}

TEST_F(LifecycleTest, CallbacksRunInTheOrderComponentsWereAddedHoweverLateTheyStart) {
    // A hidden panel's component starts long after the others; it still runs in its place among them, and
    // one added during play runs last: what a frame does (random draws, writes) must not depend on when
    // each part was first shown.
    auto calls = std::make_shared<Journal>();
    GameObject* panel = nullptr;
    // The hooks capture the journal by value and so share its ownership. Both write to one list,
    // which makes the order between steps and frames visible as well.
    auto add = [&](GameObject& o, const char* tag) {
        Probe& p = o.AddComponent<Probe>(tag);
        p.onFrame = [calls](Probe& self, float) { calls->push_back(self.tag + ".frame"); };
        p.onFixedStep = [calls](Probe& self, float) { calls->push_back(self.tag + ".step"); };
    };
    LoadScene([&](Engine& e) {
        add(e.CreateObject("Shown"), "A");
        panel = &e.CreateObject("Panel");
        panel->SetActive(false);
        add(*panel, "B");
        add(e.CreateObject("AlsoShown"), "C");
    });
    RunSeconds(1);
    // D is added under the panel while that is still hidden, and before E. It starts later than E
    // but has to run ahead of it.
    add(panel->AddChild("Inner"), "D");
    add(engine.CreateObject("Late"), "E");
    RunSeconds(1);
    panel->SetActive(true);
    RunFrames(1);
    calls->clear();
    // 1/60 s holds no whole fixed step of 0.02 s every time: run until one frame has both.
    while (std::find(calls->begin(), calls->end(), "A.step") == calls->end()) {
        // Emptied before every frame, so that when the loop ends the list holds the calls of a
        // single frame.
        calls->clear();
        RunFrames(1);
    }
    // The fixed steps of all components come before the first OnFrame; the callbacks are not
    // grouped by component.
    EXPECT_EQ(*calls, (Journal{"A.step", "B.step", "C.step", "D.step", "E.step", "A.frame", "B.frame",
                               "C.frame", "D.frame", "E.frame"}));
    // Hidden again, the panel's components drop out of the frame and come back in their place.
    panel->SetActive(false);
    calls->clear();
    RunFrames(1);
    EXPECT_EQ(std::count(calls->begin(), calls->end(), "B.frame"), 0);
    EXPECT_EQ(std::count(calls->begin(), calls->end(), "D.frame"), 0);
    panel->SetActive(true);
    calls->clear();
    RunFrames(1);
    // This frame may or may not contain a fixed step, so the step entries are filtered out and
    // just the order of the frame calls is compared.
    const Journal frames = [&] {
        Journal f;
        for (const auto& c : *calls)
            if (c.ends_with(".frame")) f.push_back(c);
        return f;
    }();
    EXPECT_EQ(frames, (Journal{"A.frame", "B.frame", "C.frame", "D.frame", "E.frame"}));
}

// Goes through the ways a component can end during play: destroyed directly, taken along with its
// parent, and dropped by a scene load.
TEST_F(LifecycleTest, OnDestroyRunsOnceWhateverEndsTheComponent) {
    auto journal = std::make_shared<Journal>();
    GameObject *alone = nullptr, *parent = nullptr;
    LoadScene([&](Engine& e) {
        alone = &e.CreateObject("Alone");
        alone->AddComponent<Probe>("alone", journal);
        parent = &e.CreateObject("Parent");
        parent->AddComponent<Probe>("parent", journal);
        parent->AddChild("Child").AddComponent<Probe>("child", journal);
        e.CreateObject("Survivor").AddComponent<Probe>("survivor", journal);
        GameObject& never = e.CreateObject("NeverActive");
        never.SetActive(false);
        never.AddComponent<Probe>("never", journal);
    });
    RunFrames(1);
    journal->clear();

    engine.Destroy(*alone);
    engine.Destroy(*alone);  // a second request changes nothing
    RunFrames(1);
    EXPECT_EQ(*journal, (Journal{"alone.OnDestroy"}));

    engine.Destroy(*parent);
    RunFrames(1);
    EXPECT_EQ(*journal, (Journal{"alone.OnDestroy", "parent.OnDestroy", "child.OnDestroy"}));

    journal->clear();
    engine.RegisterScene("Next", [](Engine& e) { e.CreateObject("Empty"); });
    engine.LoadScene("Next");
    // Carries out the load without running a frame, so the journal shows the effect of the load
    // alone.
    engine.ApplyPendingLoad();
    // A component that never came to life has nothing to end.
    EXPECT_EQ(*journal, (Journal{"survivor.OnDestroy"}));
    RunSeconds(1);
    EXPECT_EQ(journal->size(), 1u);
}

// The fixture is a local variable here, so the engine ends at the closing brace and the journal,
// declared outside, can still be read. As a base class of the test it would outlive the test body.
// Being kept across loads does not spare a component from this end.
TEST(LifecycleEngineEndTest, EndingTheEngineEndsEveryLiveComponentOnce) {
    auto journal = std::make_shared<Journal>();
    {
        EngineFixture fx;
        fx.LoadScene([&](Engine& e) {
            e.CreateObject("A").AddComponent<Probe>("a", journal);
            GameObject& kept = e.CreateObject("Kept");
            kept.AddComponent<Probe>("kept", journal);
            e.KeepAcrossLoads(kept);
        });
        fx.RunFrames(1);
        journal->clear();
    }
    EXPECT_EQ(*journal, (Journal{"a.OnDestroy", "kept.OnDestroy"}));
}

// Counts calls of callbacks it leaves to the base class: the base's own body is what stops them.
class Quiet : public Registered<Quiet> {
  public:
    static constexpr const char* kClassName = "Quiet";
    static void Describe(ClassBuilder<Quiet>&) {}
    void OnFrame(float dt) override {
        ++frames;
        // The count goes up first, so it includes the call that reaches the base body. After that
        // one call the engine stops calling this override, which is why the test expects 1 and not
        // 120.
        Component::OnFrame(dt);
    }
    void OnFixedStep(float dt) override {
        ++fixedSteps;
        Component::OnFixedStep(dt);
    }
    int frames = 0, fixedSteps = 0;
};

// Only one of the two per-step callbacks.
class FixedOnly : public Registered<FixedOnly> {
  public:
    static constexpr const char* kClassName = "FixedOnly";
    static void Describe(ClassBuilder<FixedOnly>&) {}
    void OnFixedStep(float) override { ++fixedSteps; }
    int fixedSteps = 0;
};

// The counterpart of FixedOnly: OnFixedStep is left to the base here.
class FrameOnly : public Registered<FrameOnly> {
  public:
    static constexpr const char* kClassName = "FrameOnly";
    static void Describe(ClassBuilder<FrameOnly>&) {}
    void OnFrame(float) override { ++frames; }
    int frames = 0;
};

// All three sit on one object, so a component that drops out of one list stands next to others
// that must stay in it. Two seconds are 120 frames and 100 fixed steps; Quiet gets one call of
// each kind.
TEST_F(LifecycleTest, CallbacksLeftToTheBaseAreCalledAtMostOnce) {
    Quiet* quiet = nullptr;
    FixedOnly* fixedOnly = nullptr;
    FrameOnly* frameOnly = nullptr;
    LoadScene([&](Engine& e) {
        GameObject& o = e.CreateObject("O");
        quiet = &o.AddComponent<Quiet>();
        fixedOnly = &o.AddComponent<FixedOnly>();
        frameOnly = &o.AddComponent<FrameOnly>();
    });
    RunSeconds(2);
    EXPECT_EQ(quiet->frames, 1);
    EXPECT_EQ(quiet->fixedSteps, 1);
    // Dropping one callback from the per-frame lists leaves the other lists whole.
    EXPECT_EQ(fixedOnly->fixedSteps, 100);
    EXPECT_EQ(frameOnly->frames, 120);
}

}  // namespace
}  // namespace gorlanth
