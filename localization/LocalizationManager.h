// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "localization/KeyNotFoundError.h"
#include "localization/LangTableDecoder.h"

namespace gorlanth {

/// One value for a "{N}" placeholder of a localized text: a whole number or a text.
using LocalizeArgument = std::variant<std::int64_t, std::string>;

/// Every translated text of the game in one table shared by all scenes: language name, then key, then text.
/// Process-wide: no instances; the state lives for the run of the app. Main thread only.
///
/// The table is read from the language table files under <assets>/Lang (every ".csv" and ".txt" file, in
/// file-name order) of `Engine::Current()`.
class LocalizationManager {
  public:
    LocalizationManager() = delete;

    /// The loaded table (language → key → text); names and keys compare exactly.
    static inline LangTable Dictionary;
    /// The language `Localize` reads.
    static inline std::string NowLanguage = "English";
    /// Set by the first language set-up of the run, which is when the table is first loaded.
    static inline bool FirstReadLang = false;

    /// The text of `key` in the current language. A missing language or key reloads the table, re-applies
    /// the stored language (`LocalizationSystem::NullLang`) and throws KeyNotFoundError; an empty text is
    /// logged with two warnings and returned. Errors of the table files (LangTableError) pass through.
    static std::string Localize(std::string_view key);
    /// `Localize(key)` with its "{0}", "{1}", ... filled from `arguments` ("{{" and "}}" write a brace). A
    /// placeholder "{N|one:star|other:stars}" writes the form argument N takes by the current language's
    /// plural rule (localization/PluralRule.h), not the number itself.
    /// Throws std::invalid_argument when the text refers to an argument that was not given, gives no form
    /// for its category, or is malformed.
    static std::string Localize(std::string_view key, const std::vector<LocalizeArgument>& arguments);

    /// `text` with its "{0}", "{1}", ... filled from `arguments`, as `Localize(key, arguments)` fills it;
    /// `key` only names the text in the errors.
    static std::string Format(std::string_view key, std::string_view text,
                              const std::vector<LocalizeArgument>& arguments);
    /// The same for a text of `language`, whose plural rule picks the forms.
    static std::string Format(std::string_view key, std::string_view text,
                              const std::vector<LocalizeArgument>& arguments, std::string_view language);

    /// Start-up language: the stored "Language", or when none is stored the system language's (Russian for
    /// Belarusian, Russian and Ukrainian devices, else English), which is then stored.
    static void AutoLanguage();
    /// Logs "Прочитан деф лок файл" and loads the table (`ReadDefault`).
    static void LoadCurrentBDLocalization();
    /// Reads every language table file, logs "Set Default Lang From Disk" and decodes them in file-name
    /// order. No Lang folder: the table ends up empty.
    static void ReadDefault();
    /// Empties the table, then decodes `texts` into it in order. A LangTableError stops the load at the
    /// offending row; what was decoded before it stays.
    static void DecodeLoadLang(const std::vector<std::string>& texts);
    /// Every "[Newline]" replaced by a line feed.
    static std::string ReplaceMarkers(std::string_view text);

    /// Back to the state at the start of a run (empty table, "English", nothing read yet), for tests.
    static void ResetForTests();

  private:
    enum class Miss { Language, Key, EmptyText };
    static std::string Fallback(std::string_view key, Miss miss);
    static inline bool reapplying_ = false;
};

}  // namespace gorlanth
