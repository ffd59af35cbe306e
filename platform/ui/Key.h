// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>

namespace gorlanth {

/// A key the game answers, as the window's back end and the scenario's `key` hand it over.
enum class Key { Escape, Space, Enter, Tab, BackTab, Backspace };

/// The key named `name` as a scenario writes it ("Escape", "Space", "Enter", "Tab", "Shift+Tab",
/// "Backspace"), or none.
inline std::optional<Key> KeyNamed(std::string_view name) {
    struct Named {
        std::string_view name;
        Key key;
    };
    for (const Named& n :
         {Named{"Escape", Key::Escape}, Named{"Space", Key::Space}, Named{"Enter", Key::Enter},
          Named{"Tab", Key::Tab}, Named{"Shift+Tab", Key::BackTab}, Named{"Backspace", Key::Backspace}})
        if (n.name == name) return n.key;
    return std::nullopt;
}

}  // namespace gorlanth
