// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Registered.h"

namespace gorlanth {

/// A drop-down list of options; `value` is the chosen index.
class Dropdown : public Copyable<Dropdown> {
  public:
    static constexpr const char* kClassName = "Dropdown";
    static void Describe(ClassBuilder<Dropdown>& c) { c.EngineClass().Field("value", &Dropdown::value); }

    /// A player's choice; throws std::out_of_range for an index that is not an option.
    void Choose(int index);

    nlohmann::json DumpState() const {
        nlohmann::json j = {
            {"active", Object().ActiveInHierarchy()}, {"interactable", interactable}, {"value", value}};
        if (value >= 0 && value < static_cast<int>(options.size())) {
            j["text"] = options[value];
            j["shown"] = Caption(value);
        }
        return j;
    }

    /// What the player sees for option `index`: its caption when it has one, else the option itself.
    const std::string& Caption(int index) const {
        const auto i = static_cast<std::size_t>(index);
        return i < captions.size() && !captions[i].empty() ? captions[i] : options[i];
    }

    /// The values the game reads back (`options[value]`).
    std::vector<std::string> options;
    /// How each option is shown, by index; a missing or empty entry shows the option itself.
    std::vector<std::string> captions;
    int value = 0;
    bool interactable = true;
    int fontSize = 26;
    /// The list of options is open on screen.
    bool expanded = false;
    std::vector<std::function<void(int)>> onValueChanged;
};

}  // namespace gorlanth
