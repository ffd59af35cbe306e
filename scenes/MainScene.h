// SPDX-License-Identifier: MIT
#pragma once

namespace gorlanth {

class Engine;

/// Assembles the game scene "Main": the monster, the tap engine, the boosts, the notification panel,
/// the music switch and the decorations, with their controls bound to the operations they call. The
/// feedback views come on top of it (BuildFeedbackViews).
void BuildMainScene(Engine& engine);

}  // namespace gorlanth
