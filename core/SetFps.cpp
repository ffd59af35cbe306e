// SPDX-License-Identifier: MIT
#include "core/SetFps.h"

#include "platform/engine/Engine.h"

namespace gorlanth::Kelvarn::Core {

// Hands `fps`, 60 unless the field is given another value, to the engine.
void SetFps::OnFirstRun() {
    GetEngine().SetTargetFrameRate(fps);
}

}  // namespace gorlanth::Kelvarn::Core
