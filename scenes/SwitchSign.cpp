// SPDX-License-Identifier: MIT
#include "scenes/SwitchSign.h"

#include "localization/ShownText.h"

namespace gorlanth {

void SwitchSign::Describe(ClassBuilder<SwitchSign>& c) {
    c.EngineClass();
}

void SwitchSign::OnFirstRun() {
    // Must come before the first `Apply`, which may overwrite this colour with the dimmed one.
    if (Value) valueOn_ = Value->color;
    if (IsOn) Apply(IsOn());
}

void SwitchSign::OnFrame(float) {
    if (!IsOn) return;
    const bool on = IsOn();
    // `shown_` starts as true, so without `applied_` a switch first seen on would never be
    // painted.
    if (!applied_ || on != shown_) Apply(on);
}

void SwitchSign::Relabel() {
    // Repaints the last state in the new language; before the first `Apply` there is none to
    // repeat.
    if (applied_) Apply(shown_);
}

void SwitchSign::Apply(bool on) {
    shown_ = on;
    applied_ = true;
    if (Panel) Panel->color = on ? kPanelOn : kPanelOff;
    if (Icon) Icon->color = on ? kPanelOn : kIconOff;
    if (Value) Value->color = on ? valueOn_ : kValueOff;
    if (MarkBack) MarkBack->color = on ? kMarkOn : kMarkOff;
    if (Mark) Mark->SetText(Shown(on ? shown::kSwitchOn : shown::kSwitchOff));
    if (Hint) Hint->SetText(Shown(on ? shown::kTapToPause : shown::kTapToResume));
}

}  // namespace gorlanth
