// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/engine/Registered.h"
#include "platform/ui/Color.h"

namespace gorlanth {

/// The three values of one scene fade, set in the scene.
class SceneTransition : public Registered<SceneTransition> {
  public:
    static constexpr const char* kClassName = "SceneTransition";
    static void Describe(ClassBuilder<SceneTransition>& c);

    /// Fades into `scene` with this component's own values.
    void PerformTransition();

    std::string scene = "<Insert scene name>";
    /// Whole fade in game seconds; each half takes half of it.
    float duration = 1.0f;
    Color color;
};

}  // namespace gorlanth
