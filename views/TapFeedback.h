// SPDX-License-Identifier: MIT
#pragma once

#include "platform/anim/Animation.h"
#include "platform/engine/Registered.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/util/Random.h"
#include "views/Sparks.h"

namespace gorlanth {

/// What an accepted tap on the monster shows beyond its squash and coin: a short white flash over the
/// monster and a small burst of sparks where the finger landed (the monster's middle for a press without a
/// pointer). A tap counts as accepted when the monster's hit animation starts again, which the tap engine
/// does for those it takes and only for those. Reads the game and changes nothing of it.
class TapFeedback : public Registered<TapFeedback> {
  public:
    static constexpr const char* kClassName = "TapFeedback";
    static void Describe(ClassBuilder<TapFeedback>& c) { c.EngineClass(); }

    /// Game seconds the flash takes to fade.
    static constexpr float kFlashTime = 0.14f;
    /// Opacity of the flash as it starts.
    static constexpr float kFlashPeak = 0.5f;

    void OnFirstRun() override;
    void OnFrame(float dt) override;

    /// The monster's hit animation, restarted by every accepted tap.
    Ref<Animation> HitAnimation;
    /// The tap control on the monster: where its latest press landed.
    Ref<Button> TapArea;
    /// The monster's picture, and a picture over it on the same object for its white silhouette.
    Ref<Image> Picture;
    Ref<Image> Flash;
    Ref<gorlanth::Sparks> Sparks;

  private:
    void Accepted();

    int plays_ = 0;
    float flashAge_ = kFlashTime;
    const gorlanth::Sprite* flashOf_ = nullptr;
    Random random_{0x7A9F1A5Eu};
};

}  // namespace gorlanth
