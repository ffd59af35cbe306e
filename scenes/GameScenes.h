// SPDX-License-Identifier: MIT
#pragma once

namespace gorlanth {

class Engine;

/// The scene the game opens first: the start scene with its connectivity gate.
inline constexpr const char* kFirstScene = "Start";
/// The game scene the start scene fades into.
inline constexpr const char* kGameScene = "Main";

/// Registers every scene of the game with the engine, by name.
void RegisterGameScenes(Engine& engine);

/// Describes every component class of the game, so that the scenario driver and the state dump know each
/// one by name from start-up, before its first object appears.
void RegisterGameClasses();

}  // namespace gorlanth
