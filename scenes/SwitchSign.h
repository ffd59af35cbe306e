// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include "localization/Relabelled.h"
#include "platform/engine/Registered.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace gorlanth {

/// The look of a sign that is also a switch (the auto-clicker, the point income): while the switch is off
/// the sign is dimmed and its mark reads "OFF"; the line under it says what a press will do. Reads the
/// switch each frame and changes nothing of the game: the press itself goes to the game's own operation.
class SwitchSign : public Registered<SwitchSign>, public Relabelled {
  public:
    static constexpr const char* kClassName = "SwitchSign";
    static void Describe(ClassBuilder<SwitchSign>& c);

    void OnFirstRun() override;
    void OnFrame(float dt) override;
    void Relabel() override;

    /// Whether the switch is on now.
    std::function<bool()> IsOn;
    /// The sign's backdrop, icon and value, dimmed while off.
    Ref<Image> Panel;
    Ref<Image> Icon;
    Ref<Label> Value;
    /// The state mark and the line under the sign.
    Ref<Image> MarkBack;
    Ref<Label> Mark;
    Ref<Label> Hint;

    /// Colours of the backdrop and the value as 0xRRGGBBAA, on and off.
    static constexpr unsigned kPanelOn = 0xFFFFFFFFu;
    static constexpr unsigned kPanelOff = 0x5A5468B0u;
    static constexpr unsigned kValueOff = 0x9A94A8FFu;
    static constexpr unsigned kIconOff = 0x8A8498B0u;
    static constexpr unsigned kMarkOn = 0x3FA34DFFu;
    static constexpr unsigned kMarkOff = 0xC8323CFFu;

  private:
    void Apply(bool on);
    bool shown_ = true;
    bool applied_ = false;
    unsigned valueOn_ = 0xFFFFFFFFu;
};

}  // namespace gorlanth
