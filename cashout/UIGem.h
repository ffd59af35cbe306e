// SPDX-License-Identifier: MIT
#pragma once

#include "platform/engine/Registered.h"

namespace gorlanth {

/// Opens and closes the whole cash-out panel over the game scene; it sits beside `PromoCode`.
class UIGem : public Registered<UIGem> {
  public:
    static constexpr const char* kClassName = "UIGem";
    static void Describe(ClassBuilder<UIGem>& c);

    /// The cash-out button: opens the panel (locked 1.05 s) or closes it with both sub-panels (locked
    /// 1.25 s, the backdrop hidden at the end). Ignored while locked.
    void Btn_OpenUIGem();
    /// Ends the lock; after a close it hides the backdrop.
    void Help_0();

    Ref<GameObject> PanelGem;
    Ref<GameObject> PanelGemBlur;
    bool OpenUI = false;
    bool WaitOpenUI = false;
};

}  // namespace gorlanth
