// SPDX-License-Identifier: MIT
#include "core/StatusLine.h"

#include "core/Enemy.h"
#include "core/PrefKeys.h"
#include "platform/engine/Engine.h"
#include "platform/store/Preferences.h"
#include "platform/util/Culture.h"

namespace gorlanth {

namespace {

// Builds the one-line status text from the stored Stars and the monster's health. The health is
// taken from the on-screen label where possible, otherwise from the profile.
std::string MonsterHealth(const Engine& engine) {
    if (const Enemy* enemy = engine.FindObjectOfType<Enemy>())
        if (const Label* label = enemy->CurrentHealth) return label->Text();
    // Also reached when the monster has no health label.
    return std::to_string(Read(engine.Prefs(), keys::CurrentEnemyHealth));
}

}  // namespace

std::string GameStatusLine(const Engine& engine) {
    return "Stars: " + FormatN0(Read(engine.Prefs(), keys::DataUser_CurrencyStar)) +
           "  Health: " + MonsterHealth(engine);
}

}  // namespace gorlanth
