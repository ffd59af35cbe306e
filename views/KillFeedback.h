// SPDX-License-Identifier: MIT
#pragma once

#include "core/Enemy.h"
#include "platform/engine/Registered.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "views/Sparks.h"

namespace gorlanth {

/// What a kill shows: a burst where the monster stood, and its bonus ("+30", "+45" for a double monster)
/// flying from there to the Stars balance, which swells as it lands. The balance also gives a small pulse
/// whenever it grows. The next monster's entrance is its own spawn clip. Kills are read from the kill
/// counter of the profile, so several in one frame (an auto-click through a weak monster) fly as one sum.
/// Reads the game and changes nothing of it.
class KillFeedback : public Registered<KillFeedback> {
  public:
    static constexpr const char* kClassName = "KillFeedback";
    static void Describe(ClassBuilder<KillFeedback>& c) { c.EngineClass(); }

    /// Game seconds the bonus takes to reach the balance.
    static constexpr float kFlightTime = 0.6f;
    static constexpr float kPulseTime = 0.3f;

    void OnFirstRun() override;
    void OnFrame(float dt) override;

    Ref<gorlanth::Enemy> Enemy;
    /// The balance label; its object is the one that pulses.
    Ref<Label> Balance;
    /// The flying bonus: an object on the spark layer (canvas units) holding `BonusAmount`; hidden between
    /// flights.
    Ref<GameObject> Bonus;
    Ref<Label> BonusAmount;
    Ref<gorlanth::Sparks> Sparks;

    /// Whether a bonus is in the air now, and how far the balance is swollen (1: not at all).
    bool Flying() const { return flightAge_ < kFlightTime; }
    float BalanceScale() const;

  private:
    void Killed(int kills);
    void Pulse(float strength);
    Vec2 MonsterCentre() const;
    Vec2 BalanceCentre() const;

    void FadeBonus(float alpha);

    Image* bonusIcon_ = nullptr;
    unsigned iconColor_ = 0xFFFFFFFFu, amountColor_ = 0, amountOutline_ = 0, amountShadow_ = 0;
    const EnemyData* monster_ = nullptr;
    float health_ = 0;
    std::string balanceText_;
    int kills_ = 0;
    int stars_ = 0;
    /// What the killed monster pays: read before the next one takes its place.
    bool wasDouble_ = false;
    int flyingStars_ = 0;
    float flightAge_ = kFlightTime;
    Vec2 from_, to_;
    float pulseAge_ = kPulseTime;
    float pulseStrength_ = 0;
};

}  // namespace gorlanth
