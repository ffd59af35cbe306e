#pragma once

namespace gorlanth {

class Engine;

/// The scene the game opens first.
inline constexpr const char* kFirstScene = "Main";

/// Registers every scene of the game with the engine, by name.
void RegisterGameScenes(Engine& engine);

/// Describes every component class of the game, so that the scenario driver and the state dump know each
/// one by name from start-up, before its first object appears.
void RegisterGameClasses();

}  // namespace gorlanth
