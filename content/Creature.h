// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/Bitmap.h"

namespace gorlanth {

/// A monster's picture grown from its id: a left-right symmetric pixel creature with its own shape,
/// colours, eyes and mouth; an armoured one wears a steel helmet and breastplate with rivets. The same id
/// and seed always give the same creature. `size` is the square picture's side in pixels.
Bitmap GrowCreature(const std::string& id, bool armored, int size, std::uint32_t seed);

/// The soft oval shadow under a monster.
Bitmap CreatureShadow(int width, int height);

}  // namespace gorlanth
