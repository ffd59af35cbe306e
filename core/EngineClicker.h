// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "core/MusicData.h"
#include "localization/Relabelled.h"
#include "platform/anim/Animation.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Registered.h"

namespace gorlanth {

class Buff;
class Enemy;
class UserData;

/// Turns taps on the monster into hits and Stars, and runs the auto-clicker (30 points once a second).
class EngineClicker : public Registered<EngineClicker>, public Relabelled {
  public:
    static constexpr const char* kClassName = "EngineClicker";
    static void Describe(ClassBuilder<EngineClicker>& c);

    void OnCreate() override;
    void OnFixedStep(float dt) override;

    /// Switches the auto-clicker on at 30 points a second and shows its sign.
    void SetDataClicker();
    /// One tap: ignored within 0.095 s of fixed-step time after the last accepted tap.
    void AttackEnemy();
    /// Counts a tap in "DataUser_ClickedEnemy" (armoured monsters are not counted).
    void SaveClick();
    /// One auto-click worth `star` points (before boosts).
    void AttackEnemyClicker(int star);
    /// Plays the current click sound.
    void AudioPlay();
    /// Switches the auto-clicker off, or on with its points saved every 10 s.
    void ActiveClicker();
    /// Adds the unsaved auto-click points to "DataUser_ClickedEnemy_Auto".
    void SaveCountClicked();

    Ref<gorlanth::UserData> UserData;
    Ref<gorlanth::Buff> Buff;
    Ref<Animation> AEnemy;
    Ref<Enemy> _enemy;
    Ref<GameObject> PrefCoinFly;
    Ref<GameObject> SpawnCoin;
    Ref<AudioSource> Audio;
    std::vector<MusicData> Clicks;
    int ClickID = 0;
    int ClickCount = 0;
    int ClickCountEnd = 200;
    Ref<GameObject> Obj_Clicker;
    /// The auto-clicker runs; shared by every instance and kept across scene loads.
    static inline bool AutoClicker = false;
    float TimeToClick = 0;
    int Clicker = 0;
    int ClickerUp = 0;
    float WaitForClick = 0;
    int CountClicked = 0;

    /// The rate on the auto-clicker's sign in the current language.
    void Relabel() override;

  private:
    void WriteRate();
    void CountTowardOffer(int points);
    /// A flying coin showing `stars`, destroyed 1.1 s later.
    void ThrowCoin(int stars);
    bool MoreClickRuns() const;
    bool TripleRuns() const;
};

}  // namespace gorlanth
