// SPDX-License-Identifier: MIT
#include "views/Sparks.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"

namespace gorlanth {

namespace {

// Burst launches sparks from a pool and OnFrame moves them until their age reaches their life.
// That comparison is the one test for a free spark, shared by Take, Burst and OnFrame, and flying_
// counts the sparks still short of it. Place alone turns a spark's state into position, size and
// colour.
constexpr float kTwoPi = 6.2831853f;

// Scales the colour's own alpha, its low byte: 0xFFD24AFF at 0.5 gives 127.5, rounded to 0x80.
unsigned WithAlpha(unsigned color, float alpha) {
    const auto a =
        static_cast<unsigned>(std::lround(std::clamp(alpha, 0.f, 1.f) * static_cast<float>(color & 0xFF)));
    return (color & 0xFFFFFF00u) | a;
}

}  // namespace

// Prefers a free spark, then grows the pool, then takes one from the earliest burst. The reference
// points into pool_, so a later call that grows the vector can invalidate it.
Sparks::Spark& Sparks::Take() {
    for (Spark& s : pool_)
        if (s.age >= s.life) return s;
    if (static_cast<int>(pool_.size()) < kPool) {
        Spark s;
        s.object = &Object().AddChild("Spark");
        s.object->Transform().size = {1, 1};
        s.image = &s.object->AddComponent<Image>();
        s.image->sprite = Sprite;
        pool_.push_back(s);
        return pool_.back();
    }
    return *std::min_element(pool_.begin(), pool_.end(),
                             [](const Spark& a, const Spark& b) { return a.born < b.born; });
}

void Sparks::Burst(Vec2 at, const SparkBurst& style) {
    ++bursts_;
    // Spread evenly round the circle with a little jitter, so no burst comes out lopsided.
    const float turn = random_.RangeInclusive(0.f, kTwoPi);
    for (int i = 0; i < style.count; ++i) {
        Spark& s = Take();
        // Must run before age and life are overwritten. A new spark (0 and 0) counts as free,
        // while one taken in flight is already in flying_.
        if (s.age >= s.life) ++flying_;
        const float angle = turn + kTwoPi * static_cast<float>(i) / static_cast<float>(style.count) +
                            random_.RangeInclusive(-0.3f, 0.3f);
        const float speed = random_.RangeInclusive(style.speedMin, style.speedMax);
        s.at = at;
        s.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        s.age = 0;
        s.life = random_.RangeInclusive(style.lifeMin, style.lifeMax);
        s.size = random_.RangeInclusive(style.sizeMin, style.sizeMax);
        s.gravity = style.gravity;
        s.color = random_.Below(3) == 0 ? style.colorAlt : style.color;
        s.born = bursts_;
        s.object->SetActive(true);
        Place(s);
    }
}

int Sparks::Flying() const {
    return flying_;
}

void Sparks::Place(Spark& s) const {
    const float left = std::max(0.f, 1 - s.age / s.life);
    RectTransform& t = s.object->Transform();
    t.localPosition = {s.at.x, s.at.y, 0};
    // Halfway through its life a spark has 0.7 of its size and half its alpha.
    const float size = s.size * (0.4f + 0.6f * left);
    t.size = {size, size};
    s.image->color = WithAlpha(s.color, left * left * (3 - 2 * left));
}

void Sparks::OnFrame(float dt) {
    if (flying_ == 0) return;
    for (Spark& s : pool_) {
        if (s.age >= s.life) continue;
        s.age += dt;
        if (s.age >= s.life) {
            s.object->SetActive(false);
            --flying_;
            continue;
        }
        // Air slows them; the pull bends them down.
        const float drag = std::exp(-3.f * dt);
        // The exponential slows sparks equally at any frame rate: two half steps multiply to one
        // whole step.
        s.velocity = {s.velocity.x * drag, s.velocity.y * drag - s.gravity * dt};
        s.at = {s.at.x + s.velocity.x * dt, s.at.y + s.velocity.y * dt};
        Place(s);
    }
}

}  // namespace gorlanth
