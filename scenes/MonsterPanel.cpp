// SPDX-License-Identifier: MIT
#include "scenes/MonsterPanel.h"

#include <string>
#include <vector>

#include "content/Art.h"
#include "core/EnemyAI.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Decoration.h"
#include "scenes/MainLayout.h"
#include "scenes/SceneKit.h"

namespace gorlanth {

using namespace scenekit;
using namespace mainlayout;

namespace {

// One row of the roster: the sprite and animation name, the full health, and the armour and double
// flags.
struct RosterEntry {
    const char* name;
    float health;
    bool armor;
    bool isDouble;
};

// Entry 0 is what a new profile meets first: its full health stays at or below the first-start 169.
constexpr RosterEntry kRoster[] = {
    {"slime", 150, false, false},     {"goblin", 220, false, false}, {"stone_golem", 400, true, false},
    {"cave_bat", 120, false, true},   {"orc", 300, false, false},    {"iron_knight", 500, true, false},
    {"dragonling", 350, false, true}, {"mimic", 260, true, true},
};

std::vector<EnemyData> MakeRoster() {
    std::vector<EnemyData> roster;
    for (const auto& r : kRoster) {
        EnemyData d;
        // The armour flag goes into the picture as well as the rules, so an armoured entry gets
        // its own look.
        d.Icon = CreatureSprite(r.name, r.armor, kMonsterSize);
        d.Avatar = ArtAnimations(std::string("monster_") + r.name);
        d.HealthMax = r.health;
        // An entry starts at full health. MonsterView relies on health rising again to notice that
        // the same entry has come back.
        d.Health = r.health;
        d.Armor = r.armor;
        d.Double = r.isDouble;
        roster.push_back(d);
    }
    return roster;
}

}  // namespace

MonsterPanel BuildMonsterPanel(GameObject& canvasObj) {
    MonsterPanel m;
    GameObject& enemyObj = Box(canvasObj, "Enemy", kCanvasWidth / 2, 480, kMonsterSize, kMonsterSize);
    m.object = &enemyObj;
    EnemyAI& enemyAI = enemyObj.AddComponent<EnemyAI>();
    m.enemyAI = &enemyAI;
    enemyAI.Enemy = MakeRoster();
    m.spawnAnimation = &enemyObj.AddComponent<Animation>();
    m.spawnAnimation->clips = {"Spawn"};
    GameObject& shadow = Box(enemyObj, "Shadow", 0, -kMonsterSize / 2 + 6, 210, 40);
    AddImage(shadow, ArtSprite("monster_shadow", 210, 40));
    // It moves with the monster and lies under its feet on purpose.
    shadow.AddComponent<Decoration>();
    m.shadowAnimator = &shadow.AddComponent<Animator>();
    m.shadowAnimator->layer = "Shadow";
    GameObject& body = Box(enemyObj, "Body", 0, 0, kMonsterSize, kMonsterSize);
    m.picture = &AddImage(body, enemyAI.Enemy.front().Icon);
    m.bodyAnimator = &body.AddComponent<Animator>();
    m.hitAnimation = &body.AddComponent<Animation>();
    m.hitAnimation->clips = {"Hit"};
    m.tapArea = &body.AddComponent<Button>();
    // Taps count as the finger lands, wherever it lands on the monster: fast tapping as on a phone.
    m.tapArea->pressOnDown = true;

    // Health: the caption, the bar with the heart at its left end and the numbers on it.
    GameObject& healthRow = Box(canvasObj, "Health", kCanvasWidth / 2, 748, 320, 48);
    Caption(healthRow, "Caption", 0, 22, 240, 16, "Main.Health", 13, 0xD8D0FFFFu);
    GameObject& bar = Box(healthRow, "Bar", 17, -4, 266, 26);
    AddImage(bar, ArtSprite("bar_back", 64, 64));
    GameObject& fill = Box(bar, "Fill", 0, 0, 262, 22);
    m.healthFill = &AddImage(fill, ArtSprite("bar_fill", 64, 64));
    m.heart = &AddImage(Box(healthRow, "Heart", -140, -4, 40, 40), ArtSprite("heart", 40, 40));
    // The numbers are written on the fill.
    m.healthLabel = &TextBox(fill, "CurrentHealth", 0, 0, 246, 22, "", 18);
    m.healthLabel->bold = true;

    // Kill bonus signs, side by side under the bar.
    m.killBonus = &Box(canvasObj, "PanelKillBonus", 170, 700, 200, 34);
    Panel(*m.killBonus);
    m.killBonusCaption = &AddLabel(*m.killBonus, "", 17, 0xFFE27AFFu);
    m.doubleBonus = &Box(canvasObj, "PanelDouble", 370, 700, 200, 34);
    Panel(*m.doubleBonus);
    m.doubleCaption = &AddLabel(*m.doubleBonus, "", 17, 0xB0FF80FFu);
    m.doubleBonus->SetActive(false);

    // Low enough that a coin's amount, at the top of its rise, stays under the bonus panels above.
    m.spawnCoin = &Box(canvasObj, "SpawnCoin", kCanvasWidth / 2 - 15, 480, 10, 10);
    return m;
}

}  // namespace gorlanth
