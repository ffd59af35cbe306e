// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/Registered.h"
#include "platform/ui/Label.h"

namespace gorlanth {

/// Keeps the "+N" of the flying coins readable where they crowd: each number gets a dark outline, a small
/// offset of its own from a fixed pattern (the n-th number of the run always lands at the same offset), a
/// fade as it rises, older ones dimmer than newer, and only the newest few are shown at once. The coins
/// themselves keep the place and motion the tap engine gives them: only the number inside each is touched,
/// and only how it looks.
class FloatingNumbers : public Registered<FloatingNumbers> {
  public:
    static constexpr const char* kClassName = "FloatingNumbers";
    static void Describe(ClassBuilder<FloatingNumbers>& c) { c.EngineClass(); }

    /// Numbers shown at once; older ones are hidden.
    static constexpr int kMaxShown = 6;
    /// Game seconds after the coin's start when its number begins to fade, and when it is gone.
    static constexpr float kFadeFrom = 0.35f;
    static constexpr float kFadeTo = 0.8f;
    static constexpr unsigned kOutline = 0x3A1C00E6u;
    /// How much each newer number on screen dims an older one.
    static constexpr float kOlderDim = 0.8f;

    void OnFrame(float dt) override;

    /// Where the tap engine puts its coins; each child is one coin whose child 0 holds its clip and, as
    /// its child 1, the number.
    Ref<GameObject> SpawnCoin;

    /// The offset the n-th number of the run gets, in the coin's units.
    static Vec2 Spread(long long n);
    /// How opaque a number is `age` game seconds after its coin started.
    static float Fade(float age);

  private:
    struct Number {
        std::uint64_t coin = 0;
        Label* label = nullptr;
        double startedAt = 0;
        unsigned color = 0, shadow = 0, outline = 0;
    };
    std::vector<Number> numbers_;
    /// Reused each frame, so the walk allocates nothing once the air is full.
    std::vector<Number> scratch_;
    long long spawned_ = 0;
};

}  // namespace gorlanth
