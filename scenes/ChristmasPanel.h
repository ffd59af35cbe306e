// SPDX-License-Identifier: MIT
#pragma once

namespace gorlanth {

class ADShow;
class Engine;
class GameObject;
class TimeServer;

/// The Christmas panel over the main scene with the button that opens it; it times its claim on `clock`
/// (none: no valid server time, so the claim stays shut).
void BuildChristmasPanel(Engine& engine, GameObject& canvasObj, ADShow& adShow, TimeServer* clock);

}  // namespace gorlanth
