// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/anim/Animator.h"
#include "platform/audio/AudioOutput.h"
#include "platform/ui/Sprite.h"

namespace gorlanth {

/// The game's pictures, sounds and animation sets by name. One shared object per name for the whole run,
/// so that scenes loaded again refer to the same art. The pixels and samples themselves are made by
/// MakePicture and MakeSound when a back end asks for them.
SpriteRef ArtSprite(const std::string& name, int width, int height);
AudioClipRef ArtClip(const std::string& name);
/// A monster's animation set: its idle motion on the layer "Body" and its shadow's on "Shadow", each
/// monster with a pace of its own.
AnimatorControllerRef ArtAnimations(const std::string& name);

/// How a monster's picture is grown.
struct CreatureRecipe {
    std::string id;
    bool armored = false;
};
/// The picture of the roster monster `id` ("monster_" + id), `size` pixels square.
SpriteRef CreatureSprite(const std::string& id, bool armored, int size);
/// The recipe behind a sprite name made by CreatureSprite, else nullptr.
const CreatureRecipe* FindCreatureRecipe(const std::string& spriteName);

/// Puts the game's named clips in the ClipLibrary (once per run): "Hit", "CoinFly", "InfoPanel",
/// "InfoPanelBack", "Income", "FreeCoinsPop", "StarFall", "Spawn", "SlideIn", "SlideOut".
void AddGameClips();

}  // namespace gorlanth
