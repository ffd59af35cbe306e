// SPDX-License-Identifier: MIT
#include "platform/headless/RecordingAudio.h"

#include "platform/engine/Engine.h"
#include "platform/engine/FieldJson.h"

namespace gorlanth {

// Counts the one-shot sounds it is given and, while recording is on, stores them as entries
// stamped with the engine's frame. The index of an entry is the handle by which Update changes it
// during that same frame, and Dump lists the entries in the order they were started.
long long RecordingAudio::Frame() const {
    return engine_ ? engine_->FrameCount() : 0;
}

int RecordingAudio::PlayOneShot(const AudioClip& clip, float pitch, float volume, bool muted) {
    ++count_;
    // The count has already gone up, and -1 fails Update's range test, so later changes to this
    // sound are ignored.
    if (!record_) return -1;
    sounds_.push_back({clip.name, pitch, volume, muted, Frame()});
    return static_cast<int>(sounds_.size() - 1);
}

void RecordingAudio::Update(int handle, float pitch, float volume, bool muted) {
    if (handle < 0 || handle >= static_cast<int>(sounds_.size())) return;
    Played& p = sounds_[static_cast<std::size_t>(handle)];
    // Only a sound started in this frame is still playing for sure; older records stay as they were heard.
    if (p.frame != Frame()) return;
    p.pitch = pitch;
    p.volume = volume;
    p.muted = muted;
}

nlohmann::json RecordingAudio::Dump() const {
    nlohmann::json arr = nlohmann::json::array();
    for (const auto& s : sounds_)
        arr.push_back({{"clip", s.clip},
                       {"pitch", FloatForJson(s.pitch)},
                       {"volume", FloatForJson(s.volume)},
                       {"muted", s.muted}});
    return arr;
}

}  // namespace gorlanth
