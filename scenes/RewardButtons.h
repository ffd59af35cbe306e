// SPDX-License-Identifier: MIT
#pragma once

#include <array>

namespace gorlanth {

class Button;
class GameObject;
class Label;

/// What the game scene wires to the reward buttons: the row itself, and the three buttons (triple reward,
/// point level, more clicks) with the captions the language menu writes.
struct RewardButtons {
    GameObject* row = nullptr;
    std::array<Button*, 3> buttons{};
    std::array<Label*, 3> captions{};
};

/// Builds the row of rewarded-video buttons along the bottom of `canvasObj`, disabled until a video is
/// ready. Below them the banner's strip stays free, above them the room for the Christmas row.
RewardButtons BuildRewardButtons(GameObject& canvasObj);

}  // namespace gorlanth
