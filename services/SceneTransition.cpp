// SPDX-License-Identifier: MIT
#include "services/SceneTransition.h"

#include "services/Transition.h"

namespace gorlanth {

void SceneTransition::Describe(ClassBuilder<SceneTransition>& c) {
    c.Field("scene", &SceneTransition::scene)
        .Field("duration", &SceneTransition::duration)
        .Field("color", &SceneTransition::color)
        .Op("PerformTransition", &SceneTransition::PerformTransition);
}

void SceneTransition::PerformTransition() {
    Transition::LoadLevel(GetEngine(), scene, duration, color);
}

}  // namespace gorlanth
