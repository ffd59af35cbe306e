// SPDX-License-Identifier: MIT
#pragma once

namespace gorlanth {

class Animation;
class Animator;
class Button;
class EnemyAI;
class GameObject;
class Image;
class Label;

/// What the game scene wires to the monster: its object with the roster, the animations, the pictures and
/// labels the monster's components write, the tap area, and where flying coins start.
struct MonsterPanel {
    /// "Enemy": the monster's object, holding the roster.
    GameObject* object = nullptr;
    EnemyAI* enemyAI = nullptr;
    Animation* spawnAnimation = nullptr;
    Animator* shadowAnimator = nullptr;
    Animator* bodyAnimator = nullptr;
    Image* picture = nullptr;
    Animation* hitAnimation = nullptr;
    /// The monster's body: a tap lands the moment the finger goes down.
    Button* tapArea = nullptr;
    Image* healthFill = nullptr;
    Image* heart = nullptr;
    Label* healthLabel = nullptr;
    GameObject* killBonus = nullptr;
    Label* killBonusCaption = nullptr;
    GameObject* doubleBonus = nullptr;
    Label* doubleCaption = nullptr;
    GameObject* spawnCoin = nullptr;
};

/// Builds the monster in the middle of `canvasObj` with the roster and its first picture, the health row
/// above it, the kill bonus signs under the bar and the point coins fly from.
MonsterPanel BuildMonsterPanel(GameObject& canvasObj);

}  // namespace gorlanth
