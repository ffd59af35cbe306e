// SPDX-License-Identifier: MIT
#pragma once

namespace gorlanth {

class Engine;

/// Adds to the assembled game scene the views that make it feel alive without touching the game: the tap
/// flash and sparks, the kill burst with its bonus flying to the balance, readable flying numbers, the
/// reward buttons' wait, the cash-out panel's balance and reasons, and the Christmas tree's answer to a
/// tap with its currency's caption. Finds what it decorates in the scene, so it runs after everything else
/// is built; a part whose game component is missing is left out.
void BuildFeedbackViews(Engine& engine);

}  // namespace gorlanth
