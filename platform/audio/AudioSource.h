// SPDX-License-Identifier: MIT
#pragma once

#include "platform/audio/AudioOutput.h"
#include "platform/engine/Registered.h"

namespace gorlanth {

/// An audio source: plays clips once with its pitch and volume, and can be muted. A change of pitch or
/// volume also reaches the sound it started last, as it would while that sound still plays.
class AudioSource : public Copyable<AudioSource> {
  public:
    static constexpr const char* kClassName = "AudioSource";
    static void Describe(ClassBuilder<AudioSource>& c) {
        c.EngineClass()
            .Field("pitch", &AudioSource::pitch_)
            .Field("volume", &AudioSource::volume_)
            .Field("mute", &AudioSource::mute_);
    }

    void PlayOneShot(const AudioClipRef& clip);
    void SetPitch(float p);
    void SetVolume(float v);
    void SetMute(bool m);
    float Pitch() const { return pitch_; }
    float Volume() const { return volume_; }
    bool Mute() const { return mute_; }

    /// The source's own clip (music); `Play` starts it, over and over when `loop` is set.
    AudioClipRef clip;
    bool loop = false;
    /// Starts the clip when the source first runs.
    bool playOnAwake = false;
    void Play();
    void StopLoop();

    void OnFirstRun() override {
        if (playOnAwake) Play();
    }
    void OnDestroy() override { StopLoop(); }

  private:
    void UpdateLast();
    float pitch_ = 1;
    float volume_ = 1;
    bool mute_ = false;
    int last_ = -1;
    int loop_ = -1;
};

}  // namespace gorlanth
