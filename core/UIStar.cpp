// SPDX-License-Identifier: MIT
#include "core/UIStar.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Image.h"

namespace gorlanth {

// Puts copies of the `imagesList` object one by one onto `panel`, each with a random sprite,
// position, tilt and pause. SpawnImage is a coroutine started from OnFirstRun, and it suspends
// after each pass.
void UIStar::Describe(ClassBuilder<UIStar>& c) {
    c.Field("ImgStars", &UIStar::ImgStars)
        .Field("waitTime", &UIStar::waitTime)
        .Field("cubeSpawnTotal", &UIStar::cubeSpawnTotal)
        .Field("imagesList", &UIStar::imagesList)
        .Field("panel", &UIStar::panel);
}

Vec3 UIStar::GetBottomLeftCorner(const GameObject& rect) {
    return rect.WorldCorners()[0];
}

Sequence UIStar::SpawnImage() {
    // A fractional total rounds up: 2.5 gives passes 0, 1 and 2.
    for (int i = 0; static_cast<float>(i) < cubeSpawnTotal; ++i) {
        Engine& e = GetEngine();
        Random& rnd = e.GetRandom();
        // Overwritten on each pass, so a value set through the field has no effect on the pauses.
        waitTime = rnd.RangeInclusive(0.25f, 1.5f);
        if (imagesList && !ImgStars.empty()) {
            if (auto* img = imagesList->GetComponent<Image>())
                img->SetSprite(ImgStars[rnd.Below(static_cast<int>(ImgStars.size()))]);
        }
        if (imagesList && panel) {
            Vec3 corner = GetBottomLeftCorner(*panel);
            Vec2 edges = panel->Transform().RectMin();
            float dx = rnd.RangeInclusive(0.f, edges.x);
            float dy = rnd.RangeInclusive(0.f, edges.y);
            GameObject& star = e.Instantiate(*imagesList, panel);
            star.SetActive(true);
            // The offsets are subtracted, so a negative `edges.x` moves the star right: a `dx` of
            // -50 gives `corner.x + 50`.
            star.SetWorldPosition({corner.x - dx, corner.y - dy, corner.z});
            star.Transform().localRotation = static_cast<float>(rnd.RangeInclusive(-15, 14));
            e.Destroy(star, 6.3);
        }
        co_await WaitSeconds(waitTime);
    }
}

}  // namespace gorlanth
