#pragma once

#include "platform/engine/Engine.h"

namespace gorlanth {

/// The rule of the game's one-instance components: the first live one becomes `instance` (with
/// `keepAcrossLoads` it also survives scene changes); a later copy, say from a scene loaded again, destroys
/// its own scene object. Returns whether `self` is the instance. Call it where the class's rule says
/// (creation or first run), and `ReleaseInstance` when the component is destroyed.
template <class T>
bool ApplySingleInstanceRule(T*& instance, T& self, bool keepAcrossLoads) {
    if (instance && instance != &self && !instance->IsDestroyed()) {
        self.GetEngine().Destroy(self.Object());
        return false;
    }
    instance = &self;
    if (keepAcrossLoads) self.GetEngine().KeepAcrossLoads(self.Object());
    return true;
}

/// Clears `instance` when it is `self` (a copy that destroyed itself leaves the instance alone).
template <class T>
void ReleaseInstance(T*& instance, const T& self) {
    if (instance == &self) instance = nullptr;
}

}  // namespace gorlanth
