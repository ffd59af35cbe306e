// SPDX-License-Identifier: MIT
#include "platform/ui/Button.h"

#include "platform/engine/Engine.h"

namespace gorlanth {

bool Button::PressAt(Vec2 at) {
    if (!interactable || IsDestroyed() || !Object().ActiveInHierarchy()) return false;
    // Set before Fire(), so listeners already see this press's position.
    lastPressAt = at;
    return Fire();
}

bool Button::Press() {
    if (!interactable || IsDestroyed() || !Object().ActiveInHierarchy()) return false;
    lastPressAt.reset();
    return Fire();
}

bool Button::Fire() {
    // Copy: a listener may add or remove listeners.
    auto listeners = onClick;
    for (auto& fn : listeners) GetEngine().Guard(this, "onClick", fn);
    return true;
}

}  // namespace gorlanth
