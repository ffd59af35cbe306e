// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Vec.h"

namespace gorlanth {

/// What an animation does to an object at one moment, on top of its own transform: a shift of its pivot
/// (in the parent's units), a scale, a turn (degrees, counter-clockwise) and an opacity for it and its
/// children.
struct Pose {
    Vec2 offset{0, 0};
    Vec2 scale{1, 1};
    float rotation = 0;
    float opacity = 1;

    /// This pose followed by `other` (two animations on one object).
    Pose Combined(const Pose& other) const {
        return {{offset.x + other.offset.x, offset.y + other.offset.y},
                {scale.x * other.scale.x, scale.y * other.scale.y},
                rotation + other.rotation,
                opacity * other.opacity};
    }
    bool IsIdentity() const {
        return offset.x == 0 && offset.y == 0 && scale.x == 1 && scale.y == 1 && rotation == 0 &&
               opacity == 1;
    }
};

/// A keyframe clip: tracks of (time, value) keys for the properties of a pose, eased between keys.
struct AnimationClip {
    enum class Property { OffsetX, OffsetY, ScaleX, ScaleY, Scale, Rotation, Opacity };
    enum class Ease { Linear, Smooth, Out, In };
    struct Key {
        float time;
        float value;
        /// How the value goes from this key to the next.
        Ease ease = Ease::Smooth;
    };
    struct Track {
        Property property;
        std::vector<Key> keys;
    };

    std::string name;
    /// Seconds of game time.
    float length = 0;
    /// Starts over at the end; otherwise it holds its last pose.
    bool loop = false;
    std::vector<Track> tracks;

    /// The pose `t` seconds after the clip started.
    Pose Sample(double t) const;
    AnimationClip& Add(Property p, std::vector<Key> keys) {
        tracks.push_back({p, std::move(keys)});
        return *this;
    }
};
using AnimationClipRef = std::shared_ptr<const AnimationClip>;

/// The game's clips by name, for the whole run. Animations name their clips; the art of the game fills the
/// library at start-up.
class ClipLibrary {
  public:
    static ClipLibrary& Get();
    void Add(AnimationClip clip);
    /// The clip of that name, or nullptr.
    const AnimationClip* Find(const std::string& name) const;

  private:
    std::map<std::string, AnimationClipRef> clips_;
    /// Clips replaced by a later one of the same name: kept, so what Find gave out stays valid.
    std::vector<AnimationClipRef> replaced_;
};

}  // namespace gorlanth
