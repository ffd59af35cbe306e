#pragma once

namespace gorlanth {

class Engine;

/// The scene the game opens first.
inline constexpr const char* kFirstScene = "Main";

/// Registers every scene of the game with the engine, by name.
void RegisterGameScenes(Engine& engine);

}  // namespace gorlanth
