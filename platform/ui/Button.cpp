#include "platform/ui/Button.h"

#include "platform/engine/Engine.h"

namespace gorlanth {

bool Button::Press() {
    if (!interactable || IsDestroyed() || !Object().ActiveInHierarchy()) return false;
    // Copy: a listener may add or remove listeners.
    auto listeners = onClick;
    for (auto& fn : listeners) GetEngine().Guard(this, "onClick", fn);
    return true;
}

}  // namespace gorlanth
