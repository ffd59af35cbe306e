#include "platform/audio/AudioSource.h"

#include "platform/engine/Engine.h"

namespace gorlanth {

void AudioSource::PlayOneShot(const AudioClipRef& c) {
    if (!c) return;
    last_ = GetEngine().Audio().PlayOneShot(*c, pitch_, volume_, mute_);
}

void AudioSource::UpdateLast() {
    if (last_ >= 0) GetEngine().Audio().Update(last_, pitch_, volume_, mute_);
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
