// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/engine/Registered.h"
#include "platform/ui/Color.h"

namespace gorlanth {

class Image;

/// A full-screen fade into another scene: to the colour over half the duration, the scene load while the
/// screen is covered, from the colour over the other half. It lives on an overlay canvas kept across the
/// load and removes it at the end.
class Transition : public Registered<Transition> {
  public:
    static constexpr const char* kClassName = "Transition";
    static void Describe(ClassBuilder<Transition>& c);

    /// Starts a fade on `engine`; returns at once, the fade runs over the following frames.
    static void LoadLevel(Engine& engine, const std::string& level, float duration, Color fadeColor);

    /// Makes the fade's canvas.
    void OnCreate() override;
    /// The fade sequence.
    Sequence RunFade(std::string level, float duration, Color fadeColor);

    /// The canvas object of the newest fade.
    static inline Ref<GameObject> canvasObject;
    Ref<GameObject> m_overlay;
    /// The overlay's opacity multiplier, 0 to 1.
    float m_opacity = 0;

  private:
    void SetOpacity(float opacity);
    Color color_;
};

}  // namespace gorlanth
