// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "support/EngineFixture.h"
#include "support/Probe.h"

namespace gorlanth {
namespace {

using testing::EngineFixture;
using testing::Probe;
using Frames = std::vector<long long>;

// Frames are numbered from 1; frame N ends at game time N/60 at full speed.
class SchedulerTest : public ::testing::Test, protected EngineFixture {
  protected:
    // FrameCount counts finished frames, so adding one gives the frame in progress, or the coming
    // one when called between frames.
    long long FrameNow() const { return engine.FrameCount() + 1; }
    // Probes created before the first frame count their own `frames` in step with the engine's
    // numbering, which the tests rely on when they compare the two.
    Probe& Spawn(const std::string& name) { return engine.CreateObject(name).AddComponent<Probe>(name); }
    /// A call that notes the frame it runs in.
    std::function<void()> Note(Frames& into) {
        // The list is captured by reference, so it must outlive every run in which the call can
        // still fire.
        return [this, &into] { into.push_back(FrameNow()); };
    }
};

// The delay counts from the frame in which the call is scheduled: 0.5 s in frame 37 is 30 frames,
// so it lands in frame 67, and 3.3 s in frame 250 gives 250 + 198 = 448.
struct LandingCase {
    float delay;
    int scheduledInFrame;  // 0: between frames, before the first
    long long expectedFrame;
};
/// A case prints as its name in test listings, not as its bytes.
void PrintTo(const LandingCase& c, std::ostream* os) {
    *os << "a delay of " << c.delay << " s scheduled in frame " << c.scheduledInFrame;
}

class FirstCallTest : public SchedulerTest, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(FirstCallTest, LandsInTheFrameThatReachesItsDelay) {
    const LandingCase& c = GetParam();
    Probe& p = Spawn("P");
    Frames calls;
    // Both branches below use this one lambda, so the cases differ only in when the call is
    // scheduled.
    auto schedule = [&] { p.Schedule("Go", Note(calls), c.delay); };
    if (c.scheduledInFrame == 0) {
        schedule();
    } else {
        p.onFrame = [&](Probe& self, float) {
            // Scheduling from inside frame work is what makes the case of zero delay in frame 5
            // land in frame 5: the scheduled calls of a frame run after its components' frame
            // work.
            if (self.frames == c.scheduledInFrame) schedule();
        };
    }
    // The 120 extra frames would expose a one-shot that fires a second time.
    RunFrames(static_cast<int>(c.expectedFrame) + 120);
    EXPECT_EQ(calls, Frames{c.expectedFrame}) << "delay " << c.delay;
    EXPECT_FALSE(p.IsScheduled("Go"));
}

INSTANTIATE_TEST_SUITE_P(Delays, FirstCallTest,
                         ::testing::Values(LandingCase{0.f, 0, 1}, LandingCase{0.1f, 0, 6},
                                           LandingCase{0.25f, 0, 15}, LandingCase{0.5f, 0, 30},
                                           LandingCase{1.f, 0, 60}, LandingCase{1.5f, 0, 90},
                                           LandingCase{2.f, 0, 120}, LandingCase{10.f, 0, 600},
                                           LandingCase{0.f, 5, 5}, LandingCase{0.5f, 37, 67},
                                           LandingCase{1.f, 100, 160}, LandingCase{3.3f, 250, 448}));

TEST_F(SchedulerTest, RepeatingCallKeepsItsInterval) {
    Probe& p = Spawn("P");
    Frames calls;
    p.Schedule("Tick", Note(calls), 0.5f, 1.f);
    // 10.5 s is 630 frames and ends exactly on a due call, so the list runs 30, 90 and so on up to
    // 630, eleven calls without drift.
    RunSeconds(10.5);
    Frames expected;
    for (long long f = 30; f <= 630; f += 60) expected.push_back(f);
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(p.IsScheduled("Tick"));
}

TEST_F(SchedulerTest, IntervalShorterThanAFrameCatchesUp) {
    Probe& p = Spawn("P");
    int calls = 0;
    p.Schedule(
        "Fast", [&] { ++calls; }, 0.005f, 0.005f);
    RunSeconds(1);
    // Calls fall due at 0.005 s, 0.010 s and so on up to 1 s. That is more than three per frame,
    // so a frame has to run every call that fell due in it instead of one at most.
    EXPECT_EQ(calls, 200);
}

TEST_F(SchedulerTest, SchedulingANameAgainReplacesIt) {
    Probe& p = Spawn("P");
    Frames first, second, repeating, once;
    p.Schedule("Hit", Note(first), 1.f);
    p.Schedule("Beat", Note(repeating), 0.f, 0.25f);
    RunSeconds(0.5);
    // The first "Hit" was due in frame 60 and is replaced after frame 30. The new delay starts
    // from there, so it lands in frame 30 + 60 = 90.
    p.Schedule("Hit", Note(second), 1.f);
    p.Schedule("Beat", Note(once), 0.5f);
    RunSeconds(3);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, Frames{90});
    // The interval counts from the due time, not from the frame of the call: the zero delay runs
    // in frame 1, yet the next calls come at 0.25 s and 0.5 s, frames 15 and 30.
    EXPECT_EQ(repeating, (Frames{1, 15, 30})) << "the repeating schedule stops when replaced";
    EXPECT_EQ(once, Frames{60});
    EXPECT_EQ(engine.GetScheduler().Size(), 0u);
}

TEST_F(SchedulerTest, CancelByNameTouchesOnlyThatNameOfThatComponent) {
    Probe& p = Spawn("P");
    Probe& other = Spawn("Other");
    Frames pa, pb, otherA;
    p.Schedule("A", Note(pa), 0.5f, 0.5f);
    p.Schedule("B", Note(pb), 0.5f);
    other.Schedule("A", Note(otherA), 0.5f);
    // A schedule is identified by component and name together. Cancelling "A" here must leave the
    // "A" of the other probe alone, and cancelling an unknown name does nothing.
    p.Cancel("A");
    p.Cancel("NoSuchName");
    EXPECT_FALSE(p.IsScheduled("A"));
    EXPECT_TRUE(p.IsScheduled("B"));
    EXPECT_TRUE(other.IsScheduled("A"));
    RunSeconds(2);
    EXPECT_TRUE(pa.empty());
    EXPECT_EQ(pb, Frames{30});
    EXPECT_EQ(otherA, Frames{30});
}

TEST_F(SchedulerTest, ChangesMadeByACallTakeEffectSafely) {
    Probe& p = Spawn("P");
    Probe& q = Spawn("Q");
    Frames selfCancelling, follower, chain, cancelledByPeer, peerCalls;

    // Cancels itself on its third call.
    p.Schedule(
        "Thrice",
        [&] {
            selfCancelling.push_back(FrameNow());
            // The schedule is removed while its own call is still running, and the third call at
            // 0.3 s, frame 18, must be the last.
            if (selfCancelling.size() == 3) p.Cancel("Thrice");
        },
        0.1f, 0.1f);
    // Schedules another call.
    p.Schedule(
        "Leader", [&] { p.Schedule("Follower", Note(follower), 0.5f); }, 0.5f);
    // Schedules its own name again, a chain of one-shots.
    std::function<void()> link = [&] {
        chain.push_back(FrameNow());
        // Each link schedules the name it is running under, so the engine must not drop the new
        // entry when the current one-shot finishes. The fourth entry ends the chain.
        if (chain.size() < 4) p.Schedule("Link", link, 0.25f);
    };
    p.Schedule("Link", link, 0.25f);
    // Two calls due in the same frame: the earlier one cancels the later.
    q.Schedule(
        "Peer",
        [&] {
            peerCalls.push_back(FrameNow());
            q.Cancel("Victim");
        },
        2.f);
    // Both calls are due at 2 s. The test depends on equal due times running in the order of
    // scheduling, so "Peer" must be scheduled before "Victim".
    q.Schedule("Victim", Note(cancelledByPeer), 2.f);

    RunSeconds(3);
    EXPECT_EQ(selfCancelling, (Frames{6, 12, 18}));
    // "Leader" runs in frame 30 and the follower's 0.5 s counts from that call, which gives frame
    // 60.
    EXPECT_EQ(follower, Frames{60});
    EXPECT_EQ(chain, (Frames{15, 30, 45, 60}));
    EXPECT_EQ(peerCalls, Frames{120});
    EXPECT_TRUE(cancelledByPeer.empty());
    EXPECT_EQ(engine.GetScheduler().Size(), 0u);
}

TEST_F(SchedulerTest, DestroyingTheComponentCancelsAllItsNames) {
    Probe& p = Spawn("P");
    int calls = 0;
    p.Schedule(
        "Once", [&] { ++calls; }, 1.f);
    p.Schedule(
        "Often", [&] { ++calls; }, 0.5f, 0.5f);
    Probe& q = Spawn("Q");
    q.Schedule(
        "Due", [&] { ++calls; }, 1.f);
    // Another component's frame work ends Q in the very frame Q's call is due.
    Probe& killer = Spawn("Killer");
    // Frame work comes before the frame's scheduled calls, so Q is already marked for destruction
    // when its call falls due at 1 s, frame 60. The call must be dropped even though the object
    // goes only at the end of that frame.
    killer.onFrame = [&](Probe& self, float) {
        if (self.frames == 60) engine.Destroy(q.Object());
    };
    RunFrames(10);
    // Ten frames in, neither of P's calls has run yet: "Often" would start in frame 30 and "Once"
    // in frame 60.
    engine.Destroy(p.Object());
    RunSeconds(3);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(engine.GetScheduler().Size(), 0u);
}

struct ClockCase {
    const char* name;
    float timeScale;
    bool paused;
    long long expectedFrame;  // with a 1 s delay; 0: not within the first 5 s
};
/// A case prints as its name in test listings, not as its bytes.
void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << c.name;
}

class GameClockTest : public SchedulerTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(GameClockTest, ScheduledCallsFollowGameTime) {
    const ClockCase& c = GetParam();
    Probe& p = Spawn("P");
    Frames calls;
    p.Schedule("Go", Note(calls), 1.f);
    // The clock changes after the call is scheduled, so the new speed must apply to a delay
    // already running. At double speed 1 s of game time takes 30 frames, at half speed 120.
    engine.SetTimeScale(c.timeScale);
    engine.SetPaused(c.paused);
    RunSeconds(5);
    EXPECT_EQ(calls, c.expectedFrame ? Frames{c.expectedFrame} : Frames{});

    // Back at full speed, the remaining delay runs out in game time.
    engine.SetTimeScale(1);
    engine.SetPaused(false);
    RunSeconds(1);
    // A call that already ran must not run again. For the stopped and paused cases the whole 1 s
    // is still left, and this last second is just enough to reach it.
    EXPECT_EQ(calls.size(), 1u);
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Clock, GameClockTest,
                         ::testing::Values(ClockCase{"FullSpeed", 1.f, false, 60},
                                           ClockCase{"Double", 2.f, false, 30},
                                           ClockCase{"Half", 0.5f, false, 120},
                                           ClockCase{"Stopped", 0.f, false, 0},
                                           ClockCase{"Paused", 1.f, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gorlanth
