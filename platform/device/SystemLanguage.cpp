// SPDX-License-Identifier: MIT
#include "platform/device/SystemLanguage.h"

#include <utility>

#include "platform/util/Text.h"

namespace gorlanth {

namespace {

// ISO 639-1 codes (and the few old codes some systems still report) to the language's English name.
constexpr std::pair<std::string_view, std::string_view> kLanguages[] = {
    {"af", "Afrikaans"}, {"ar", "Arabic"},    {"be", "Belarusian"}, {"bg", "Bulgarian"},
    {"ca", "Catalan"},   {"cs", "Czech"},     {"da", "Danish"},     {"de", "German"},
    {"el", "Greek"},     {"en", "English"},   {"es", "Spanish"},    {"et", "Estonian"},
    {"eu", "Basque"},    {"fa", "Persian"},   {"fi", "Finnish"},    {"fo", "Faroese"},
    {"fr", "French"},    {"he", "Hebrew"},    {"hi", "Hindi"},      {"hr", "Croatian"},
    {"hu", "Hungarian"}, {"hy", "Armenian"},  {"id", "Indonesian"}, {"in", "Indonesian"},
    {"is", "Icelandic"}, {"it", "Italian"},   {"iw", "Hebrew"},     {"ja", "Japanese"},
    {"ka", "Georgian"},  {"kk", "Kazakh"},    {"ko", "Korean"},     {"lt", "Lithuanian"},
    {"lv", "Latvian"},   {"ms", "Malay"},     {"nb", "Norwegian"},  {"nl", "Dutch"},
    {"nn", "Norwegian"}, {"no", "Norwegian"}, {"pl", "Polish"},     {"pt", "Portuguese"},
    {"ro", "Romanian"},  {"ru", "Russian"},   {"sk", "Slovak"},     {"sl", "Slovenian"},
    {"sr", "Serbian"},   {"sv", "Swedish"},   {"th", "Thai"},       {"tr", "Turkish"},
    {"uk", "Ukrainian"}, {"uz", "Uzbek"},     {"vi", "Vietnamese"}, {"zh", "Chinese"},
};

}  // namespace

// Cuts the name at the first separator and looks up what is left in kLanguages: "de-AT" leaves
// "de", which gives "German". Without a separator, find_first_of returns npos and substr keeps the
// whole name, so "uk" works too.
std::string SystemLanguageFromLocale(std::string_view locale) {
    // "ll_CC.codeset@modifier": only the language part matters.
    std::string_view code = locale.substr(0, locale.find_first_of("_-.@"));
    // Tested after the cut, so "C.UTF-8" counts as "C" and "_RU" as empty. The comparison is
    // case-sensitive: "c" goes on to the table and ends as "Unknown".
    if (code.empty() || code == "C" || code == "POSIX") return "English";
    const std::string lower = AsciiLower(std::string(code));
    // The whole code must match, so a three-letter "fil" is not taken for "fi".
    for (const auto& [iso, name] : kLanguages)
        if (iso == lower) return std::string(name);
    return "Unknown";
}

std::string SystemLanguageFromEnvironment(const std::function<const char*(const char*)>& getEnv) {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getEnv(variable);
        // The null test has to come before the dereference. An empty variable counts as unset, so
        // an empty LC_ALL lets LC_MESSAGES decide.
        if (value == nullptr || *value == '\0') continue;
        // The first variable with a value settles it, even if its language is not in the table:
        // LC_ALL=xx with LANG=ru_RU gives "Unknown".
        return SystemLanguageFromLocale(value);
    }
    return "English";
}

}  // namespace gorlanth
