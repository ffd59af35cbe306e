// SPDX-License-Identifier: MIT
#include "core/SoundSetting.h"

#include "core/PrefKeys.h"
#include "platform/engine/Engine.h"
#include "platform/store/Preferences.h"

namespace gorlanth {

// Mutes or unmutes a list of effect sources together and swaps one icon to match. The choice is
// kept only in the profile; On reads it for both the first run and each press, and Show applies
// it.
void SoundSetting::Describe(ClassBuilder<SoundSetting>& c) {
    c.Field("Sources", &SoundSetting::Sources)
        .Field("Icon", &SoundSetting::Icon)
        .Field("SoundOn", &SoundSetting::SoundOn)
        .Field("SoundOff", &SoundSetting::SoundOff)
        .Op("Btn_Sound", &SoundSetting::Btn_Sound);
}

bool SoundSetting::On() const {
    // Only "False" means off, so a profile without this key starts with sound.
    return Read(GetEngine().Prefs(), keys::StSound) != "False";
}

void SoundSetting::Show(bool on) {
    if (Icon) Icon->SetSprite(on ? SoundOn : SoundOff);
    for (AudioSource* s : Sources)
        if (s) s->SetMute(!on);
}

void SoundSetting::OnFirstRun() {
    Show(On());
}

void SoundSetting::Btn_Sound() {
    const bool on = !On();
    Write(GetEngine().Prefs(), keys::StSound, on ? "True" : "False");
    Show(on);
}

}  // namespace gorlanth
