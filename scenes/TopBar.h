#pragma once

namespace gorlanth {

class AudioSource;
class GameObject;
class LocalizationSystem;

/// Builds the left of the top bar: the music switch (`Setting`, added to `game`, switching `music`) with its
/// caption, then the game's title in the middle.
void BuildMusicAndTitle(GameObject& topBar, GameObject& game, AudioSource& music);

/// Builds the two language buttons at the right of the top bar, each calling `localization`.
void BuildLanguageButtons(GameObject& topBar, LocalizationSystem& localization);

}  // namespace gorlanth
