// SPDX-License-Identifier: MIT
#include "localization/LocalizationManager.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "localization/LanguageKey.h"
#include "localization/LocalizationSystem.h"
#include "localization/PluralRule.h"
#include "platform/engine/Engine.h"
#include "platform/log/DebugLog.h"
#include "platform/store/Preferences.h"
#include "platform/util/Text.h"

namespace gorlanth {

namespace {

namespace fs = std::filesystem;

// Looks up texts by language and key in the shared `Dictionary`, fills their placeholders and
// loads the table from disk. `Localize` answers from the table; a miss goes to `Fallback`, which
// reloads it through `ReadDefault` and re-applies the stored language through
// `LocalizationSystem::NullLang`, which can call `Localize` again. `FormatComposite` works on a
// text already found and needs the language only for plural forms. `LocalizationSystem::SetLang`
// sets `NowLanguage` and triggers the first load, so a lookup made before that meets an empty
// table and takes the `Fallback` path.
Engine& RequireEngine() {
    Engine* engine = Engine::Current();
    if (!engine)
        throw std::logic_error("LocalizationManager: there is no engine to take the profile and assets from");
    return *engine;
}

bool IsLangTableFile(const fs::directory_entry& entry) {
    // With an error code, an entry that cannot be examined counts as no table instead of throwing
    // and ending the folder scan.
    std::error_code ec;
    if (!entry.is_regular_file(ec)) return false;
    const std::string name = entry.path().filename().string();
    // Editors and file managers leave hidden companions next to the tables; they are not translations.
    if (name.empty() || name.front() == '.') return false;
    const std::string ext = AsciiLower(entry.path().extension().string());
    return ext == ".csv" || ext == ".txt";
}

/// The file's text, without the byte-order mark that spreadsheet tools put before UTF-8.
std::optional<std::string> ReadText(const fs::path& path) {
    // Binary mode keeps the bytes as stored, with no line-end translation on Windows.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    std::string s = std::move(text).str();
    if (s.starts_with("\xEF\xBB\xBF")) s.erase(0, 3);
    return s;
}

std::string ArgumentText(const LocalizeArgument& argument) {
    if (const auto* number = std::get_if<std::int64_t>(&argument)) return std::to_string(*number);
    return std::get<std::string>(argument);
}

// `at` is the zero-based byte offset in the text. Being `[[noreturn]]`, it lets callers
// dereference an optional right after their check.
[[noreturn]] void Malformed(std::string_view key, std::string_view what, std::size_t at) {
    throw std::invalid_argument("Localize: the text of '" + std::string(key) + "' is not a valid format (" +
                                std::string(what) + " at " + std::to_string(at) + ")");
}

/// The form a plural placeholder "{N|one:...|other:...}" writes for `argument`, by `language`'s rule.
std::string_view PluralText(std::string_view key, std::string_view forms, const LocalizeArgument& argument,
                            std::string_view language, std::size_t at) {
    const PluralRule& rule = PluralRuleFor(language);
    std::optional<PluralCategory> category;
    if (const auto* number = std::get_if<std::int64_t>(&argument)) {
        category = rule.of(*number);
    } else {
        category = PluralCategoryOfText(rule, std::get<std::string>(argument));
    }
    if (!category) Malformed(key, "a plural form for an argument that is no number", at);
    const auto form = PluralForm(forms, *category);
    if (!form)
        Malformed(
            key,
            "no \"" + std::string(PluralCategoryName(*category)) + "\" form for " + std::string(language),
            at);
    return *form;
}

/// Composite formatting with "{N}" placeholders, "{N|one:...|other:...}" for the word a number takes in
/// `language`, and "{{" / "}}" for literal braces.
std::string FormatComposite(std::string_view key, std::string_view text,
                            const std::vector<LocalizeArgument>& arguments, std::string_view language) {
    // Most texts have no placeholder, and some are asked for every frame: those are copied whole.
    const std::size_t plain = std::min(text.find('{'), text.find('}'));
    if (plain == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    out.append(text.substr(0, plain));
    for (std::size_t i = plain; i < text.size(); ++i) {
        const char c = text[i];
        const bool doubled = i + 1 < text.size() && text[i + 1] == c;
        if (c == '{') {
            if (doubled) {
                out += '{';
                ++i;
                continue;
            }
            // The first '}' ends the placeholder, so a plural form cannot itself contain a
            // placeholder or a brace.
            const std::size_t close = text.find('}', i + 1);
            if (close == std::string_view::npos) Malformed(key, "a '{' that is not closed", i);
            const std::string_view placeholder = text.substr(i + 1, close - i - 1);
            const std::size_t bar = placeholder.find('|');
            // For "{0|one:star|other:stars}" `bar` is 1, `inside` is "0" and the forms passed on
            // are "one:star|other:stars". Without a bar, `substr(0, npos)` takes the whole
            // placeholder.
            const std::string_view inside = placeholder.substr(0, bar);
            std::size_t index = 0;
            const auto [end, ec] = std::from_chars(inside.data(), inside.data() + inside.size(), index);
            // The number must fill `inside` completely: "{}", "{-1}", "{x}" and "{0 }" are all
            // rejected, the last because parsing stops before the space.
            if (inside.empty() || ec != std::errc() || end != inside.data() + inside.size())
                Malformed(key, "'{" + std::string(inside) + "}' is not a placeholder", i);
            if (index >= arguments.size())
                throw std::invalid_argument("Localize: the text of '" + std::string(key) + "' refers to {" +
                                            std::to_string(index) + "}, but " +
                                            std::to_string(arguments.size()) + " argument(s) were given");
            if (bar == std::string_view::npos) {
                out += ArgumentText(arguments[index]);
            } else {
                out += PluralText(key, placeholder.substr(bar + 1), arguments[index], language, i);
            }
            // Leaves `i` on the closing brace; the loop's own increment steps past it.
            i = close;
        } else if (c == '}') {
            if (!doubled) Malformed(key, "a '}' that opens nothing", i);
            out += '}';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// Returns a copy, so the caller's text survives a later reload. `key` must not be a view into
// `Dictionary`, because `Fallback` still uses it after clearing the table.
std::string LocalizationManager::Localize(std::string_view key) {
    const auto language = Dictionary.find(NowLanguage);
    if (language == Dictionary.end()) return Fallback(key, Miss::Language);
    const auto entry = language->second.find(key);
    if (entry == language->second.end()) return Fallback(key, Miss::Key);
    if (!entry->second.empty()) return entry->second;
    return Fallback(key, Miss::EmptyText);
}

std::string LocalizationManager::Localize(std::string_view key,
                                          const std::vector<LocalizeArgument>& arguments) {
    // The lookup comes first because a miss can change `NowLanguage`; the plural rule then matches
    // the language the text was taken from.
    std::string text = Localize(key);
    return FormatComposite(key, text, arguments, NowLanguage);
}

std::string LocalizationManager::Format(std::string_view key, std::string_view text,
                                        const std::vector<LocalizeArgument>& arguments) {
    return FormatComposite(key, text, arguments, NowLanguage);
}

std::string LocalizationManager::Format(std::string_view key, std::string_view text,
                                        const std::vector<LocalizeArgument>& arguments,
                                        std::string_view language) {
    return FormatComposite(key, text, arguments, language);
}

std::string LocalizationManager::Fallback(std::string_view key, Miss miss) {
    // Re-applying the language relabels the menu, which looks its captions up again; a caption missing there
    // would come back here and re-apply again, for ever. So a lookup made while a re-application is under
    // way reports its miss at once, without reloading or re-applying: each outermost lookup re-applies the
    // language at most once, and the nesting is never deeper than that one re-application.
    if (!reapplying_) {
        // "English" holds only until `NullLang` puts the stored language back. If `NullLang`
        // throws before reaching `SetLang`, as in a scene without a LocalizationSystem, English
        // stays current and an empty text is answered from the English entries.
        if (miss != Miss::Language) NowLanguage = "English";
        // Runs outside the `try` and before the flag is set, so a LangTableError reaches the
        // caller and leaves `reapplying_` false.
        ReadDefault();
        reapplying_ = true;
        struct Done {
            ~Done() { reapplying_ = false; }
        } done;
        try {
            LocalizationSystem::NullLang();
        } catch (const std::exception& e) {
            // The miss being reported here is the one that matters to the caller; a failure of the
            // re-application (another missing caption, no LocalizationSystem in this scene) is only noted.
            DebugLog::Get().Warning(std::string("Re-applying the language failed: ") + e.what());
        }
    }
    const std::string keyText(key);
    // A missing language or key throws even if the reload has just supplied it; only a later
    // lookup can return it. An empty text alone goes on to a second search.
    switch (miss) {
        case Miss::Language:
            throw KeyNotFoundError("Language not found: " + NowLanguage);
        case Miss::Key:
            throw KeyNotFoundError("Translation not found#1: " + keyText);
        case Miss::EmptyText:
            break;
    }
    DebugLog::Get().Warning("Translation not found#2: " + keyText + " (" + NowLanguage + ").");
    DebugLog::Get().Warning("Translation key=" + keyText);
    // The reload may have changed the table under us: answer from what it holds now.
    const auto language = Dictionary.find(NowLanguage);
    if (language == Dictionary.end()) throw KeyNotFoundError("Language not found: " + NowLanguage);
    const auto entry = language->second.find(key);
    if (entry == language->second.end()) throw KeyNotFoundError("Translation not found#1: " + keyText);
    return entry->second;
}

void LocalizationManager::AutoLanguage() {
    Engine& engine = RequireEngine();
    Preferences& prefs = engine.Prefs();
    // A stored name wins without a check that the table holds it; an unknown one shows up as a
    // language miss in `Localize`.
    const std::string stored = Read(prefs, keys::Language);
    if (!stored.empty()) {
        NowLanguage = stored;
        return;
    }
    const std::string& system = engine.Facilities().systemLanguage;
    // "Ukrainian" gives "Russian" and "German" gives "English". Storing the result matters:
    // `LocalizationSystem` applies the stored name, not `NowLanguage`, and later changes of the
    // system language have no effect.
    NowLanguage =
        system == "Belarusian" || system == "Russian" || system == "Ukrainian" ? "Russian" : "English";
    Write(prefs, keys::Language, NowLanguage);
}

void LocalizationManager::LoadCurrentBDLocalization() {
    DebugLog::Get().Info("Прочитан деф лок файл");
    ReadDefault();
}

void LocalizationManager::ReadDefault() {
    const fs::path folder = fs::path(RequireEngine().Facilities().assetsDir) / "Lang";
    std::vector<fs::path> files;
    std::error_code ec;
    // A missing folder leaves `files` empty, and decoding no texts still clears the table.
    if (fs::is_directory(folder, ec)) {
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (IsLangTableFile(entry)) files.push_back(entry.path());
    }
    // Directory iteration has no specified order. Sorting makes each load decode alike, which
    // decides what stays in the table when a LangTableError stops it midway.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    std::vector<std::string> texts;
    texts.reserve(files.size());
    for (const auto& file : files) {
        // An unreadable file is logged and skipped, so the others still load.
        if (auto text = ReadText(file)) {
            texts.push_back(std::move(*text));
        } else {
            DebugLog::Get().Error("LocalizationManager - cannot read " + file.string());
        }
    }
    DebugLog::Get().Info("Set Default Lang From Disk");
    DecodeLoadLang(texts);
}

void LocalizationManager::DecodeLoadLang(const std::vector<std::string>& texts) {
    // Clearing invalidates every iterator and reference into the table, which is why `Fallback`
    // searches again after a reload. It also keeps a reload from meeting its own earlier keys as
    // duplicates; the files of one load share the table, so a key repeated for a language across
    // two files throws.
    Dictionary.clear();
    for (const auto& text : texts) DecodeLangTable(text, Dictionary);
}

std::string LocalizationManager::ReplaceMarkers(std::string_view text) {
    // The qualification selects the free function; the bare name would find this member and
    // recurse without end.
    return gorlanth::ReplaceMarkers(text);
}

void LocalizationManager::ResetForTests() {
    Dictionary.clear();
    NowLanguage = "English";
    // Makes the next `SetLang` load the table again. The stored language in the preferences is not
    // touched.
    FirstReadLang = false;
    reapplying_ = false;
}

}  // namespace gorlanth
