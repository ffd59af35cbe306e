// SPDX-License-Identifier: MIT
#include "localization/LocalizedText.h"

#include <exception>

#include "localization/LocalizationManager.h"
#include "platform/log/DebugLog.h"

namespace gorlanth {

void LocalizedText::Describe(ClassBuilder<LocalizedText>& c) {
    c.Field("Target", &LocalizedText::Target)
        .Field("Key", &LocalizedText::Key)
        .Op("Refresh", &LocalizedText::Refresh);
}

void LocalizedText::OnFirstRun() {
    Refresh();
}

std::unique_ptr<Component> LocalizedText::Clone() const {
    auto copy = std::make_unique<LocalizedText>(*this);
    // Only a Target on the component's own object is dropped, so the copy looks up its own Label
    // in Refresh; a label elsewhere stays shared.
    if (Target && &Target->Object() == &Object()) copy->Target = nullptr;
    return copy;
}

void LocalizedText::Refresh() {
    Label* label = Target ? Target.Get() : Object().GetComponent<Label>();
    // Without a label no lookup is made, so a missing key is not logged either.
    if (!label) return;
    try {
        label->SetText(LocalizationManager::Localize(Key));
    } catch (const std::exception& e) {
        // A missing caption must not stop the language switch that asked for it, nor the game.
        DebugLog::Get().Error("LocalizedText - " + Key + ": " + e.what());
    }
}

}  // namespace gorlanth
