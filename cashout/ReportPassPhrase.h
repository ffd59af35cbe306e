// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cashout/PassPhraseError.h"

namespace gorlanth {

/// The settings key that holds the report pass phrase.
inline constexpr const char* kPassPhraseSetting = "report_pass_phrase";
/// A report pass phrase has exactly this many characters, each printable ASCII (space to "~").
inline constexpr std::size_t kPassPhraseLength = 16;

/// What is wrong with `phrase` as a report pass phrase, in words that do not quote it; "" when nothing.
std::string PassPhraseProblem(std::string_view phrase);

/// The cipher key of a pass phrase: its ASCII bytes. Throws PassPhraseError naming `source` (where the
/// phrase came from) when PassPhraseProblem finds something.
std::vector<std::uint8_t> PassPhraseKey(std::string_view phrase, std::string_view source);

/// The "report_pass_phrase" text of the JSON settings file `file`, or nullopt when there is no such file or
/// the file has no such key. Throws PassPhraseError when the file cannot be read, is not a JSON object, or
/// the value is not a text. The phrase is not checked here (see PassPhraseKey).
std::optional<std::string> PassPhraseFromSettings(const std::filesystem::path& file);

/// The pass phrase kept in `file`: its first line, without the line break. Throws PassPhraseError when the
/// file cannot be read, or when its group or others may read it.
std::string PassPhraseFromFile(const std::filesystem::path& file);

}  // namespace gorlanth
