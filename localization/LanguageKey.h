// SPDX-License-Identifier: MIT
#pragma once

#include "platform/store/PrefKey.h"

namespace gorlanth::keys {

/// The player's chosen language, by its name in the language table. A key of the player profile like
/// those of core/PrefKeys.h, kept here so that the localization reads it without the game core.
inline constexpr TextKey Language{"Language"};

}  // namespace gorlanth::keys
