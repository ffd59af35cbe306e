// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/audio/AudioOutput.h"

namespace gorlanth {

class Engine;

/// The headless sound back end: plays nothing, and remembers each sound with its pitch and volume when
/// asked to (state dumps, tests).
class RecordingAudio : public AudioOutput {
  public:
    struct Played {
        std::string clip;
        float pitch;
        float volume;
        bool muted;
        long long frame;
    };

    /// `frameOf` tells the current frame, so that a change right after a start still reaches that sound.
    void Attach(const Engine* engine) { engine_ = engine; }
    void Record(bool on) { record_ = on; }
    int PlayOneShot(const AudioClip& clip, float pitch, float volume, bool muted) override;
    void Update(int handle, float pitch, float volume, bool muted) override;
    const std::vector<Played>& Sounds() const { return sounds_; }
    long long PlayCount() const { return count_; }
    void Clear() { sounds_.clear(); }
    nlohmann::json Dump() const;

  private:
    long long Frame() const;
    const Engine* engine_ = nullptr;
    bool record_ = false;
    long long count_ = 0;
    std::vector<Played> sounds_;
};

}  // namespace gorlanth
