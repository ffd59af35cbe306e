// SPDX-License-Identifier: MIT
#pragma once

namespace gorlanth {

class AudioSource;
class Button;
class GameObject;
class LocalizationSystem;
class SoundSetting;

/// What the game scene wires to the top bar's switches.
struct TopBarSwitches {
    /// The sound-effects switch; the scene hands it the sources of the effects.
    SoundSetting* sound = nullptr;
    /// Opens the statistics screen.
    Button* stats = nullptr;
};

/// Builds the left of the top bar: the music switch (`Setting`, added to `game`, switching `music`), the
/// sound-effects switch (`SoundSetting`, added to `game`) and the statistics button, each an icon over its
/// caption, then the game's title in the middle.
TopBarSwitches BuildMusicAndTitle(GameObject& topBar, GameObject& game, AudioSource& music);

/// Builds the two language buttons at the right of the top bar, each calling `localization`, the one of
/// the language in use marked.
void BuildLanguageButtons(GameObject& topBar, LocalizationSystem& localization);

}  // namespace gorlanth
