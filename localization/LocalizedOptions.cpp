// SPDX-License-Identifier: MIT
#include "localization/LocalizedOptions.h"

#include "localization/ShownText.h"

namespace gorlanth {

// Fills a dropdown's captions from `Keys`, matched to its options by position, leaving the options
// themselves unchanged.
void LocalizedOptions::Describe(ClassBuilder<LocalizedOptions>& c) {
    c.Field("Target", &LocalizedOptions::Target).Op("Refresh", &LocalizedOptions::Refresh);
}

void LocalizedOptions::OnFirstRun() {
    Refresh();
}

std::unique_ptr<Component> LocalizedOptions::Clone() const {
    auto copy = std::make_unique<LocalizedOptions>(*this);
    // A target on the original's own object is cleared, so the copy finds the Dropdown on its own
    // object; a target elsewhere is kept.
    if (Target && &Target->Object() == &Object()) copy->Target = nullptr;
    return copy;
}

void LocalizedOptions::Refresh() {
    Dropdown* dropdown = Target ? Target.Get() : Object().GetComponent<Dropdown>();
    if (!dropdown) return;
    dropdown->captions.resize(dropdown->options.size());
    for (std::size_t i = 0; i < dropdown->options.size(); ++i) {
        const std::string& option = dropdown->options[i];
        // Options beyond the end of `Keys`, or with an empty key, show their own text.
        dropdown->captions[i] = i < Keys.size() && !Keys[i].empty() ? Shown({Keys[i], option}) : option;
    }
}

}  // namespace gorlanth
