// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/Engine.h"
#include "platform/engine/Registered.h"
#include "platform/engine/Sequence.h"
#include "platform/ui/Label.h"
#include "support/EngineFixture.h"
#include "support/Probe.h"

namespace gorlanth {
namespace {

using testing::EngineFixture;
using testing::Probe;

// Lives as a game's flying coin does: a flight sequence, a repeating spin, a one-shot fade, then gone.
class FlyingCoin : public Copyable<FlyingCoin> {
  public:
    static constexpr const char* kClassName = "FlyingCoin";
    static void Describe(ClassBuilder<FlyingCoin>&) {}

    void OnFirstRun() override {
        // The sequence is still waiting and "Spin" still repeating when the coin is destroyed, so
        // the test covers removal of unfinished work, not just work that ended by itself.
        StartSequence("Fly", Fly());
        Schedule("Spin", &FlyingCoin::Spin, 0.f, 0.1f);
        Schedule("Fade", &FlyingCoin::Fade, 0.5f);
        // The order within one life is fade at 0.5 s, then the end at 0.8 s. With one spawn a
        // second, a coin is gone before the next one appears.
        GetEngine().Destroy(Object(), 0.8);
    }
    void OnDestroy() override { ++*ended; }

    // The test reads the total through the prototype, so the copies must share this one counter; a
    // separate counter in each copy would leave the prototype's at 0.
    std::shared_ptr<int> ended = std::make_shared<int>(0);

  private:
    // This sequence has no way to finish: after the first two waits it loops for good, and only
    // the end of its component stops it.
    Sequence Fly() {
        co_await WaitSeconds(0.3);
        co_await EndOfFrame();
        for (;;) co_await NextFrame();  // still flying when the coin goes
    }
    void Spin() { Object().Transform().localRotation += 10; }
    // Child 0 must be the "Amount" object with its Label, so in the scene below it has to stay the
    // coin's first child.
    void Fade() { Object().Child(0).GetComponent<Label>()->SetText(""); }
};

class MemoryTest : public ::testing::Test, protected EngineFixture {};

TEST_F(MemoryTest, AnHourOfCoinsLeavesNothingBehind) {
    FlyingCoin* prototype = nullptr;
    int spawned = 0;
    LoadScene([&](Engine& e) {
        GameObject& canvas = e.CreateObject("Canvas");
        GameObject& coin = canvas.AddChild("Coin");
        // The prototype stays inactive and serves only as the source of copies. Each copy is
        // activated on its own after Instantiate, and `ended` matching `spawned` shows that the
        // prototype itself never ends.
        coin.SetActive(false);
        prototype = &coin.AddComponent<FlyingCoin>();
        coin.AddChild("Amount").AddComponent<Label>().SetText("+15");
        auto& spawner = canvas.AddComponent<Probe>("spawner");
        spawner.onCreate = [&spawned, &coin, &canvas](Probe& self) {
            self.Schedule(
                "Spawn",
                [&] {
                    ++spawned;
                    self.GetEngine().Instantiate(coin, &canvas).SetActive(true);
                },
                1.f, 1.f);
        };
    });
    // The baseline is taken once the scene is running but before the first spawn at 1 s, so it
    // counts the canvas, the prototype and the "Spawn" schedule but no coin.
    RunFrames(1);
    const auto objects = engine.LiveObjectCount();
    const auto sequences = engine.SequenceCount();
    const auto schedules = engine.GetScheduler().Size();

    RunSeconds(3600);
    // Spawning has to stop before the final two seconds. The last coin lives 0.8 s, so by the end
    // of them no coin is left to upset the counts.
    engine.FindObjectOfType<Probe>()->Cancel("Spawn");
    RunSeconds(2);

    EXPECT_EQ(spawned, 3600);
    EXPECT_EQ(*prototype->ended, 3600);
    EXPECT_EQ(engine.LiveObjectCount(), objects);
    EXPECT_EQ(engine.SequenceCount(), sequences);
    // One fewer than the baseline, because "Spawn" itself was counted there and has since been
    // cancelled.
    EXPECT_EQ(engine.GetScheduler().Size(), schedules - 1);
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace gorlanth
