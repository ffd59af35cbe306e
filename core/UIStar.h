// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "platform/engine/Registered.h"
#include "platform/engine/Vec.h"
#include "platform/ui/Sprite.h"

namespace gorlanth {

/// Decoration: scatters star pictures over a panel, one after another, when it first runs.
class UIStar : public Registered<UIStar> {
  public:
    static constexpr const char* kClassName = "UIStar";
    static void Describe(ClassBuilder<UIStar>& c);

    void OnFirstRun() override { StartSequence("SpawnImage", SpawnImage()); }

    /// Places `cubeSpawnTotal` stars with random pauses; each lives 6.3 s.
    Sequence SpawnImage();
    /// The rectangle's bottom-left corner in world space.
    static Vec3 GetBottomLeftCorner(const GameObject& rect);

    std::vector<SpriteRef> ImgStars;
    float waitTime = 0;
    float cubeSpawnTotal = 10;
    Ref<GameObject> imagesList;
    Ref<GameObject> panel;
};

}  // namespace gorlanth
