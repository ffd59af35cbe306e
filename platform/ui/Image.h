// SPDX-License-Identifier: MIT
#pragma once

#include "platform/engine/Registered.h"
#include "platform/ui/Sprite.h"

namespace gorlanth {

/// A picture on screen; its size is the object's rectangle.
class Image : public Copyable<Image> {
  public:
    static constexpr const char* kClassName = "Image";
    static void Describe(ClassBuilder<Image>& c) { c.EngineClass().Field("sprite", &Image::sprite); }

    void SetSprite(SpriteRef s) { sprite = std::move(s); }
    /// Sets the object's rectangle size.
    void SetSize(Vec2 size) { Object().Transform().size = size; }

    nlohmann::json DumpState() const {
        nlohmann::json j = {{"active", Object().ActiveInHierarchy()}};
        j["sprite"] = sprite ? nlohmann::json(sprite->name) : nlohmann::json(nullptr);
        return j;
    }

    SpriteRef sprite;
    /// Tint as 0xRRGGBBAA.
    unsigned color = 0xFFFFFFFFu;
    /// The part shown from the left edge, 0 to 1 (a health bar); 1 shows all.
    float fillAmount = 1;
    /// Whether taps stop here instead of reaching what lies under the picture.
    bool raycastTarget = false;
};

}  // namespace gorlanth
