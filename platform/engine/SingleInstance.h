// SPDX-License-Identifier: MIT
#pragma once

#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"

namespace gorlanth {

/// The rule of the game's one-instance components: the first live one becomes `instance` (with
/// `keepAcrossLoads` it also survives scene changes); a later copy, say from a scene loaded again, destroys
/// its own scene object. Returns whether `self` is the instance. Call it where the class's rule says
/// (creation or first run), and `ReleaseInstance` when the component is destroyed; an instance whose object
/// was freed reads as null anyway.
template <class T>
bool ApplySingleInstanceRule(Ref<T>& instance, T& self, bool keepAcrossLoads) {
    if (instance && instance.Get() != &self && !instance->IsDestroyed()) {
        self.GetEngine().Destroy(self.Object());
        return false;
    }
    instance = &self;
    if (keepAcrossLoads) self.GetEngine().KeepAcrossLoads(self.Object());
    return true;
}

/// Clears `instance` when it is `self` (a copy that destroyed itself leaves the instance alone).
template <class T>
void ReleaseInstance(Ref<T>& instance, const T& self) {
    if (instance.Get() == &self) instance = nullptr;
}

}  // namespace gorlanth
