// SPDX-License-Identifier: MIT
#include "platform/audio/AudioSource.h"

#include "platform/engine/Engine.h"

namespace gorlanth {

// Sends clips to the engine's audio output and keeps the handles of the last one-shot and of the
// loop, so later setting changes reach both. A negative handle means there is no sound to update.
void AudioSource::PlayOneShot(const AudioClipRef& c) {
    if (!c) return;
    last_ = GetEngine().Audio().PlayOneShot(*c, pitch_, volume_, mute_);
}

void AudioSource::Play() {
    if (!loop) {
        PlayOneShot(clip);
        return;
    }
    if (!clip) return;
    // The running loop ends first; once `loop_` is overwritten, nothing here could stop it.
    StopLoop();
    loop_ = GetEngine().Audio().PlayLoop(*clip, volume_, mute_);
}

void AudioSource::StopLoop() {
    if (loop_ < 0) return;
    GetEngine().Audio().Stop(loop_);
    loop_ = -1;
}

void AudioSource::UpdateLast() {
    if (last_ >= 0) GetEngine().Audio().Update(last_, pitch_, volume_, mute_);
    if (loop_ >= 0) GetEngine().Audio().Update(loop_, pitch_, volume_, mute_);
}

void AudioSource::SetPitch(float p) {
    pitch_ = p;
    UpdateLast();
}

void AudioSource::SetVolume(float v) {
    volume_ = v;
    UpdateLast();
}

void AudioSource::SetMute(bool m) {
    mute_ = m;
    UpdateLast();
}

}  // namespace gorlanth
