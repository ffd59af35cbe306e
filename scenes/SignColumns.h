// SPDX-License-Identifier: MIT
#pragma once

namespace gorlanth {

class Animation;
class Buff;
class Button;
class GameObject;

/// Builds the auto-clicker sign at the top of the right column, hidden until the clicker is bought, with
/// the button that turns the clicker on and off. Returns the sign.
GameObject& BuildClickerSign(GameObject& canvasObj);

/// What the game scene wires to the boost signs: the free-coins offer's button (a rewarded video) and the
/// animation of the income rising above the point sign.
struct BoostSigns {
    Button* freeCoins = nullptr;
    Animation* income = nullptr;
};

/// Builds the boost signs of the left column (triple reward, more clicks, the point level, each hidden until
/// its boost runs) and the free-coins offer of the right column, into `buff`'s fields. Tapping the point
/// sign pauses or resumes the point income.
BoostSigns BuildBoostSigns(GameObject& canvasObj, Buff& buff);

}  // namespace gorlanth
