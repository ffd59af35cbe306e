// SPDX-License-Identifier: MIT
#include "views/ChristmasView.h"

#include <cmath>

#include "localization/LocalizationManager.h"
#include "platform/engine/GameObject.h"
#include "views/ViewText.h"

namespace gorlanth {

namespace {

// Plays the tree's reaction to a tap and keeps the currency caption in the current language.
// OnFirstRun stores the resting scale and rotation, the base for each shaken pose. TreeTapped
// rewinds shakeAge_ and throws the flakes; OnFrame then ages the shake up to kShakeTime and puts
// the resting pose back.
const SparkBurst kSnow = {.count = 6,
                          .speedMin = 70,
                          .speedMax = 170,
                          .lifeMin = 0.35f,
                          .lifeMax = 0.6f,
                          .sizeMin = 9,
                          .sizeMax = 16,
                          .color = 0xFFFFFFFFu,
                          .colorAlt = 0xB8F0C8FFu,
                          .gravity = 160};

}  // namespace

void ChristmasView::OnFirstRun() {
    if (Tree) {
        scale_ = Tree->Object().Transform().localScale;
        rotation_ = Tree->Object().Transform().localRotation;
    }
}

void ChristmasView::TreeTapped() {
    // A tap during a shake restarts it at full strength; poses build on the stored rest, so quick
    // taps don't add up.
    shakeAge_ = 0;
    if (!Sparks || !Tree) return;
    Vec2 at;
    if (Tree->lastPressAt) {
        at = *Tree->lastPressAt;
    } else {
        const Vec3 c = Tree->Object().WorldPosition();
        at = {c.x, c.y};
    }
    Sparks->Burst(at, kSnow);
}

void ChristmasView::OnFrame(float dt) {
    if (language_ != LocalizationManager::NowLanguage) {
        Label* caption = CurrencyCaption;
        const std::string text = caption ? ViewText(CurrencyKey) : std::string();
        // Tables not loaded yet: try again next frame.
        if (!caption || !text.empty()) {
            if (caption) caption->SetText(text);
            language_ = LocalizationManager::NowLanguage;
        }
    }
    if (shakeAge_ >= kShakeTime) return;
    const Button* tree = Tree;
    if (!tree) return;
    shakeAge_ += dt;
    RectTransform& t = tree->Object().Transform();
    // Write the stored pose exactly, or the tree would stay at the last frame's tilt.
    if (shakeAge_ >= kShakeTime) {
        t.localScale = scale_;
        t.localRotation = rotation_;
        return;
    }
    const float left = 1 - shakeAge_ / kShakeTime;
    // A quick sway that dies out, and a squash as the tap lands.
    t.localRotation = rotation_ + 5.f * std::sin(shakeAge_ * 38.f) * left;
    // Squared, so the squash fades faster than the sway: 7% at the start, 1.75% halfway, when the
    // sway still has half its reach.
    const float squash = 0.07f * left * left;
    t.localScale = {scale_.x * (1 + squash), scale_.y * (1 - squash), scale_.z};
}

}  // namespace gorlanth
