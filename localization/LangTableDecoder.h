// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "localization/LangTableError.h"

namespace gorlanth {

/// Language name → localization key → text. Names and keys compare exactly (ordinal, case-sensitive).
using LangTable = std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>;

/// Replaces every "[Newline]" (capital N) by a line feed.
std::string ReplaceMarkers(std::string_view text);

/// The first three decoding steps of a language table file: markers, doubled quotes to "[quotes]", then every
/// quoted span replaced, wherever its exact text occurs, by its protected form (quotes dropped, commas to
/// "[comma]", line feeds to "[newline]"). Afterwards every comma separates cells and every line feed rows.
/// Takes time about linear in the text; the result is at most nine times as long as the input.
std::string ProtectLangTableText(std::string_view text);

/// Removes .NET white space (String.Trim) from both ends of UTF-8 text: U+0009 to U+000D, U+0020, U+0085,
/// U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
std::string_view TrimWhiteSpace(std::string_view text);

/// Decodes one language table file (comma-separated, header `Key,<language>,...`, double-quote quoting) and
/// adds its texts to `table`, which may already hold other files. Throws LangTableError at a row with fewer
/// cells than the header or a key its language already holds; the cells and rows before it stay added.
void DecodeLangTable(std::string_view text, LangTable& table);

}  // namespace gorlanth
