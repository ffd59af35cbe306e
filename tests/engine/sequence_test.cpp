// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Sequence.h"
#include "support/EngineFixture.h"
#include "support/Probe.h"

namespace gorlanth {
namespace {

using testing::EngineFixture;
using testing::Probe;
using Journal = std::vector<std::string>;
using JournalRef = std::shared_ptr<Journal>;

// The sequences below note what they do with the frame it happens in (frames numbered from 1).
std::string At(const Engine& e, const std::string& what) {
    // Before the first frame this gives 1, so steps taken directly inside StartSequence are noted
    // as "@1" although no frame has run yet.
    return what + "@" + std::to_string(e.FrameCount() + 1);
}

// The journal is passed by value so that the suspended coroutine keeps its own share of it. The
// engine is only referenced and must outlive the sequence.
Sequence AwaitThen(Engine& e, JournalRef j, detail::WaitAwaiter wait) {
    j->push_back(At(e, "start"));
    co_await wait;
    j->push_back(At(e, "resumed"));
}

// Sets its flag when destroyed: shows that a sequence's locals were destroyed with it.
struct Guard {
    std::shared_ptr<bool> destroyed;
    // The flag is shared with the test, which can therefore still read it after the coroutine that
    // held the guard is gone.
    ~Guard() { *destroyed = true; }
};

class SequenceTest : public ::testing::Test, protected EngineFixture {
  protected:
    Probe& Spawn(const std::string& name) { return engine.CreateObject(name).AddComponent<Probe>(name); }
    JournalRef journal = std::make_shared<Journal>();
};

TEST_F(SequenceTest, RunsAtOnceUpToItsFirstWaitAndEndsWhenDone) {
    Probe& p = Spawn("P");
    p.StartSequence("Walk", AwaitThen(engine, journal, WaitSeconds(0.5)));
    // No frame has run yet: the part before the first co_await is executed by StartSequence
    // itself.
    EXPECT_EQ(*journal, Journal{"start@1"});
    EXPECT_EQ(engine.SequenceCount(), 1u);
    RunSeconds(1);
    EXPECT_EQ(*journal, (Journal{"start@1", "resumed@30"}));
    EXPECT_EQ(engine.SequenceCount(), 0u);
}

struct WaitCase {
    const char* name;
    // A factory instead of a ready awaiter: each test builds its wait at the moment it starts the
    // sequence, after the clock has been set.
    std::function<detail::WaitAwaiter()> wait;
    float timeScale;
    bool paused;
    int expectedFrame;  // 0: still waiting after 5 s
};
/// A case prints as its name in test listings, not as its bytes.
void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.name;
}

class SequenceWaitTest : public SequenceTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(SequenceWaitTest, ResumesInTheFrameItsWaitIsOver) {
    const WaitCase& c = GetParam();
    Probe& p = Spawn("P");
    // Scale and pause are set before the sequence starts, so the whole wait passes under them.
    engine.SetTimeScale(c.timeScale);
    engine.SetPaused(c.paused);
    p.StartSequence("Wait", AwaitThen(engine, journal, c.wait()));
    RunSeconds(5);
    Journal expected{"start@1"};
    if (c.expectedFrame) expected.push_back("resumed@" + std::to_string(c.expectedFrame));
    EXPECT_EQ(*journal, expected);
}

// Game waits follow the time scale: 1.5 s at double speed takes 0.75 s, or 45 frames. Real waits
// ignore it, so 2 s take 120 frames even when game time is stopped, but a pause holds both kinds.
INSTANTIATE_TEST_SUITE_P(
    Waits, SequenceWaitTest,
    ::testing::Values(WaitCase{"GameSeconds", [] { return WaitSeconds(1.0); }, 1.f, false, 60},
                      WaitCase{"GameSecondsNone", [] { return WaitSeconds(0); }, 1.f, false, 1},
                      WaitCase{"GameSecondsAtDoubleSpeed", [] { return WaitSeconds(1.5); }, 2.f, false, 45},
                      WaitCase{"GameSecondsAtHalfSpeed", [] { return WaitSeconds(1.0); }, 0.5f, false, 120},
                      WaitCase{"GameSecondsStopped", [] { return WaitSeconds(1.0); }, 0.f, false, 0},
                      WaitCase{"GameSecondsPaused", [] { return WaitSeconds(1.0); }, 1.f, true, 0},
                      WaitCase{"RealSeconds", [] { return WaitRealSeconds(2.0); }, 1.f, false, 120},
                      WaitCase{"RealSecondsStopped", [] { return WaitRealSeconds(2.0); }, 0.f, false, 120},
                      WaitCase{"RealSecondsAtDoubleSpeed", [] { return WaitRealSeconds(2.0); }, 2.f, false,
                               120},
                      WaitCase{"RealSecondsPaused", [] { return WaitRealSeconds(2.0); }, 1.f, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// This fixes the order within a frame: frame work of all components, then scheduled calls, then
// sequences waiting for the end of the frame. A NextFrame wait begun in frame 10 resumes in frame
// 11.
TEST_F(SequenceTest, NextFrameAndEndOfFrameFromInsideAFrame) {
    Probe& starter = Spawn("Starter");
    // Created after the starter so that its frame work comes later in the same frame. Its note
    // shows that the end-of-frame wait does not resume right after the starter is done.
    Probe& later = Spawn("Later");
    starter.onFrame = [&](Probe& self, float) {
        if (self.frames != 10) return;
        self.StartSequence("Next", AwaitThen(engine, journal, NextFrame()));
        self.StartSequence("End", AwaitThen(engine, journal, EndOfFrame()));
        self.Schedule(
            "Due", [&] { journal->push_back(At(engine, "scheduled")); }, 0);
    };
    later.onFrame = [&](Probe& self, float) {
        if (self.frames == 10) journal->push_back(At(engine, "later frame"));
    };
    RunFrames(12);
    // The end of the frame comes after every component's frame work and the frame's scheduled calls.
    EXPECT_EQ(*journal, (Journal{"start@10", "start@10", "later frame@10", "scheduled@10", "resumed@10",
                                 "resumed@11"}));
}

TEST_F(SequenceTest, WaitUntilResumesInTheFrameTheConditionHolds) {
    Probe& p = Spawn("P");
    bool ready = false;
    p.Schedule(
        "Ready", [&] { ready = true; }, 1.f);
    // The flag is set by a scheduled call in frame 60 and the sequence resumes in that same frame,
    // so the condition is checked after the frame's scheduled calls.
    p.StartSequence("Until", AwaitThen(engine, journal, WaitUntil([&] { return ready; })));
    RunSeconds(2);
    EXPECT_EQ(*journal, (Journal{"start@1", "resumed@60"}));
}

Sequence Leaf(Engine& e, JournalRef j) {
    j->push_back(At(e, "leaf start"));
    co_await WaitSeconds(0.5);
    j->push_back(At(e, "leaf end"));
}

Sequence Middle(Engine& e, JournalRef j) {
    j->push_back(At(e, "middle start"));
    // Awaiting a child starts it at once, without waiting for a frame, and the parent goes on in
    // the same frame in which the child ends.
    co_await Leaf(e, j);
    j->push_back(At(e, "middle resumed"));
    co_await WaitSeconds(0.25);
    j->push_back(At(e, "middle end"));
}

Sequence Top(Engine& e, JournalRef j) {
    j->push_back(At(e, "top start"));
    co_await Middle(e, j);
    j->push_back(At(e, "top resumed"));
    co_await NextFrame();
    j->push_back(At(e, "top end"));
}

TEST_F(SequenceTest, AwaitingAChildResumesTheParentWhenTheChildEnds) {
    Probe& p = Spawn("P");
    p.StartSequence("Top", Top(engine, journal));
    // All three levels run up to the leaf's first wait inside the one StartSequence call.
    EXPECT_EQ(*journal, (Journal{"top start@1", "middle start@1", "leaf start@1"}));
    EXPECT_EQ(engine.SequenceCount(), 1u) << "children belong to the sequence that awaits them";
    RunSeconds(2);
    // The leaf ends after 0.5 s, frame 30. Middle resumes there and waits 0.25 s more, until frame
    // 45. Top resumes in that frame too, and its NextFrame leads to frame 46.
    EXPECT_EQ(*journal, (Journal{"top start@1", "middle start@1", "leaf start@1", "leaf end@30",
                                 "middle resumed@30", "middle end@45", "top resumed@45", "top end@46"}));
    EXPECT_EQ(engine.SequenceCount(), 0u);
    EXPECT_TRUE(Errors().empty());
}

Sequence Failing(Engine& e, JournalRef j, bool waitFirst) {
    // The flag selects whether the exception is thrown before the child has ever suspended or
    // after it was resumed by the engine; the parent must receive it both ways.
    if (waitFirst) co_await WaitSeconds(0.25);
    j->push_back(At(e, "child throws"));
    throw std::runtime_error("boom");
}

Sequence Catching(Engine& e, JournalRef j, bool waitFirst) {
    try {
        // The child's exception comes out of this co_await, so an ordinary try block around it is
        // enough to handle it.
        co_await Failing(e, j, waitFirst);
        j->push_back("not reached");
    } catch (const std::runtime_error& err) {
        j->push_back(At(e, std::string("caught ") + err.what()));
    }
    // Waiting once more after the catch shows that the parent remains a working sequence after its
    // child has failed.
    co_await WaitSeconds(0.1);
    j->push_back(At(e, "parent end"));
}

Sequence NotCatching(Engine& e, JournalRef j) {
    co_await Failing(e, j, true);
    j->push_back("not reached");
}

TEST_F(SequenceTest, ChildExceptionReachesTheParent) {
    Probe& p = Spawn("P");
    p.StartSequence("AtOnce", Catching(engine, journal, false));
    EXPECT_EQ(*journal, (Journal{"child throws@1", "caught boom@1"}));
    RunFrames(6);
    EXPECT_EQ(journal->back(), "parent end@6");
    journal->clear();

    p.StartSequence("Later", Catching(engine, journal, true));
    RunSeconds(1);
    // Six frames have run already. The child's 0.25 s end in frame 6 + 15 = 21, and the parent's
    // 0.1 s in frame 27.
    EXPECT_EQ(*journal, (Journal{"child throws@21", "caught boom@21", "parent end@27"}));
    EXPECT_TRUE(Errors().empty()) << "a caught exception is the parent's business";

    journal->clear();
    p.StartSequence("Uncaught", NotCatching(engine, journal));
    RunSeconds(1);
    // 66 frames have run before this start, so the child throws in frame 66 + 15 = 81, and the
    // parent's next line is not executed.
    EXPECT_EQ(*journal, Journal{"child throws@81"});
    // With no handler in any parent, the exception does not escape from the frame: it is logged
    // with the component and sequence names, and the sequence is removed.
    EXPECT_EQ(Errors(), Journal{"Probe.Uncaught failed: boom"});
    EXPECT_EQ(engine.SequenceCount(), 0u);
}

Sequence GuardedLeaf(std::shared_ptr<bool> flag, JournalRef j) {
    // The guard lives in the coroutine's own frame, so it is destroyed both when the sequence runs
    // to its end and when it is dropped in the middle of a wait.
    Guard guard{std::move(flag)};
    co_await WaitSeconds(10);
    j->push_back("leaf went on");
}

Sequence Guarded(std::shared_ptr<bool> flag, std::shared_ptr<bool> leafFlag, JournalRef j) {
    Guard guard{std::move(flag)};
    co_await GuardedLeaf(std::move(leafFlag), j);
    j->push_back("parent went on");
}

TEST_F(SequenceTest, SequenceDiesWithItsComponent) {
    Probe& p = Spawn("P");
    Probe& bystander = Spawn("Bystander");
    auto destroyed = std::make_shared<bool>(false), leafDestroyed = std::make_shared<bool>(false);
    auto kept = std::make_shared<bool>(false), keptLeaf = std::make_shared<bool>(false);
    p.StartSequence("Guarded", Guarded(destroyed, leafDestroyed, journal));
    // The same sequence name on another component checks that only the destroyed component's
    // sequence goes.
    bystander.StartSequence("Guarded", Guarded(kept, keptLeaf, journal));
    RunSeconds(1);
    engine.Destroy(p.Object());
    EXPECT_FALSE(*destroyed) << "the object goes at the end of the frame";
    RunFrames(1);
    EXPECT_TRUE(*destroyed);
    // Parent and child are both suspended at this point, so dropping the outer sequence has to
    // destroy the locals of the one it awaits as well.
    EXPECT_TRUE(*leafDestroyed);
    EXPECT_FALSE(*kept);
    EXPECT_EQ(engine.SequenceCount(), 1u);
    // The bystander has already waited 1 s, so ten more seconds take its leaf past the 10 s wait
    // and let both levels finish.
    RunSeconds(10);
    EXPECT_EQ(*journal, (Journal{"leaf went on", "parent went on"}))
        << "only the bystander's sequence goes on";
    EXPECT_TRUE(*kept);
}

TEST_F(SequenceTest, SceneLoadEndsTheSceneSequences) {
    auto flag = std::make_shared<bool>(false), leafFlag = std::make_shared<bool>(false);
    LoadScene([&](Engine& e) {
        auto& p = e.CreateObject("P").AddComponent<Probe>();
        // The shared pointers are captured by value because this callback is stored in the probe
        // and runs after the scene builder has returned.
        p.onFirstRun = [flag, leafFlag, j = journal](Probe& self) {
            self.StartSequence("Guarded", Guarded(flag, leafFlag, j));
        };
    });
    RunSeconds(1);
    EXPECT_EQ(engine.SequenceCount(), 1u);
    LoadScene([](Engine& e) { e.CreateObject("Empty"); }, "Other");
    // The sequence still had 9 s to wait, so the flags can only have been set by the load
    // destroying it.
    EXPECT_TRUE(*flag);
    EXPECT_TRUE(*leafFlag);
    EXPECT_EQ(engine.SequenceCount(), 0u);
}

}  // namespace
}  // namespace gorlanth
