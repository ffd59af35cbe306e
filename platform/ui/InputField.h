#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Registered.h"

namespace gorlanth {

/// A one-line text input.
class InputField : public Copyable<InputField> {
  public:
    static constexpr const char* kClassName = "InputField";
    static void Describe(ClassBuilder<InputField>& c) { c.EngineClass().Field("text", &InputField::text); }

    /// A player's typing: sets the text and tells the listeners when it changed.
    void SetText(std::string t);

    nlohmann::json DumpState() const {
        return {{"active", Object().ActiveInHierarchy()}, {"interactable", interactable}, {"text", text}};
    }

    std::string text;
    std::string placeholder;
    bool interactable = true;
    std::vector<std::function<void(const std::string&)>> onValueChanged;
};

}  // namespace gorlanth
