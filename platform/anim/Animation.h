#pragma once

#include <string>
#include <vector>

#include "platform/engine/Registered.h"

namespace gorlanth {

/// Legacy animation: named clips played and stopped by name. The drawing back end animates; the game only
/// starts and stops.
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

    std::vector<std::string> clips;
    /// The clip now playing, or "".
    std::string playing;
    /// How many times a clip was started.
    int plays = 0;
    /// Game time at which the current clip started (for back ends that animate).
    double startedAt = 0;
};

}  // namespace gorlanth
