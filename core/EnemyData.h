// SPDX-License-Identifier: MIT
#pragma once

#include "platform/anim/Animator.h"
#include "platform/engine/FieldJson.h"
#include "platform/ui/Sprite.h"

namespace gorlanth {

/// One monster of the roster. `Health` is the live value of the monster on screen.
struct EnemyData {
    SpriteRef Icon;
    AnimatorControllerRef Avatar;
    float Health = 0;
    float HealthMax = 0;
    bool Armor = false;
    bool Double = false;

    static void Describe(RecordBuilder<EnemyData>& r) {
        r.Field("Icon", &EnemyData::Icon);
        r.Field("Avatar", &EnemyData::Avatar);
        r.Field("Health", &EnemyData::Health);
        r.Field("HealthMax", &EnemyData::HealthMax);
        r.Field("Armor", &EnemyData::Armor);
        r.Field("Double", &EnemyData::Double);
    }
};

}  // namespace gorlanth
