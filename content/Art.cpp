#include "content/Art.h"

#include <map>

namespace gorlanth {

SpriteRef ArtSprite(const std::string& name, int width, int height) {
    static std::map<std::string, SpriteRef> sprites;
    auto& s = sprites[name];
    if (!s) s = std::make_shared<const Sprite>(Sprite{name, width, height});
    return s;
}

AudioClipRef ArtClip(const std::string& name) {
    static std::map<std::string, AudioClipRef> clips;
    auto& c = clips[name];
    if (!c) c = std::make_shared<const AudioClip>(AudioClip{name});
    return c;
}

AnimatorControllerRef ArtAnimations(const std::string& name) {
    static std::map<std::string, AnimatorControllerRef> controllers;
    auto& c = controllers[name];
    if (!c) c = std::make_shared<const AnimatorController>(AnimatorController{name});
    return c;
}

}  // namespace gorlanth
