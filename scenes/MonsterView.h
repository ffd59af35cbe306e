// SPDX-License-Identifier: MIT
#pragma once

#include "platform/anim/Animation.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Registered.h"
#include "platform/ui/Image.h"

namespace gorlanth {

class Enemy;
struct EnemyData;

/// What the screen shows of the monster beyond its label: its picture (the roster entry's icon), the
/// health bar, and at a kill the new monster popping in with the kill sound. Also rings the coin sound
/// when the point income pays. Reads the game's state each frame and changes nothing of it.
class MonsterView : public Registered<MonsterView> {
  public:
    static constexpr const char* kClassName = "MonsterView";
    static void Describe(ClassBuilder<MonsterView>& c) { c.EngineClass(); }

    void OnFirstRun() override;
    void OnFrame(float dt) override;

    Ref<gorlanth::Enemy> Enemy;
    Ref<Image> Picture;
    Ref<Image> HealthFill;
    /// Plays "Spawn" when a new monster comes.
    Ref<Animation> SpawnAnimation;
    Ref<AudioSource> Sounds;
    AudioClipRef KillSound;
    AudioClipRef CoinSound;
    /// The point income's animation: each new start is a payment.
    Ref<Animation> IncomeAnimation;

  private:
    void Sync(bool announce);
    const EnemyData* shown_ = nullptr;
    float lastHealth_ = 0;
    int incomePlays_ = 0;
};

}  // namespace gorlanth
