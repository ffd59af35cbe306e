// SPDX-License-Identifier: MIT
#include "views/TapFeedback.h"

#include <algorithm>

#include "content/Art.h"
#include "platform/engine/GameObject.h"

namespace gorlanth {

namespace {

const SparkBurst kTapBurst = {.count = 8,
                              .speedMin = 140,
                              .speedMax = 280,
                              .lifeMin = 0.25f,
                              .lifeMax = 0.42f,
                              .sizeMin = 12,
                              .sizeMax = 20,
                              .color = 0xFFD24AFFu,
                              .colorAlt = 0xFFFFFFFFu,
                              .gravity = 380};

}  // namespace

void TapFeedback::OnFirstRun() {
    if (HitAnimation) plays_ = HitAnimation->plays;
    if (Flash) Flash->Object().SetActive(false);
}

void TapFeedback::OnFrame(float dt) {
    // Every frame of the game passes here: each reference is looked up once.
    if (const Animation* hit = HitAnimation; hit && hit->plays != plays_) {
        plays_ = hit->plays;
        Accepted();
    }
    if (flashAge_ >= kFlashTime) return;
    Image* flash = Flash;
    if (!flash) return;
    flashAge_ += dt;
    if (flashAge_ >= kFlashTime) {
        flash->Object().SetActive(false);
        return;
    }
    const float left = 1 - flashAge_ / kFlashTime;
    flash->color = 0xFFFFFF00u | static_cast<unsigned>(255.f * kFlashPeak * left * left);
}

void TapFeedback::Accepted() {
    if (Flash && Picture && Picture->sprite) {
        // The silhouette follows the monster on screen: a new one after each kill.
        if (flashOf_ != Picture->sprite.get()) {
            const gorlanth::Sprite& s = *Picture->sprite;
            // At half the picture's size: stretched over the monster for a tenth of a second, nobody sees
            // the difference, and each silhouette costs a quarter of the memory.
            Flash->sprite = ArtSprite("flash_" + s.name, s.width / 2, s.height / 2);
            flashOf_ = Picture->sprite.get();
        }
        Flash->color = 0xFFFFFF00u | static_cast<unsigned>(255.f * kFlashPeak);
        Flash->Object().SetActive(true);
        flashAge_ = 0;
    }
    if (!Sparks) return;
    Vec2 at;
    if (TapArea && TapArea->lastPressAt) {
        at = *TapArea->lastPressAt;
    } else if (Picture) {
        // No pointer: somewhere on the monster's middle, not the same pixel every time.
        const Vec3 centre = Picture->Object().WorldPosition();
        at = {centre.x + random_.RangeInclusive(-40.f, 40.f), centre.y + random_.RangeInclusive(-40.f, 40.f)};
    } else {
        return;
    }
    Sparks->Burst(at, kTapBurst);
}

}  // namespace gorlanth
