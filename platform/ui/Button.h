// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/engine/Registered.h"
#include "platform/engine/Vec.h"

namespace gorlanth {

/// A button. A press reaches its listeners only while it is interactable and shown.
class Button : public Copyable<Button> {
  public:
    static constexpr const char* kClassName = "Button";
    static void Describe(ClassBuilder<Button>& c) {
        c.EngineClass().Field("interactable", &Button::interactable);
    }

    /// A player's press: ignored when not interactable or not shown. Returns whether it was taken.
    bool Press();
    /// A press by a pointer at `at` (canvas units, y up), remembered in `lastPressAt`.
    bool PressAt(Vec2 at);
    void AddListener(std::function<void()> fn) { onClick.push_back(std::move(fn)); }

    nlohmann::json DumpState() const {
        return {{"active", Object().ActiveInHierarchy()}, {"interactable", interactable}};
    }

    bool interactable = true;
    /// Acts when the pointer goes down instead of when it is released inside (the monster: fast taps).
    bool pressOnDown = false;
    std::vector<std::function<void()>> onClick;
    /// Where the pointer was at the latest press, in canvas units (y up); none when it came without a
    /// pointer (a scenario's press). For what the screen shows at the spot of a tap.
    std::optional<Vec2> lastPressAt;

  private:
    bool Fire();
};

}  // namespace gorlanth
