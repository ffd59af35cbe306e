// SPDX-License-Identifier: MIT
#pragma once

#include "platform/engine/Registered.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "views/Sparks.h"

namespace gorlanth {

/// The Christmas panel's own touches: the caption that names its currency, in the player's language, and
/// the tree's reaction to every tap on it (a shake and a few snowflakes at the finger). Changes nothing of
/// the event's state.
class ChristmasView : public Registered<ChristmasView> {
  public:
    static constexpr const char* kClassName = "ChristmasView";
    static void Describe(ClassBuilder<ChristmasView>& c) {
        c.EngineClass().Field("Tree", &ChristmasView::Tree).Op("TreeTapped", &ChristmasView::TreeTapped);
    }

    /// Game seconds the tree shakes after a tap.
    static constexpr float kShakeTime = 0.35f;

    void OnFirstRun() override;
    void OnFrame(float dt) override;

    /// A tap on the tree, accepted by the event or not: the tree answers every one.
    void TreeTapped();

    /// The tree's tap control; the tree's object is the one that shakes.
    Ref<Button> Tree;
    Ref<gorlanth::Sparks> Sparks;
    /// The caption under the balance, and its key in the language tables.
    Ref<Label> CurrencyCaption;
    std::string CurrencyKey = "Main.ChristmasMoney";

    bool Shaking() const { return shakeAge_ < kShakeTime; }

  private:
    float shakeAge_ = kShakeTime;
    Vec3 scale_{1, 1, 1};
    float rotation_ = 0;
    std::string language_;
};

}  // namespace gorlanth
