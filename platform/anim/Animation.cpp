// SPDX-License-Identifier: MIT
#include "platform/anim/Animation.h"

#include <algorithm>
#include <stdexcept>

#include "platform/engine/Engine.h"

namespace gorlanth {

// Starts clips by name and works out poses from elapsed game time. Play records the clip and its
// start, and Sample derives the pose from them on demand. A null object or one without an
// Animation is ignored here, but Play's exceptions pass through.
void PlayClip(GameObject* object, const std::string& clip) {
    if (!object) return;
    if (Animation* a = object->GetComponent<Animation>()) a->Play(clip);
}

void Animation::Play(const std::string& clip) {
    std::string name = clip;
    if (name.empty()) {
        if (clips.empty()) throw std::invalid_argument("animation on '" + Object().Name() + "' has no clips");
        name = clips.front();
    } else if (std::find(clips.begin(), clips.end(), name) == clips.end()) {
        throw std::invalid_argument("animation on '" + Object().Name() + "' has no clip '" + name + "'");
    }
    // Reached only after the checks, so a throw leaves the earlier clip playing.
    playing = name;
    startedAt = GetEngine().GameTime();
    ++plays;
}

float Animation::Length(const std::string& clip) const {
    const AnimationClip* c = ClipLibrary::Get().Find(clip);
    return c ? c->length : 0.f;
}

Pose Animation::Sample(double now) const {
    if (playing.empty()) return {};
    const AnimationClip* c = ClipLibrary::Get().Find(playing);
    // Started at 10, sampled at 12.5: the clip is read at 2.5.
    return c ? c->Sample(now - startedAt) : Pose{};
}

}  // namespace gorlanth
