// SPDX-License-Identifier: MIT
#include "views/FloatingNumbers.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/Animation.h"
#include "platform/engine/Engine.h"

namespace gorlanth {

namespace {

unsigned Faded(unsigned color, float alpha) {
    const auto a = static_cast<unsigned>(std::lround(alpha * static_cast<float>(color & 0xFF)));
    return (color & 0xFFFFFF00u) | a;
}

}  // namespace

Vec2 FloatingNumbers::Spread(long long n) {
    // Neighbours in time go to opposite sides and different heights, so two quick taps never stack.
    static constexpr float kX[] = {0, 34, -34, 17, -17};
    static constexpr float kY[] = {0, 18, 36};
    return {kX[n % 5], kY[n % 3]};
}

float FloatingNumbers::Fade(float age) {
    if (age <= kFadeFrom) return 1;
    if (age >= kFadeTo) return 0;
    const float t = (age - kFadeFrom) / (kFadeTo - kFadeFrom);
    return 1 - t * t;
}

void FloatingNumbers::OnFrame(float) {
    GameObject* spawn = SpawnCoin;
    // Nothing in the air: nothing to do (the common case between taps).
    if (!spawn || (numbers_.empty() && spawn->ChildCount() == 0)) return;
    const double now = GetEngine().GameTime();
    // The coins stay in the order they came (each new one goes last), so the remembered numbers are walked
    // beside them: those whose coin is gone drop out, new coins join at the end.
    std::vector<Number>& kept = scratch_;
    kept.clear();
    std::size_t r = 0;
    for (const auto& coin : spawn->Children()) {
        if (coin->IsDestroyed()) continue;
        while (r < numbers_.size() && numbers_[r].coin != coin->Id()) ++r;
        if (r < numbers_.size()) {
            kept.push_back(numbers_[r++]);
            continue;
        }
        if (coin->ChildCount() == 0 || coin->Child(0).ChildCount() < 2) continue;
        GameObject& body = coin->Child(0);
        Label* label = body.Child(1).GetComponent<Label>();
        if (!label) continue;
        Number n;
        n.coin = coin->Id();
        n.label = label;
        const Animation* clip = body.GetComponent<Animation>();
        n.startedAt = clip ? clip->startedAt : now;
        n.color = label->color;
        n.shadow = label->shadow;
        n.outline = kOutline;
        const Vec2 spread = Spread(spawned_++);
        Vec3& at = body.Child(1).Transform().localPosition;
        at.x += spread.x;
        at.y += spread.y;
        kept.push_back(n);
        r = numbers_.size();
    }
    numbers_.swap(kept);
    // Newest first: each number shown before it dims the next a little, so the eye finds the latest.
    int shown = 0;
    float dim = 1;
    for (auto it = numbers_.rbegin(); it != numbers_.rend(); ++it) {
        const float fade = shown < kMaxShown ? dim * Fade(static_cast<float>(now - it->startedAt)) : 0.f;
        if (fade > 0) {
            ++shown;
            dim *= kOlderDim;
        }
        it->label->color = Faded(it->color, fade);
        it->label->shadow = Faded(it->shadow, fade);
        it->label->outline = Faded(it->outline, fade);
    }
}

}  // namespace gorlanth
