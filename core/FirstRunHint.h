// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "localization/Relabelled.h"
#include "platform/engine/Registered.h"
#include "platform/engine/Vec.h"
#include "platform/ui/Label.h"

namespace gorlanth {

/// The first start's short tour: a card of pointers shown one after another (tap the monster; the
/// auto-clicker works for you; videos give boosts; the cash-out), each for a few seconds or until "Next",
/// with "Skip" ending it. Shown while "FirstRunHint" is 0, which it sets to 1 once the tour is over or
/// skipped. Takes no tap but its own buttons' and changes nothing of the game.
class FirstRunHint : public Registered<FirstRunHint>, public Relabelled {
  public:
    static constexpr const char* kClassName = "FirstRunHint";
    static void Describe(ClassBuilder<FirstRunHint>& c);

    /// Game seconds each pointer stays.
    static constexpr float kStepSeconds = 5;

    struct Step {
        const char* key;
        /// Where the arrow stands, in the card's parent's units, and which way it points.
        Vec2 arrowAt;
        bool up = true;
    };

    void OnFirstRun() override;
    void OnFrame(float dt) override;
    /// The next pointer, or the end after the last.
    void Btn_Next();
    /// Ends the tour now.
    void Btn_Skip();
    /// The pointer's texts in the language now in use.
    void Relabel() override;

    Ref<GameObject> Card;
    Ref<Label> Text;
    Ref<Label> NextCaption;
    Ref<GameObject> Arrow;
    Ref<Label> ArrowLabel;
    std::vector<Step> Steps;
    /// The pointer shown, -1 before the tour or after it.
    int Current = -1;

  private:
    void Show(int step);
    void WriteTexts();
    void End();
    float shownFor_ = 0;
};

}  // namespace gorlanth
