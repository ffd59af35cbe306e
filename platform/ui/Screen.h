// SPDX-License-Identifier: MIT
#pragma once

namespace gorlanth {

/// The portrait phone screen every scene is laid out on (9:16), in canvas units; one unit is one logical
/// pixel. The window scales it to its size with bars beside or above it.
inline constexpr int kScreenWidth = 540;
inline constexpr int kScreenHeight = 960;

}  // namespace gorlanth
