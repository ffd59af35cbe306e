// SPDX-License-Identifier: MIT
#include "platform/anim/Animator.h"

#include "platform/engine/Engine.h"

namespace gorlanth {

// Restarts the clock when a controller is set and samples the chosen layer by the time since then;
// a missing controller or layer gives the neutral pose.
void Animator::SetController(AnimatorControllerRef c) {
    controller = std::move(c);
    startedAt = IsAttached() ? GetEngine().GameTime() : 0;
}

Pose Animator::Sample(double now) const {
    if (!enabled || !controller) return {};
    auto it = controller->layers.find(layer);
    return it == controller->layers.end() ? Pose{} : it->second.Sample(now - startedAt);
}

}  // namespace gorlanth
