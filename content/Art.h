#pragma once

#include <string>

#include "platform/anim/Animator.h"
#include "platform/audio/AudioOutput.h"
#include "platform/ui/Sprite.h"

namespace gorlanth {

/// The game's pictures, sounds and animation sets by name. One shared object per name for the whole run,
/// so that scenes loaded again refer to the same art.
SpriteRef ArtSprite(const std::string& name, int width, int height);
AudioClipRef ArtClip(const std::string& name);
AnimatorControllerRef ArtAnimations(const std::string& name);

}  // namespace gorlanth
