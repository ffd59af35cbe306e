// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace gorlanth {

class Engine;

/// The line a game with a window prints once a second for whoever started it from a terminal: the Stars
/// balance and the health the monster on screen shows ("Stars: 1.234  Health: 120/150"), the stored
/// health when the scene has no monster.
std::string GameStatusLine(const Engine& engine);

}  // namespace gorlanth
