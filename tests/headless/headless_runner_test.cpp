// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>

#include "headless/HeadlessWorld.h"

namespace gorlanth::testing {
namespace {

// At 60 fps a wait of 0.025 s is one and a half frames, so it takes two, the second cut short to
// land on the mark. A wait of 0.001 s still costs one frame.
TEST(HeadlessRunnerTest, AWaitLandsOnItsMarkInWholeFramesAndOneShortLastFrame) {
    struct Case {
        int fps;
        float timeScale;
        double seconds;
        long long frames;
    };
    const Case cases[] = {
        {60, 1, 1.0, 60},
        {60, 1, 0.5, 30},
        {60, 1, 0.001, 1},
        {60, 1, 0.025, 2},
        {30, 1, 1.0 / 3, 10},
        {25, 1, 2.0, 50},
        // Twice as fast: half the frames for the same game time.
        {60, 2, 1.0, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.fps << " fps, scale " << c.timeScale << ", " << c.seconds << " s");
        HeadlessWorld w("Empty");
        w.engine->SetTargetFrameRate(c.fps);
        w.engine->SetTimeScale(c.timeScale);
        EXPECT_TRUE(w.runner->RunFor(c.seconds));
        EXPECT_NEAR(w.engine->GameTime(), c.seconds, 1e-9);
        EXPECT_EQ(w.engine->FrameCount(), c.frames);
        // The scale divides real time: one game second at scale 2 takes half a real second.
        EXPECT_NEAR(w.engine->RealTime(), c.seconds / c.timeScale, 1e-9);
    }
}

// Each 0.1 s wait is six frames at 60 fps. Neither 0.1 nor 1/60 is exact in binary, so a rounding
// leftover could cost a wait an extra tiny frame; the total of 6000 rules that out.
TEST(HeadlessRunnerTest, WaitsAddUpWithoutDrift) {
    HeadlessWorld w("Empty");
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(w.runner->RunFor(0.1));
    EXPECT_NEAR(w.engine->GameTime(), 100.0, 1e-6);
    EXPECT_EQ(w.engine->FrameCount(), 6000);
}

// Game time stays at 0 here, so a wait measured by it alone would not end. Real time has to close
// it.
TEST(HeadlessRunnerTest, AWaitEndsWhileTheGameClockStands) {
    for (bool paused : {true, false}) {
        SCOPED_TRACE(paused ? "paused" : "time scale 0");
        HeadlessWorld w("Empty");
        if (paused)
            w.engine->SetPaused(true);
        else
            w.engine->SetTimeScale(0);
        EXPECT_TRUE(w.runner->RunFor(1.0));
        EXPECT_EQ(w.engine->GameTime(), 0);
        EXPECT_NEAR(w.engine->RealTime(), 1.0, 1e-9);
    }
}

TEST(HeadlessRunnerTest, TheGameQuittingOrAStopEndsTheRun) {
    HeadlessWorld w("Empty");
    int frames = 0;
    w.runner->SetFrameObserver([&] {
        if (++frames == 5) w.engine->Quit();
    });
    w.runner->RunUntilStopped();
    EXPECT_EQ(frames, 5);
    // After the quit a new wait reports false and plays no further frame.
    EXPECT_FALSE(w.runner->RunFor(1.0));
    EXPECT_EQ(frames, 5);

    HeadlessWorld v("Empty");
    bool stop = false;
    v.runner->SetStopCheck([&] { return stop; });
    // The flag holds only while the count is exactly 7, so the stop check must be asked before
    // frame 8 or the run would go on.
    v.runner->SetFrameObserver([&] { stop = v.engine->FrameCount() == 7; });
    v.runner->RunUntilStopped();
    EXPECT_EQ(v.engine->FrameCount(), 7);
}

}  // namespace
}  // namespace gorlanth::testing
