// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/engine/Registered.h"
#include "platform/ui/Label.h"

namespace gorlanth {

/// A caption taken from the language tables: `Target` shows the text of `Key` in the current language,
/// looked up on the first run and again whenever LocalizationSystem applies a language. With no `Target`
/// it writes the Label of its own object.
class LocalizedText : public Registered<LocalizedText> {
  public:
    static constexpr const char* kClassName = "LocalizedText";
    static void Describe(ClassBuilder<LocalizedText>& c);

    void OnFirstRun() override;
    /// A template copy writes the copied label, not the template's.
    std::unique_ptr<Component> Clone() const override;

    /// Looks `Key` up and writes it into `Target`. A failed lookup is logged ("LocalizedText - ") and the
    /// label keeps its text; it never reaches the caller.
    void Refresh();

    Ref<Label> Target;
    std::string Key;
};

}  // namespace gorlanth
