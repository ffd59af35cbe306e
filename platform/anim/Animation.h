// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/engine/Registered.h"

namespace gorlanth {

/// Legacy animation: named clips played and stopped by name. The clips themselves (keyframes, length) are
/// in the ClipLibrary; the drawing back end asks for the pose of the moment.
class Animation : public Copyable<Animation> {
  public:
    static constexpr const char* kClassName = "Animation";
    static void Describe(ClassBuilder<Animation>& c) {
        c.EngineClass().Field("playing", &Animation::playing).Field("plays", &Animation::plays);
    }

    /// Plays `clip` from the start (the first clip when empty); throws std::invalid_argument for an unknown
    /// clip name.
    void Play(const std::string& clip = {});
    void Stop() { playing.clear(); }
    bool IsPlaying() const { return !playing.empty(); }
    /// The length of one of this animation's clips in game seconds (0 when the library has no such clip).
    float Length(const std::string& clip) const;
    /// The pose of the playing clip `now` (game time); no change when nothing plays.
    Pose Sample(double now) const;

    /// Plays the first clip when the animation first runs (a falling star copied from its template).
    bool playAutomatically = false;
    void OnFirstRun() override {
        if (playAutomatically && !clips.empty()) Play();
    }

    std::vector<std::string> clips;
    /// The clip now playing, or "".
    std::string playing;
    /// How many times a clip was started.
    int plays = 0;
    /// Game time at which the current clip started.
    double startedAt = 0;
};

/// Plays `clip` (the first clip when empty) on the Animation of `object`; nothing when there is no object
/// or it has no Animation. Throws as Animation::Play does for an unknown clip.
void PlayClip(GameObject* object, const std::string& clip = {});

}  // namespace gorlanth
