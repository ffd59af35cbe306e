// SPDX-License-Identifier: MIT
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

    /// A player's typing: sets the text and tells the listeners when it changed. Text past
    /// `characterLimit` characters is cut off.
    void SetText(std::string t);
    /// Typed or pasted text added at the end; line breaks are dropped (one line), the limit holds.
    void Insert(const std::string& typed);
    /// Removes the last character (a whole UTF-8 sequence).
    void Backspace();
    /// Characters (not bytes) in `text`.
    std::size_t Length() const;

    nlohmann::json DumpState() const {
        return {{"active", Object().ActiveInHierarchy()}, {"interactable", interactable}, {"text", text}};
    }

    std::string text;
    std::string placeholder;
    bool interactable = true;
    /// The most characters the field takes; 0 for no limit.
    int characterLimit = 0;
    int fontSize = 28;
    std::vector<std::function<void(const std::string&)>> onValueChanged;
};

}  // namespace gorlanth
