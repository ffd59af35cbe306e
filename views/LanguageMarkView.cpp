// SPDX-License-Identifier: MIT
#include "views/LanguageMarkView.h"

#include "localization/LocalizationManager.h"
#include "platform/engine/GameObject.h"

namespace gorlanth {

// Repaints buttons and marks only when the language differs from shown_, so an entry added to
// Buttons later keeps its look until the next language change.
void LanguageMarkView::OnFrame(float) {
    const std::string& now = LocalizationManager::NowLanguage;
    if (now == shown_) return;
    shown_ = now;
    for (const Entry& e : Buttons) {
        const bool current = e.language == now;
        if (Image* image = e.button) image->color = current ? kCurrent : kOther;
        if (GameObject* mark = e.mark) mark->SetActive(current);
    }
}

}  // namespace gorlanth
