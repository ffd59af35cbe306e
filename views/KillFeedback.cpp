// SPDX-License-Identifier: MIT
#include "views/KillFeedback.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/PrefKeys.h"
#include "platform/engine/Engine.h"
#include "platform/util/Text.h"

namespace gorlanth {

namespace {

// What a kill pays (the tap engine's rule, read here only to show it): 30, and 15 more for a double.
constexpr int kKillBonus = 30;
constexpr int kDoubleBonus = 15;

const SparkBurst kKillBurst = {.count = 20,
                               .speedMin = 280,
                               .speedMax = 600,
                               .lifeMin = 0.35f,
                               .lifeMax = 0.65f,
                               .sizeMin = 14,
                               .sizeMax = 30,
                               .color = 0xFFC83CFFu,
                               .colorAlt = 0xC8A0FFFFu,
                               .gravity = 300};

float EaseInOut(float t) {
    return t * t * (3 - 2 * t);
}

}  // namespace

void KillFeedback::OnFirstRun() {
    const Preferences& p = GetEngine().Prefs();
    kills_ = Read(p, keys::DataUser_EnemyKill);
    stars_ = Read(p, keys::DataUser_CurrencyStar);
    if (Enemy && Enemy->EnemyData) {
        wasDouble_ = Enemy->EnemyData->Double;
        monster_ = Enemy->EnemyData;
        health_ = monster_->Health;
    }
    if (Balance) balanceText_ = Balance->text;
    if (Bonus) {
        Bonus->SetActive(false);
        bonusIcon_ = Bonus->GetComponentInChildren<Image>();
        if (bonusIcon_) iconColor_ = bonusIcon_->color;
    }
    if (BonusAmount) {
        amountColor_ = BonusAmount->color;
        amountOutline_ = BonusAmount->outline;
        amountShadow_ = BonusAmount->shadow;
    }
}

void KillFeedback::FadeBonus(float alpha) {
    const auto faded = [alpha](unsigned c) {
        return (c & 0xFFFFFF00u) | static_cast<unsigned>(std::lround(alpha * static_cast<float>(c & 0xFF)));
    };
    if (bonusIcon_) bonusIcon_->color = faded(iconColor_);
    if (BonusAmount) {
        BonusAmount->color = faded(amountColor_);
        BonusAmount->outline = faded(amountOutline_);
        BonusAmount->shadow = faded(amountShadow_);
    }
}

Vec2 KillFeedback::MonsterCentre() const {
    if (!Enemy) return {};
    const Vec3 c = Enemy->Object().WorldPosition();
    return {c.x, c.y};
}

Vec2 KillFeedback::BalanceCentre() const {
    if (!Balance) return {};
    const Vec3 c = Balance->Object().WorldPosition();
    return {c.x, c.y};
}

float KillFeedback::BalanceScale() const {
    if (pulseAge_ >= kPulseTime) return 1;
    const float t = pulseAge_ / kPulseTime;
    // Up quickly, back slowly.
    const float swell = t < 0.3f ? t / 0.3f : 1 - (t - 0.3f) / 0.7f;
    return 1 + pulseStrength_ * EaseInOut(std::clamp(swell, 0.f, 1.f));
}

void KillFeedback::Pulse(float strength) {
    // A pulse under way runs its course unless a stronger one comes: a run of taps beats a steady rhythm
    // instead of a tremble.
    if (pulseAge_ < kPulseTime && strength <= pulseStrength_) return;
    pulseStrength_ = strength;
    pulseAge_ = 0;
}

void KillFeedback::Killed(int kills) {
    const int each = kKillBonus + (wasDouble_ ? kDoubleBonus : 0);
    // Several kills in one frame: the first pays what the shown monster pays, the others the plain bonus.
    const int stars = each + (kills - 1) * kKillBonus;
    if (Sparks) Sparks->Burst(MonsterCentre(), kKillBurst);
    // A bonus still in the air lands now; the new one starts from the monster.
    if (Flying()) Pulse(0.22f);
    flyingStars_ = stars;
    from_ = MonsterCentre();
    to_ = BalanceCentre();
    flightAge_ = 0;
    if (BonusAmount) BonusAmount->SetText(Plus(stars));
    FadeBonus(1);
    if (Bonus) {
        Bonus->SetActive(true);
        Bonus->Transform().localPosition = {from_.x, from_.y, 0};
    }
}

void KillFeedback::OnFrame(float dt) {
    // Every frame of the game passes here: the profile is read only when the screen says something
    // changed (another monster, or a health that went up: a kill; another balance text: Stars).
    const gorlanth::Enemy* enemy = Enemy;
    const EnemyData* data = enemy ? enemy->EnemyData : nullptr;
    const bool freshMonster = data && (data != monster_ || data->Health > health_);
    Label* balance = Balance;
    const bool newBalance = balance && balance->text != balanceText_;
    if (freshMonster || newBalance) {
        const Preferences& p = GetEngine().Prefs();
        const int kills = Read(p, keys::DataUser_EnemyKill);
        const int stars = Read(p, keys::DataUser_CurrencyStar);
        if (kills > kills_) Killed(kills - kills_);
        kills_ = kills;
        // Every gain swells the balance a little; the landing bonus more (below).
        if (stars > stars_) Pulse(0.07f);
        stars_ = stars;
        if (balance) balanceText_ = balance->text;
    }
    if (data) {
        wasDouble_ = data->Double;
        monster_ = data;
        health_ = data->Health;
    }

    if (Flying()) {
        flightAge_ += dt;
        if (!Flying()) {
            if (Bonus) Bonus->SetActive(false);
            Pulse(0.22f);
        } else if (Bonus) {
            const float t = EaseInOut(flightAge_ / kFlightTime);
            // An arc: up and over to the balance.
            const float lift = 90.f * std::sin(3.14159265f * t);
            Bonus->Transform().localPosition = {from_.x + (to_.x - from_.x) * t,
                                                from_.y + (to_.y - from_.y) * t + lift, 0};
            // Big as it leaves the monster, small as it sinks into the balance, fading on the last stretch.
            const float s = 1.3f - 0.8f * t;
            Bonus->Transform().localScale = {s, s, 1};
            const float age = flightAge_ / kFlightTime;
            FadeBonus(age < 0.7f ? 1.f : 1 - (age - 0.7f) / 0.3f);
        }
    }
    if (pulseAge_ >= kPulseTime) return;
    pulseAge_ += dt;
    if (balance) {
        const float s = BalanceScale();
        balance->Object().Transform().localScale = {s, s, 1};
    }
}

}  // namespace gorlanth
