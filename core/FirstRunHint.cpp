// SPDX-License-Identifier: MIT
#include "core/FirstRunHint.h"

#include "core/PrefKeys.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/Engine.h"
#include "platform/log/DebugLog.h"
#include "platform/store/Preferences.h"

namespace gorlanth {

namespace {

/// The current language's text, or "" while the tables cannot give it: a hint must never stop the game.
std::string HintText(const char* key) {
    try {
        return LocalizationManager::Localize(key);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

void FirstRunHint::Describe(ClassBuilder<FirstRunHint>& c) {
    c.Field("Current", &FirstRunHint::Current)
        .Op("Btn_Next", &FirstRunHint::Btn_Next)
        .Op("Btn_Skip", &FirstRunHint::Btn_Skip);
}

void FirstRunHint::OnFirstRun() {
    // Steps must be filled before this runs: an empty list hides the card and arrow but leaves the
    // stored flag at 0.
    if (Read(GetEngine().Prefs(), keys::FirstRunHint) != 0 || Steps.empty()) {
        if (Card) Card->SetActive(false);
        if (Arrow) Arrow->SetActive(false);
        return;
    }
    Show(0);
}

// `step` must be a valid index; OnFirstRun passes 0 only for a non-empty list, and Btn_Next checks
// the bound first. Current is set before WriteTexts, which reads it.
void FirstRunHint::Show(int step) {
    Current = step;
    shownFor_ = 0;
    const Step& s = Steps[static_cast<std::size_t>(step)];
    if (Card) Card->SetActive(true);
    WriteTexts();
    if (Arrow) {
        Arrow->SetActive(true);
        Arrow->Transform().localPosition = {s.arrowAt.x, s.arrowAt.y, 0};
    }
    if (ArrowLabel) ArrowLabel->SetText(s.up ? "\u25B2" : "\u25BC");
}

void FirstRunHint::WriteTexts() {
    // A language change can arrive while no pointer is shown, and -1 must not become an index.
    if (Current < 0) return;
    const Step& s = Steps[static_cast<std::size_t>(Current)];
    if (Text) Text->SetText(HintText(s.key));
    // With four steps, Current 3 gives 4 >= 4, and the button then reads as done instead of next.
    const bool last = Current + 1 >= static_cast<int>(Steps.size());
    if (NextCaption) NextCaption->SetText(HintText(last ? "Main.HintDone" : "Main.HintNext"));
}

void FirstRunHint::Relabel() {
    WriteTexts();
}

void FirstRunHint::End() {
    // From here on, -1 makes OnFrame, both buttons and Relabel do nothing.
    Current = -1;
    if (Card) Card->SetActive(false);
    if (Arrow) Arrow->SetActive(false);
    Write(GetEngine().Prefs(), keys::FirstRunHint, 1);
}

void FirstRunHint::Btn_Next() {
    if (Current < 0) return;
    if (Current + 1 < static_cast<int>(Steps.size()))
        Show(Current + 1);
    else
        End();
}

void FirstRunHint::Btn_Skip() {
    if (Current >= 0) End();
}

void FirstRunHint::OnFrame(float dt) {
    if (Current < 0) return;
    shownFor_ += dt;
    // The timeout takes the same path as the button, so it also ends the tour after the last
    // pointer, and Show restarts the clock for each one.
    if (shownFor_ >= kStepSeconds) Btn_Next();
}

}  // namespace gorlanth
