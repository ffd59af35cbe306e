// SPDX-License-Identifier: MIT
#include "content/Art.h"

#include <map>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/anim/AnimationClip.h"

namespace gorlanth {

namespace {

std::map<std::string, CreatureRecipe>& Recipes() {
    static std::map<std::string, CreatureRecipe> recipes;
    return recipes;
}

unsigned NameHash(const std::string& s) {
    unsigned h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

}  // namespace

SpriteRef ArtSprite(const std::string& name, int width, int height) {
    // A picture is grown for its size (a star icon at 34 and at 105 pixels are two pictures), so the size
    // is part of what tells sprites apart, not only the name.
    static std::map<std::tuple<std::string, int, int>, SpriteRef> sprites;
    auto& s = sprites[{name, width, height}];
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
    if (c) return c;
    using P = AnimationClip::Property;
    const unsigned h = NameHash(name);
    // A breathing bob: heavy monsters slow and low, light ones quick and high.
    const float period = 1.4f + static_cast<float>(h % 9) * 0.12f;
    const float lift = 6.f + static_cast<float>((h >> 8) % 7);
    AnimatorController controller{name, {}};
    AnimationClip body{name + ".Idle", period, true, {}};
    body.Add(P::OffsetY, {{0, 0}, {period / 2, lift}, {period, 0}});
    AnimationClip shadow{name + ".Shadow", period, true, {}};
    // The shadow shrinks and fades a little as the body rises.
    shadow.Add(P::ScaleX, {{0, 1}, {period / 2, 0.86f}, {period, 1}});
    shadow.Add(P::Opacity, {{0, 1}, {period / 2, 0.75f}, {period, 1}});
    controller.layers.emplace("Body", std::move(body));
    controller.layers.emplace("Shadow", std::move(shadow));
    c = std::make_shared<const AnimatorController>(std::move(controller));
    return c;
}

SpriteRef CreatureSprite(const std::string& id, bool armored, int size) {
    const std::string name = "monster_" + id;
    Recipes()[name] = {id, armored};
    return ArtSprite(name, size, size);
}

const CreatureRecipe* FindCreatureRecipe(const std::string& spriteName) {
    auto it = Recipes().find(spriteName);
    return it == Recipes().end() ? nullptr : &it->second;
}

void AddGameClips() {
    static bool added = false;
    if (added) return;
    added = true;
    using P = AnimationClip::Property;
    using E = AnimationClip::Ease;
    ClipLibrary& lib = ClipLibrary::Get();
    {
        // The monster flinches: squashed by the blow, then springs back.
        AnimationClip c{"Hit", 0.24f, false, {}};
        c.Add(P::ScaleX, {{0, 1}, {0.05f, 1.1f}, {0.14f, 0.96f}, {0.24f, 1}});
        c.Add(P::ScaleY, {{0, 1}, {0.05f, 0.88f}, {0.14f, 1.04f}, {0.24f, 1}});
        c.Add(P::Rotation, {{0, 0}, {0.05f, -3}, {0.14f, 2}, {0.24f, 0}});
        lib.Add(std::move(c));
    }
    {
        // A coin jumps up from the monster with its reward and fades before it is destroyed at 1.1 s.
        AnimationClip c{"CoinFly", 1.1f, false, {}};
        c.Add(P::OffsetY, {{0, 0, E::Out}, {0.7f, 120, E::Linear}, {1.1f, 140}});
        c.Add(P::Scale, {{0, 0.4f, E::Out}, {0.15f, 1.15f}, {0.3f, 1}, {1.1f, 0.85f}});
        c.Add(P::Opacity, {{0, 1}, {0.7f, 1}, {1.05f, 0}});
        lib.Add(std::move(c));
    }
    {
        AnimationClip c{"InfoPanel", 0.3f, false, {}};
        c.Add(P::Scale, {{0, 0.6f, E::Out}, {0.2f, 1.05f}, {0.3f, 1}});
        c.Add(P::Opacity, {{0, 0}, {0.15f, 1}});
        lib.Add(std::move(c));
    }
    {
        // As long as the wait before the panel is hidden (0.375 s).
        AnimationClip c{"InfoPanelBack", 0.375f, false, {}};
        c.Add(P::Scale, {{0, 1, E::In}, {0.375f, 0.7f}});
        c.Add(P::Opacity, {{0, 1}, {0.3f, 0}});
        lib.Add(std::move(c));
    }
    {
        // The point income rises under its sign, stopping short of it, and fades within the second before
        // the next.
        AnimationClip c{"Income", 0.9f, false, {}};
        c.Add(P::OffsetY, {{0, 0, E::Out}, {0.9f, 20}});
        c.Add(P::Opacity, {{0, 0}, {0.1f, 1}, {0.6f, 1}, {0.9f, 0}});
        lib.Add(std::move(c));
    }
    {
        AnimationClip c{"FreeCoinsPop", 0.5f, false, {}};
        c.Add(P::Scale, {{0, 0.2f, E::Out}, {0.3f, 1.12f}, {0.5f, 1}});
        c.Add(P::Rotation, {{0, -12}, {0.3f, 4}, {0.5f, 0}});
        lib.Add(std::move(c));
    }
    {
        // A star drifts down, turning, for its 6.3 s on screen.
        AnimationClip c{"StarFall", 6.3f, false, {}};
        c.Add(P::OffsetY, {{0, 0, E::Linear}, {6.3f, -160}});
        c.Add(P::Rotation, {{0, 0, E::Linear}, {6.3f, 120}});
        c.Add(P::Opacity, {{0, 0}, {0.5f, 0.9f}, {5.3f, 0.9f}, {6.2f, 0}});
        lib.Add(std::move(c));
    }
    {
        // A new monster comes in after a kill: it drops onto its spot, squashes as it lands and settles.
        AnimationClip c{"Spawn", 0.45f, false, {}};
        c.Add(P::OffsetY, {{0, 140, E::In}, {0.2f, 0, E::Out}, {0.3f, 10}, {0.45f, 0}});
        c.Add(P::ScaleX, {{0, 0.7f}, {0.2f, 1.14f}, {0.32f, 0.97f}, {0.45f, 1}});
        c.Add(P::ScaleY, {{0, 1.2f}, {0.2f, 0.84f}, {0.32f, 1.04f}, {0.45f, 1}});
        c.Add(P::Opacity, {{0, 0}, {0.1f, 1}});
        lib.Add(std::move(c));
    }
    {
        AnimationClip c{"SlideIn", 0.35f, false, {}};
        c.Add(P::OffsetX, {{0, 560, E::Out}, {0.35f, 0}});
        c.Add(P::Opacity, {{0, 0}, {0.2f, 1}});
        lib.Add(std::move(c));
    }
    // The cash-out panel rises from the bottom and sinks back; its sub-panels slide in from the side.
    for (const char* name : {"UIGem", "UIGemBack"}) {
        const bool in = std::string_view(name) == "UIGem";
        AnimationClip c{name, 0.35f, false, {}};
        c.Add(P::OffsetY, in ? std::vector<AnimationClip::Key>{{0, -900, E::Out}, {0.35f, 0}}
                             : std::vector<AnimationClip::Key>{{0, 0, E::In}, {0.35f, -900}});
        lib.Add(std::move(c));
    }
    for (const char* name : {"SlideOut", "UICodeBack", "UIDetailsBack"}) {
        AnimationClip c{name, 0.35f, false, {}};
        c.Add(P::OffsetX, {{0, 0, E::In}, {0.35f, -560}});
        c.Add(P::Opacity, {{0, 1}, {0.15f, 1}, {0.35f, 0}});
        lib.Add(std::move(c));
    }
    for (const char* name : {"UICode", "UIDetails"}) {
        AnimationClip c{name, 0.35f, false, {}};
        c.Add(P::OffsetX, {{0, 560, E::Out}, {0.35f, 0}});
        c.Add(P::Opacity, {{0, 0}, {0.2f, 1}});
        lib.Add(std::move(c));
    }
}

}  // namespace gorlanth
