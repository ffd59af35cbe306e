// SPDX-License-Identifier: MIT
#include "localization/ShownText.h"

#include <stdexcept>

namespace gorlanth {

std::string Shown(const ShownText& text, const std::vector<LocalizeArgument>& arguments) {
    const LangTable& table = LocalizationManager::Dictionary;
    if (const auto language = table.find(LocalizationManager::NowLanguage); language != table.end()) {
        const auto entry = language->second.find(text.key);
        if (entry != language->second.end() && !entry->second.empty()) {
            try {
                return LocalizationManager::Format(text.key, entry->second, arguments);
            } catch (const std::invalid_argument&) {
                // A translation that lost or misspelt a placeholder: the English form still says it all.
            }
        }
    }
    return LocalizationManager::Format(text.key, text.english, arguments, "English");
}

std::string ShownAdvertText(std::string_view key, std::string_view english) {
    return Shown({key, english});
}

}  // namespace gorlanth
