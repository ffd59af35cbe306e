// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace gorlanth {

/// The language of a locale name ("ru_RU.UTF-8", "uk", "de-AT") as the English word the game uses for
/// the device's system language ("Russian", "Ukrainian", "German"). "C", "POSIX" and "" give "English";
/// a language we do not know gives "Unknown".
std::string SystemLanguageFromLocale(std::string_view locale);

/// The device's system language from LC_ALL, then LC_MESSAGES, then LANG (the first that is set and not
/// empty), read through `getEnv` (same contract as std::getenv). None set: "English".
std::string SystemLanguageFromEnvironment(const std::function<const char*(const char*)>& getEnv);

}  // namespace gorlanth
