// SPDX-License-Identifier: MIT
#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace gorlanth {

namespace {

// Computes the pose of a keyframe clip at a moment and keeps clips by name. Sampling brings the
// elapsed time into the clip, finds each track's value between the two keys around that time, and
// writes it into a pose that starts out as no change, so a property without a track stays neutral.
// Each easing curve maps 0 to 0 and 1 to 1, so a segment meets its end keys exactly.
float Eased(AnimationClip::Ease ease, float u) {
    switch (ease) {
        case AnimationClip::Ease::Linear:
            return u;
        case AnimationClip::Ease::Smooth:
            return u * u * (3 - 2 * u);
        case AnimationClip::Ease::Out:
            return 1 - (1 - u) * (1 - u);
        case AnimationClip::Ease::In:
            return u * u;
    }
    return u;
}

// Keys must be in ascending time order; before the first and after the last the end value holds.
// With smooth keys (0, 10) and (2, 20), t = 0.5 gives u = 0.25, eased 0.15625, so the value is
// 11.5625.
float TrackValue(const std::vector<AnimationClip::Key>& keys, float t) {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // The two returns above leave t strictly inside the keys, so both `next` and the key before it
    // exist.
    auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                 [](float time, const AnimationClip::Key& k) { return time < k.time; });
    const AnimationClip::Key& b = *next;
    const AnimationClip::Key& a = *(next - 1);
    const float span = b.time - a.time;
    const float u = span > 0 ? (t - a.time) / span : 1;
    return a.value + (b.value - a.value) * Eased(a.ease, u);
}

}  // namespace

Pose AnimationClip::Sample(double t) const {
    float local = static_cast<float>(t);
    if (loop && length > 0) {
        // The remainder is taken in double, before narrowing, so a long-running loop keeps its
        // precision. fmod keeps the sign of t: with length 2, t = -0.5 gives -0.5, which the next
        // line turns into 1.5.
        local = static_cast<float>(std::fmod(t, static_cast<double>(length)));
        if (local < 0) local += length;
    } else {
        local = std::clamp(local, 0.f, length);
    }
    Pose p;
    // Tracks apply in order, so a later one overwrites what an earlier one set: Scale after ScaleX
    // replaces both axes.
    for (const Track& track : tracks) {
        const float v = TrackValue(track.keys, local);
        switch (track.property) {
            case Property::OffsetX:
                p.offset.x = v;
                break;
            case Property::OffsetY:
                p.offset.y = v;
                break;
            case Property::ScaleX:
                p.scale.x = v;
                break;
            case Property::ScaleY:
                p.scale.y = v;
                break;
            case Property::Scale:
                p.scale = {v, v};
                break;
            case Property::Rotation:
                p.rotation = v;
                break;
            case Property::Opacity:
                p.opacity = std::clamp(v, 0.f, 1.f);
                break;
        }
    }
    return p;
}

ClipLibrary& ClipLibrary::Get() {
    static ClipLibrary library;
    return library;
}

void ClipLibrary::Add(AnimationClip clip) {
    auto& slot = clips_[clip.name];
    // The old clip moves aside before the slot is refilled; otherwise its last reference could go
    // while a caller still holds the pointer from Find.
    if (slot) replaced_.push_back(std::move(slot));
    slot = std::make_shared<const AnimationClip>(std::move(clip));
}

const AnimationClip* ClipLibrary::Find(const std::string& name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second.get();
}

}  // namespace gorlanth
