// SPDX-License-Identifier: MIT
#include "views/ViewText.h"

#include <exception>

namespace gorlanth {

std::string ViewText(std::string_view key, const std::vector<LocalizeArgument>& arguments) {
    const auto language = LocalizationManager::Dictionary.find(LocalizationManager::NowLanguage);
    if (language == LocalizationManager::Dictionary.end()) return {};
    const auto text = language->second.find(key);
    if (text == language->second.end() || text->second.empty()) return {};
    try {
        return LocalizationManager::Localize(key, arguments);
    } catch (const std::exception&) {
        return {};  // a text that asks for an argument the view does not give
    }
}

}  // namespace gorlanth
