#include "scenes/GameScenes.h"

#include "platform/engine/Engine.h"

namespace gorlanth {

void RegisterGameScenes(Engine& engine) {
    // The game scene is assembled in MainScene.cpp.
    engine.RegisterScene("Main", [](Engine& e) { e.CreateObject("Main"); });
}

}  // namespace gorlanth
