// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "localization/Relabelled.h"
#include "platform/anim/Animation.h"
#include "platform/engine/Registered.h"
#include "platform/ui/Label.h"

namespace gorlanth {

/// The notification panel: any part of the game shows a message in it through `Instance`.
class SysNotification : public Registered<SysNotification>, public Relabelled {
  public:
    static constexpr const char* kClassName = "SysNotification";
    static void Describe(ClassBuilder<SysNotification>& c);

    void OnFirstRun() override;
    void OnDestroy() override;

    /// Shows `Main` under the title "Notification".
    void SetText(const std::string& Main);
    /// Shows `Main` under `Title`.
    void SetText(const std::string& Title, const std::string& Main);
    /// The panel goes out; hidden 0.375 s later.
    void DisableUI();
    void DisablePanel();
    /// The default title in the current language, while it is shown.
    void Relabel() override;

    Ref<GameObject> PaneNotification;
    Ref<Label> tTitle;
    Ref<Label> tMain;
    /// The live instance; not kept across scene loads.
    static inline Ref<SysNotification> Instance;
    Ref<Animation> AnimationPanel;

  private:
    bool defaultTitle_ = false;
};

}  // namespace gorlanth
