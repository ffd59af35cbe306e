// SPDX-License-Identifier: MIT
#include "core/SysNotification.h"

#include "localization/ShownText.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SingleInstance.h"

namespace gorlanth {

// Shows and hides a message panel that other code reaches through the static `Instance`. Both
// SetText forms end in the two-argument one, which fills the labels, activates the pane and plays
// the opening animation. DisableUI plays the closing one and leaves the hiding to a delayed
// DisablePanel. `defaultTitle_` records whether Relabel may rewrite the title.
void SysNotification::Describe(ClassBuilder<SysNotification>& c) {
    c.Field("PaneNotification", &SysNotification::PaneNotification)
        .Field("tTitle", &SysNotification::tTitle)
        .Field("tMain", &SysNotification::tMain)
        .Static("Instance", &SysNotification::Instance)
        .Field("AnimationPanel", &SysNotification::AnimationPanel)
        .Op("SetText", [](SysNotification& s, const std::string& main) { s.SetText(main); })
        .Op("SetText", [](SysNotification& s, const std::string& title,
                          const std::string& main) { s.SetText(title, main); })
        .Op("DisableUI", &SysNotification::DisableUI)
        .Op("DisablePanel", &SysNotification::DisablePanel);
}

void SysNotification::OnFirstRun() {
    // Not kept across scene loads: each game scene brings its own panel.
    ApplySingleInstanceRule(Instance, *this, false);
}

void SysNotification::OnDestroy() {
    ReleaseInstance(Instance, *this);
}

void SysNotification::SetText(const std::string& Main) {
    SetText(Shown(shown::kNotification), Main);
    // Set after the call, because the two-argument form clears the flag; in the other order
    // Relabel would ignore the default title.
    defaultTitle_ = true;
}

void SysNotification::SetText(const std::string& Title, const std::string& Main) {
    defaultTitle_ = false;
    if (tTitle) tTitle->SetText(Title);
    if (tMain) tMain->SetText(Main);
    if (PaneNotification) PaneNotification->SetActive(true);
    if (AnimationPanel) AnimationPanel->Play("InfoPanel");
}

void SysNotification::Relabel() {
    if (defaultTitle_ && tTitle) tTitle->SetText(Shown(shown::kNotification));
}

void SysNotification::DisableUI() {
    if (AnimationPanel) AnimationPanel->Play("InfoPanelBack");
    // The pane stays active for 0.375 s so that the closing animation can be seen before
    // DisablePanel hides it.
    Schedule("DisablePanel", &SysNotification::DisablePanel, 0.375f);
}

void SysNotification::DisablePanel() {
    if (PaneNotification) PaneNotification->SetActive(false);
}

}  // namespace gorlanth
