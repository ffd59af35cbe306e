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
        if (value >= 0 && value < static_cast<int>(options.size())) j["text"] = options[value];
        return j;
    }

    std::vector<std::string> options;
    int value = 0;
    bool interactable = true;
    int fontSize = 26;
    /// The list of options is open on screen.
    bool expanded = false;
    std::vector<std::function<void(int)>> onValueChanged;
};

}  // namespace gorlanth
