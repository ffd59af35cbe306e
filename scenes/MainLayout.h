// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "content/Art.h"
#include "platform/ui/Image.h"
#include "scenes/SceneKit.h"

namespace gorlanth::mainlayout {

/// The monster's picture, square, in canvas units.
inline constexpr float kMonsterSize = 260;
// The sign columns beside the monster.
inline constexpr float kSignX = 72;
inline constexpr float kSignWidth = 128;
inline constexpr float kSignHeight = 54;
// Inside a sign: the caption across the top, the icon and the value under it.
inline constexpr float kCaptionY = 17;
inline constexpr float kIconX = -kSignWidth / 2 + 24;
inline constexpr float kValueX = 18;
inline constexpr float kValueY = -8;

/// A rounded panel behind a group of things.
inline Image& Panel(GameObject& o, const char* sprite = "panel_soft") {
    return scenekit::AddImage(o, ArtSprite(sprite, 64, 64));
}

}  // namespace gorlanth::mainlayout
