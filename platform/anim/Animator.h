// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/anim/AnimationClip.h"
#include "platform/engine/Registered.h"

namespace gorlanth {

/// What an animator plays: a named set of looping clips, one per layer (the monster's body, its shadow),
/// so that one controller given to several animators moves them together.
struct AnimatorController {
    std::string name;
    std::map<std::string, AnimationClip> layers;
};
using AnimatorControllerRef = std::shared_ptr<const AnimatorController>;

/// An animator whose controller can be replaced or that can be switched off.
class Animator : public Copyable<Animator> {
  public:
    static constexpr const char* kClassName = "Animator";
    static void Describe(ClassBuilder<Animator>& c) {
        c.EngineClass().Field("controller", &Animator::controller).Field("enabled", &Animator::enabled);
    }

    /// Replaces the controller; its clips start over.
    void SetController(AnimatorControllerRef c);
    /// The pose of this animator's layer `now` (game time); no change when off or without that layer.
    Pose Sample(double now) const;

    AnimatorControllerRef controller;
    bool enabled = true;
    /// Which of the controller's layers this animator plays.
    std::string layer = "Body";
    /// Game time at which the controller was given.
    double startedAt = 0;
};

}  // namespace gorlanth
