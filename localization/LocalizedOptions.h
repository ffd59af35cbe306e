// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Registered.h"
#include "platform/ui/Dropdown.h"

namespace gorlanth {

/// The captions a drop-down shows for its options, taken from the language tables: option i is shown as
/// the current language's text of `Keys[i]` while the option itself, the value the game stores and sends,
/// stays as it is. With no `Target` it writes the Dropdown of its own object.
class LocalizedOptions : public Registered<LocalizedOptions> {
  public:
    static constexpr const char* kClassName = "LocalizedOptions";
    static void Describe(ClassBuilder<LocalizedOptions>& c);

    void OnFirstRun() override;
    std::unique_ptr<Component> Clone() const override;

    /// Writes the captions. An empty key, or one the tables lack, shows the option itself.
    void Refresh();

    Ref<Dropdown> Target;
    std::vector<std::string> Keys;
};

}  // namespace gorlanth
