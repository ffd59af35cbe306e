#include "scenes/GameScenes.h"

#include "platform/engine/Engine.h"
#include "scenes/MainScene.h"

namespace gorlanth {

void RegisterGameScenes(Engine& engine) {
    engine.RegisterScene("Main", BuildMainScene);
}

}  // namespace gorlanth
