// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/FramePresenter.h"
#include "platform/engine/Sequence.h"
#include "platform/log/DebugLog.h"
#include "support/EngineFixture.h"
#include "support/GameFixture.h"
#include "support/Probe.h"

namespace gorlanth {
namespace {

using testing::EngineFixture;
using testing::Probe;
using Journal = Probe::Journal;

// Drives an engine frame by frame and checks what runs in each frame, in which order and how
// often. A typical test spawns a probe, hangs callbacks, scheduled calls or sequences on it, steps
// time with RunFrames, RunSeconds or a direct engine.Frame, then compares counters, recorded times
// or the journal. The journal is one shared list that callbacks, sequences and the presenter
// append to, so its order is the order of execution. The last test builds its own engine instead,
// because it needs a preference store whose writes fail.
class LoopTest : public ::testing::Test, protected EngineFixture {
  protected:
    // The probe gets a name but not the fixture's journal, so the journal holds just what a test
    // writes to it on purpose.
    Probe& Spawn(const std::string& name = "P") {
        return engine.CreateObject(name).AddComponent<Probe>(name);
    }
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
};

TEST_F(LoopTest, ACallThatSchedulesItselfAgainAtOnceRunsOncePerFrame) {
    Probe& p = Spawn();
    int calls = 0;
    // A std::function rather than a plain lambda, because the body has to name itself to schedule
    // the next call. With a delay of 0 the new call is due at once; if the pass that ran it also
    // picked it up, the frame would never end. Three frames must therefore give exactly three
    // calls.
    std::function<void()> again = [&] {
        ++calls;
        p.Schedule("Again", again, 0);
    };
    p.Schedule("Again", again, 0);
    RunFrames(3);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(Errors().empty());

    // A repeating call far faster than the frames catches up only so far, and says so.
    int fast = 0;
    p.Schedule(
        "Fast", [&] { ++fast; }, 0, 1e-5f);
    RunFrames(1);
    EXPECT_GT(fast, 0);
    EXPECT_LT(fast, 1700) << "one frame is 1667 periods";
    bool warned = false;
    // The notice is a warning, so it is looked for in the log itself by level and text.
    for (const auto& l : DebugLog::Get().Lines())
        warned |= l.level == LogLevel::Warning && l.text.find("Scheduler:") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST_F(LoopTest, ASceneThatFailsToAssembleIsTakenDownAndEndsTheRun) {
    engine.RegisterScene("Broken", [&](Engine& e) {
        // Creating an object before throwing leaves something half-built for the engine to take
        // down.
        e.CreateObject("Half").AddComponent<Probe>("half", journal);
        throw std::runtime_error("roster is empty");
    });
    Probe& p = Spawn("Old");
    // The load is requested from inside a running frame, and the builder's exception must not
    // escape that frame. It surfaces as the LoadFailure text and as the latest error.
    p.onFrame = [&](Probe&, float) { p.GetEngine().LoadScene("Broken"); };
    EXPECT_NO_THROW(RunFrames(1));
    EXPECT_EQ(engine.LoadFailure(), "Scene 'Broken' could not be assembled: roster is empty");
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().back(), engine.LoadFailure());
    EXPECT_EQ(engine.SceneName(), "");
    EXPECT_TRUE(engine.QuitRequested());
    // Two further frames give a surviving "Half" the chance to come to life and write to the
    // journal.
    RunFrames(2);
    EXPECT_TRUE(journal->empty()) << "nothing half-built came to life";
    EXPECT_EQ(engine.FindObjectByName("Half"), nullptr);
}

TEST_F(LoopTest, TimeScaleMustBeFiniteAndAStalledFrameRunsABoundedNumberOfSteps) {
    for (float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        EXPECT_THROW(engine.SetTimeScale(bad), std::invalid_argument);
    // A refused value leaves the earlier scale in force.
    EXPECT_EQ(engine.TimeScale(), 1.f);
    Probe& p = Spawn();
    engine.SetTimeScale(20);
    RunFrames(1);
    const int before = p.fixedSteps;
    // Ten seconds at scale 20 ask for 200 seconds of game time. An unscaled frame of 0.1 s runs
    // five steps, so without a bound this one would run about ten thousand.
    engine.Frame(10.0);  // a stall
    EXPECT_LE(p.fixedSteps - before, 13);
    EXPECT_GT(p.fixedSteps - before, 0);
    EXPECT_TRUE(std::isfinite(engine.GameTime()));
}

TEST_F(LoopTest, NextFrameResumesInTheNextFrameThatRuns) {
    Probe& p = Spawn();
    RunFrames(1);
    long long resumedAt = -1;
    auto waitNext = [&]() -> Sequence {
        co_await NextFrame();
        resumedAt = engine.FrameCount();
    };
    // Between frames (a scenario command): the coming frame.
    const long long coming = engine.FrameCount();
    p.StartSequence("Between", waitNext);
    RunFrames(1);
    EXPECT_EQ(resumedAt, coming);
    // Inside a frame: the frame after it.
    long long startedIn = -1;
    p.onFrame = [&](Probe& self, float) {
        // Starts the sequence in the first of the three frames only; otherwise later frames would
        // overwrite both numbers being compared.
        if (startedIn >= 0) return;
        startedIn = engine.FrameCount();
        self.StartSequence("Inside", waitNext);
    };
    RunFrames(3);
    EXPECT_EQ(resumedAt, startedIn + 1);
}

TEST_F(LoopTest, FixedStepsSeeTheTimeOfTheirOwnStep) {
    Probe& p = Spawn();
    RunFrames(1);
    std::vector<double> stepTimes;
    // Starting at -1 makes the final check fail too if the scheduled call never runs.
    double scheduledAt = -1, dueAt = -1;
    p.onFixedStep = [&](Probe& self, float) {
        stepTimes.push_back(engine.GameTime());
        if (stepTimes.size() == 1) {
            scheduledAt = engine.GameTime();
            self.Schedule(
                "Later", [&] { dueAt = engine.GameTime(); }, 0.5f);
        }
    };
    const double start = engine.GameTime();
    // With a step of 0.02 s and 0.0167 s left over from the first frame, 0.1167 s holds five steps
    // and 0.0167 s is left over again. That is why the first step may lie before `start`, by less
    // than one step.
    engine.Frame(0.1);  // five steps in one frame
    ASSERT_EQ(stepTimes.size(), 5u);
    for (std::size_t i = 1; i < stepTimes.size(); ++i)
        EXPECT_NEAR(stepTimes[i] - stepTimes[i - 1], Engine::kFixedStep, 1e-6);
    // Steps cover the time up to the frame's end, less what is left over for the next step.
    EXPECT_GT(stepTimes.front(), start - Engine::kFixedStep);
    EXPECT_LE(stepTimes.back(), engine.GameTime() + 1e-9);
    EXPECT_GT(stepTimes.back(), engine.GameTime() - Engine::kFixedStep);
    p.onFixedStep = nullptr;
    RunSeconds(1);
    EXPECT_GE(dueAt + 1e-6, scheduledAt + 0.5) << "a call scheduled from a step does not land early";
}

// Notes when the frame is drawn, to place it among the frame's work.
class NotingPresenter : public FramePresenter {
  public:
    // Shares the test's journal, so drawing lands in the same ordered list as the other work.
    explicit NotingPresenter(std::shared_ptr<Journal> j) : journal(std::move(j)) {}
    void Present(Engine& e) override { journal->push_back("drawn " + std::to_string(e.FrameCount())); }
    std::shared_ptr<Journal> journal;
};

TEST_F(LoopTest, TheFrameIsDrawnAfterItsWorkAndBeforeEndOfFrameWaits) {
    NotingPresenter presenter(journal);
    engine.SetPresenter(&presenter);
    Probe& p = Spawn();
    RunFrames(1);
    // The first frame was drawn as well; its entry must not count.
    journal->clear();
    float delta = -1;
    p.StartSequence("Fade", [&]() -> Sequence {
        co_await NextFrame();
        journal->push_back("sequence " + std::to_string(engine.FrameCount()));
        co_await EndOfFrame();
        journal->push_back("end of frame " + std::to_string(engine.FrameCount()));
        delta = engine.FrameDelta();
    });
    p.onFrame = [&](Probe&, float) { journal->push_back("frame " + std::to_string(engine.FrameCount())); };
    // Read before the frame runs, when the counter already holds that frame's number.
    const std::string n = std::to_string(engine.FrameCount());
    RunFrames(1);
    // The presenter is a local and the engine belongs to the fixture, so the pointer is withdrawn
    // before the presenter goes out of scope.
    engine.SetPresenter(nullptr);
    EXPECT_EQ(*journal, (Journal{"frame " + n, "sequence " + n, "drawn " + n, "end of frame " + n}));
    EXPECT_FLOAT_EQ(delta, static_cast<float>(kFrame));
}

TEST_F(LoopTest, APausedAppRunsNothingOfTheGame) {
    Probe& p = Spawn();
    RunFrames(1);
    Journal& j = *journal;
    p.Schedule(
        "Tick", [&] { j.push_back("scheduled"); }, 0.1f, 0.1f);
    // Counts evaluations of the condition, to show that a pause keeps it from even being polled.
    int polls = 0;
    auto frameWaits = [&]() -> Sequence {
        co_await NextFrame();
        j.push_back("next frame");
        co_await EndOfFrame();
        j.push_back("end of frame");
        co_await WaitUntil([&polls] { return ++polls > 0; });
        j.push_back("condition");
    };
    auto realWait = [&]() -> Sequence {
        co_await WaitRealSeconds(0.5);
        j.push_back("real time");
    };
    engine.SetPaused(true);
    const int framesBefore = p.frames, stepsBefore = p.fixedSteps;
    p.StartSequence("Frames", frameWaits);
    p.StartSequence("Real", realWait);
    // Long enough for the 0.1 s call to fall due some twenty times and for the 0.5 s real-time
    // wait to run out, were they not held back.
    RunSeconds(2);
    EXPECT_TRUE(j.empty());
    EXPECT_EQ(polls, 0);
    EXPECT_EQ(p.frames, framesBefore);
    EXPECT_EQ(p.fixedSteps, stepsBefore);
    engine.SetPaused(false);
    RunFrames(1);
    // At least three, since the check leaves open whether the condition is also met within this
    // frame.
    ASSERT_GE(j.size(), 3u);
    EXPECT_EQ(j[0], "next frame");
    EXPECT_EQ(j[1], "real time") << "a real-time wait that came due resumes right after";
    EXPECT_EQ(j[2], "end of frame");
}

}  // namespace
}  // namespace gorlanth

namespace gorlanth {
namespace {

// A store on a full disk: every write-back fails the same way; values live in memory.
class FullDiskPreferences : public Preferences {
  public:
    std::int32_t GetInt(std::string_view k) const override { return mem.GetInt(k); }
    float GetFloat(std::string_view k) const override { return mem.GetFloat(k); }
    std::string GetString(std::string_view k) const override { return mem.GetString(k); }
    void SetInt(std::string_view k, std::int32_t v) override { mem.SetInt(k, v); }
    void SetFloat(std::string_view k, float v) override { mem.SetFloat(k, v); }
    void SetString(std::string_view k, std::string_view v) override { mem.SetString(k, v); }
    bool HasKey(std::string_view k) const override { return mem.HasKey(k); }
    void DeleteKey(std::string_view k) override { mem.DeleteKey(k); }
    void DeleteAll() override { mem.DeleteAll(); }
    std::map<std::string, PrefValue> Snapshot() const override { return mem.Snapshot(); }
    // Returns the error on every call and never clears it, so each time the engine asks, a write
    // has failed.
    std::optional<std::string> TakeWriteError() override { return "database or disk is full (prefs.db)"; }
    MemoryPreferences mem;
};

TEST(LoopWriteErrorTest, AWriteBackThatKeepsFailingIsReportedOnceAMinute) {
    testing::LogCapture capture;
    FullDiskPreferences prefs;
    Analytics analytics;
    RecordingAudio audio;
    testing::FakeDevice device;
    // The facilities are built around the inner memory store; the next line puts the failing
    // wrapper in its place before the engine is made. All of these locals are declared ahead of
    // the engine, so they are destroyed after it.
    EngineFacilities services = testing::InMemoryFacilities(prefs.mem, analytics, audio, device);
    services.prefs = &prefs;
    Engine engine(std::move(services));
    // Counts over the whole log, so the figures below are running totals, not new reports.
    auto reports = [] {
        int n = 0;
        for (const auto& l : DebugLog::Get().Lines())
            n += l.level == LogLevel::Error &&
                 l.text.find("Profile could not be written") != std::string::npos;
        return n;
    };
    for (int i = 0; i < 60 * 30; ++i) engine.Frame(1.0 / 60);
    EXPECT_EQ(reports(), 1);
    // 30 s and 31 s make 61 s, just past a minute after the first report, so the total rises by
    // one, to 2.
    for (int i = 0; i < 60 * 31; ++i) engine.Frame(1.0 / 60);
    EXPECT_EQ(reports(), 2);
    // The repeated report also mentions the failures that went unreported in between.
    EXPECT_NE(DebugLog::Get().Lines().back().text.find("more times before"), std::string::npos);
}

}  // namespace
}  // namespace gorlanth
