// SPDX-License-Identifier: MIT
#include "core/Setting.h"

#include "core/PrefKeys.h"
#include "platform/engine/Engine.h"
#include "platform/store/Preferences.h"

namespace gorlanth {

// Switches the music by muting its source and swapping the icon. The stored text is the only
// record of the state: OnFirstRun and Btn_Music both read it, and Show applies it.
void Setting::Describe(ClassBuilder<Setting>& c) {
    c.Field("Audio", &Setting::Audio)
        .Field("Music", &Setting::Music)
        .Field("MusicOn", &Setting::MusicOn)
        .Field("MusicOff", &Setting::MusicOff)
        .Op("Btn_Music", &Setting::Btn_Music);
}

void Setting::Show(bool on) {
    if (Music) Music->SetSprite(on ? MusicOn : MusicOff);
    if (Audio) Audio->SetMute(!on);
}

void Setting::OnFirstRun() {
    // Only the exact text "True" means on.
    Show(Read(GetEngine().Prefs(), keys::StMusic) == "True");
}

void Setting::Btn_Music() {
    Preferences& p = GetEngine().Prefs();
    bool on = Read(p, keys::StMusic) == "True";
    Write(p, keys::StMusic, on ? "False" : "True");
    // `on` still holds the state before the press, hence the negation.
    Show(!on);
}

}  // namespace gorlanth
