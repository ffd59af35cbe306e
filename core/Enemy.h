// SPDX-License-Identifier: MIT
#pragma once

#include "core/EnemyAI.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Registered.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace gorlanth {

class EngineClicker;
class UserData;

/// The monster on screen: set up from the profile, hit by the tap engine, killed and replaced.
class Enemy : public Registered<Enemy> {
  public:
    static constexpr const char* kClassName = "Enemy";
    static void Describe(ClassBuilder<Enemy>& c);

    void OnCreate() override { InitializationMe(); }

    /// Sets up the saved monster with its saved health (never above its full health).
    void InitializationMe();
    /// Shows the current entry: animations, health text, heart sprite, bonus signs.
    void SetupMe();
    /// One hit: health -1 and saved; at 0 the kill pays and the next monster comes.
    void GetHit();
    /// Sets up the entry named by "CurrentEnemyID" at full health.
    void InitializationMeAfterDead();

    Ref<gorlanth::EnemyAI> EnemyAI;
    Ref<gorlanth::EngineClicker> EngineClicker;
    Ref<gorlanth::UserData> UserData;
    gorlanth::EnemyData* EnemyData = nullptr;
    Ref<gorlanth::Animator> Animator;
    Ref<gorlanth::Animator> AnimatorShadow;
    Ref<Label> CurrentHealth;
    Ref<GameObject> PanelDouble;
    Ref<GameObject> PanelKillBonus;
    Ref<Image> PanelHeart;
    SpriteRef ArmorCrack;

  private:
    /// The roster entry at the saved id; a saved id outside the roster falls back to monster 0.
    gorlanth::EnemyData* EntryOfSavedId(bool& fellBack);
    void ShowHealth();
};

}  // namespace gorlanth
