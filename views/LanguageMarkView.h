// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Registered.h"
#include "platform/ui/Image.h"

namespace gorlanth {

/// Marks the language in use on its button: the button lit, with a bar under its caption; the others
/// dimmed. Reads the current language; changes nothing else.
class LanguageMarkView : public Registered<LanguageMarkView> {
  public:
    static constexpr const char* kClassName = "LanguageMarkView";
    static void Describe(ClassBuilder<LanguageMarkView>& c) { c.EngineClass(); }

    void OnFrame(float dt) override;

    struct Entry {
        /// The language's name as the tables' header has it ("English").
        std::string language;
        Ref<Image> button;
        Ref<GameObject> mark;
    };
    std::vector<Entry> Buttons;

    static constexpr unsigned kCurrent = 0xFFFFFFFFu;
    static constexpr unsigned kOther = 0x8A8AA0FFu;

  private:
    std::string shown_ = "\x01";
};

}  // namespace gorlanth
