// SPDX-License-Identifier: MIT
#pragma once

#include "platform/engine/Registered.h"

namespace gorlanth {

/// Marks the button on its object for the keyboard. `Cancel`: Escape presses it while it is in the top
/// layer (the topmost shown modal layer, or the screen when none is shown), as its close control would be
/// tapped. `Default`: Space and Enter press it while no modal layer is shown and no control has the
/// keyboard's focus.
class KeyRole : public Copyable<KeyRole> {
  public:
    static constexpr const char* kClassName = "KeyRole";
    static void Describe(ClassBuilder<KeyRole>& c) { c.EngineClass().Field("role", &KeyRole::role); }

    static constexpr int Cancel = 0;
    static constexpr int Default = 1;
    int role = Cancel;
};

}  // namespace gorlanth
