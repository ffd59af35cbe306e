// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/Bitmap.h"
#include "platform/ui/Sprite.h"

namespace gorlanth {

/// The seed every generated picture grows from, so the game looks the same on every run and machine.
inline constexpr std::uint32_t kArtSeed = 0x6A7C0DE5u;

/// The pixels of one of the game's pictures, drawn by code from its name at the sprite's natural size:
/// monsters, their shadow, coins, stars, boost icons, the heart, the cracked armour, the background, the
/// music switch, the program's icon ("app_icon", square), and rounded panels and buttons (9-slice, see
/// Bitmap::border); "spark", a soft white dot; "flash_" + another picture's name, that picture's shape in
/// white, drawn at twice the size asked and halved. An unknown name gives a magenta and black check that
/// stands out on screen.
Bitmap MakePicture(const Sprite& sprite);

}  // namespace gorlanth
