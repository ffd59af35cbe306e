#pragma once

#include <memory>
#include <string>

#include "platform/engine/Registered.h"

namespace gorlanth {

/// What an animator plays: a named set of animations.
struct AnimatorController {
    std::string name;
};
using AnimatorControllerRef = std::shared_ptr<const AnimatorController>;

/// An animator whose controller can be replaced or that can be switched off.
class Animator : public Copyable<Animator> {
  public:
    static constexpr const char* kClassName = "Animator";
    static void Describe(ClassBuilder<Animator>& c) {
        c.EngineClass().Field("controller", &Animator::controller).Field("enabled", &Animator::enabled);
    }

    void SetController(AnimatorControllerRef c) { controller = std::move(c); }

    AnimatorControllerRef controller;
    bool enabled = true;
};

}  // namespace gorlanth
