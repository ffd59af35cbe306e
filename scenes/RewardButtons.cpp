// SPDX-License-Identifier: MIT
#include "scenes/RewardButtons.h"

#include "content/Art.h"
#include "platform/ui/Button.h"
#include "scenes/SceneKit.h"

namespace gorlanth {

using namespace scenekit;

// Lays out the three reward buttons and returns pointers for the main scene to wire. Order is a
// contract: index 0 is bound to "x3", 1 to "AddPoint" and 2 to "AddMoreClick", and the scene also
// takes the row's Child(1) as the point button.
RewardButtons BuildRewardButtons(GameObject& canvasObj) {
    RewardButtons out;
    GameObject& rewards = Box(canvasObj, "RewardButtons", kCanvasWidth / 2, 150, kCanvasWidth - 20, 96);
    out.row = &rewards;
    const char* rewardNames[] = {"Reward_x3", "Reward_Point", "Reward_MoreClick"};
    const char* rewardIcons[] = {"icon_Buff_x3", "icon_Buff_Point", "icon_Buff_MoreClick"};
    for (int i = 0; i < 3; ++i) {
        // Centres fall at -174, 0 and 174; with a width of 164 that leaves a gap of 10 between
        // neighbours.
        GameObject& b = Box(rewards, rewardNames[i], -174.f + 174.f * static_cast<float>(i), 0, 164, 92);
        AddImage(b, ArtSprite("button_reward", 64, 64));
        out.buttons[i] = &b.AddComponent<Button>();
        out.buttons[i]->interactable = false;
        AddImage(Box(b, "Icon", 0, 24, 34, 34), ArtSprite(rewardIcons[i], 34, 34));
        out.captions[i] = &TextBox(b, "Caption", 0, -16, 150, 42, "", 14);
        out.captions[i]->bold = true;
    }
    return out;
}

}  // namespace gorlanth
