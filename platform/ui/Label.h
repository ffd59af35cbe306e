// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/engine/Registered.h"

namespace gorlanth {

/// A text label. Rich text size tags ("<size=40>+15</size>") are kept in the text and honoured by the
/// drawing back end when `richText` is set.
class Label : public Copyable<Label> {
  public:
    static constexpr const char* kClassName = "Label";
    static void Describe(ClassBuilder<Label>& c) {
        c.EngineClass().Field("text", &Label::text).Field("fontSize", &Label::fontSize);
    }

    const std::string& Text() const { return text; }
    void SetText(std::string t) { text = std::move(t); }

    nlohmann::json DumpState() const { return {{"active", Object().ActiveInHierarchy()}, {"text", text}}; }

    std::string text;
    int fontSize = 32;
    bool richText = true;
    /// Colour as 0xRRGGBBAA.
    unsigned color = 0xFFFFFFFFu;
    /// 0 left, 1 centre, 2 right.
    int alignment = 1;
    bool bold = false;
    /// Shrinks the text (down to a readable least size) until it fits the rectangle.
    bool bestFit = true;
    /// Colour of a one-pixel drop shadow under the letters as 0xRRGGBBAA; 0 for none.
    unsigned shadow = 0x00000099u;
    /// Colour of an outline around the letters as 0xRRGGBBAA, so text stays readable over anything; 0 for
    /// none. Costs four more copies of each run.
    unsigned outline = 0;
};

}  // namespace gorlanth
