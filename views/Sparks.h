// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "platform/engine/Registered.h"
#include "platform/engine/Vec.h"
#include "platform/ui/Image.h"
#include "platform/util/Random.h"

namespace gorlanth {

/// How one burst of sparks looks: how many, how fast they fly out (canvas units a second), how long they
/// live (game seconds), their size and colour (0xRRGGBBAA), and the pull that bends them down.
struct SparkBurst {
    int count = 8;
    float speedMin = 120, speedMax = 260;
    float lifeMin = 0.25f, lifeMax = 0.45f;
    float sizeMin = 8, sizeMax = 14;
    unsigned color = 0xFFE27AFFu;
    /// A second colour; each spark takes one of the two.
    unsigned colorAlt = 0xFFFFFFFFu;
    float gravity = 420;
};

/// Short-lived sparks drawn on the object it sits on, whose rectangle spans the canvas from its bottom-left
/// corner: bursts fly out from a point, slow, fall, shrink and fade. A fixed pool of pictures, made on first
/// use and reused; when all are flying the oldest is taken, so a frantic run of taps costs no more to draw
/// than a calm one. Draws its randomness from a generator of its own, never from the game's.
class Sparks : public Registered<Sparks> {
  public:
    static constexpr const char* kClassName = "Sparks";
    static void Describe(ClassBuilder<Sparks>& c) { c.EngineClass(); }

    static constexpr int kPool = 40;

    void OnFrame(float dt) override;

    /// Sends a burst out from `at` (canvas units, y up).
    void Burst(Vec2 at, const SparkBurst& style);
    /// Sparks in the air now.
    int Flying() const;

    SpriteRef Sprite;

  private:
    struct Spark {
        GameObject* object = nullptr;
        Image* image = nullptr;
        Vec2 at, velocity;
        float age = 0, life = 0, size = 0, gravity = 0;
        unsigned color = 0;
        long long born = 0;
    };
    Spark& Take();
    void Place(Spark& s) const;

    std::vector<Spark> pool_;
    long long bursts_ = 0;
    /// Sparks in the air: none, and a frame costs nothing.
    int flying_ = 0;
    Random random_{0x5BA4C5u};
};

}  // namespace gorlanth
