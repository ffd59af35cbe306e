// SPDX-License-Identifier: MIT
#pragma once

#include "platform/engine/Registered.h"

namespace gorlanth {

/// Makes its object a modal layer: while it is shown, every pointer event on the screen stops at it or at
/// a control drawn over it, and nothing drawn before it reacts. The back end dims the whole screen under
/// the object with `dim`, so the backdrop comes and goes with the panel.
class Modal : public Copyable<Modal> {
  public:
    static constexpr const char* kClassName = "Modal";
    static void Describe(ClassBuilder<Modal>& c) {
        c.EngineClass().Field("dim", &Modal::dim).Field("closing", &Modal::closing);
    }

    /// The backdrop's colour as 0xRRGGBBAA; its alpha is scaled by the object's opacity.
    unsigned dim = 0x000000A0u;
    /// The layer is on its way out (its closing animation plays): while set, it and everything in it take
    /// no pointer or key and stop none, so the screen under it answers at once.
    bool closing = false;
};

}  // namespace gorlanth
