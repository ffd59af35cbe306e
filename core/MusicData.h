// SPDX-License-Identifier: MIT
#pragma once

#include "platform/audio/AudioOutput.h"
#include "platform/engine/FieldJson.h"

namespace gorlanth {

/// One click sound with the pitch and volume it is played at.
struct MusicData {
    AudioClipRef Audio;
    float Pitch = 1;
    float Volume = 0.5f;

    static void Describe(RecordBuilder<MusicData>& r) {
        r.Field("Audio", &MusicData::Audio);
        r.Field("Pitch", &MusicData::Pitch);
        r.Field("Volume", &MusicData::Volume);
    }
};

}  // namespace gorlanth
