// SPDX-License-Identifier: MIT
#include "cashout/ReportPassPhrase.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/util/BoundedJson.h"
#include "platform/util/SmallFile.h"

namespace gorlanth {

namespace {

/// A pass-phrase file holds one short line and a settings file a few kilobytes: anything far larger, or not a
/// regular file, is a mistake to report rather than to read.
constexpr std::size_t kPassPhraseFileLimit = 4096;
constexpr std::size_t kSettingsFileLimit = 1 << 20;

std::string ReadWhole(const std::filesystem::path& file, std::size_t maxBytes, bool ownerOnly = false) {
    try {
        return ReadSmallFile(file, maxBytes, ownerOnly);
    } catch (const std::runtime_error& e) {
        throw PassPhraseError("cannot read " + file.string() + ": " + e.what());
    }
}

}  // namespace

std::string PassPhraseProblem(std::string_view phrase) {
    if (phrase.empty()) return "it is empty";
    // The size is in bytes, so a phrase of 16 characters with one "é" in UTF-8 is reported as 17.
    if (phrase.size() != kPassPhraseLength)
        return "it has " + std::to_string(phrase.size()) + " characters (bytes), not " +
               std::to_string(kPassPhraseLength);
    for (std::size_t i = 0; i < phrase.size(); ++i) {
        const auto c = static_cast<unsigned char>(phrase[i]);
        if (c < 0x20 || c > 0x7E) return "character " + std::to_string(i + 1) + " is not printable ASCII";
    }
    return "";
}

std::vector<std::uint8_t> PassPhraseKey(std::string_view phrase, std::string_view source) {
    if (const std::string problem = PassPhraseProblem(phrase); !problem.empty())
        throw PassPhraseError("the report pass phrase from " + std::string(source) +
                              " is not usable: " + problem + "; it must be " +
                              std::to_string(kPassPhraseLength) + " printable ASCII characters");
    // The bytes go in unchanged, with no hashing or padding, so the key is exactly
    // kPassPhraseLength bytes long.
    return std::vector<std::uint8_t>(phrase.begin(), phrase.end());
}

std::optional<std::string> PassPhraseFromSettings(const std::filesystem::path& file) {
    std::error_code ec;
    // No file is an ordinary answer, not an error, which lets a caller tell "not set" from "set
    // wrongly".
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    const std::string text = ReadWhole(file, kSettingsFileLimit);
    nlohmann::json settings;
    // parse_error is caught before its base class exception, since the other order would hide it.
    // Byte 0 is taken to mean the depth limit, and other positions a syntax error.
    try {
        settings = ParseBoundedJson(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The parser's own message quotes the text near the fault, which may be the phrase itself.
        if (e.byte == 0)
            throw PassPhraseError(file.string() + " nests deeper than " + std::to_string(kMaxJsonDepth) +
                                  " levels");
        throw PassPhraseError(file.string() + " is not valid JSON (at byte " + std::to_string(e.byte) + ")");
    } catch (const nlohmann::json::exception&) {
        throw PassPhraseError(file.string() + " is not valid JSON (a number in it is too large)");
    }
    if (!settings.is_object()) throw PassPhraseError(file.string() + " is not a JSON object");
    const auto found = settings.find(kPassPhraseSetting);
    // An absent key gives nullopt like an absent file, but a key whose value is not a text is an
    // error.
    if (found == settings.end()) return std::nullopt;
    if (!found->is_string())
        throw PassPhraseError(file.string() + ": \"" + kPassPhraseSetting + "\" is not a text");
    return found->get<std::string>();
}

std::string PassPhraseFromFile(const std::filesystem::path& file) {
    // The phrase deciphers every player's report: a file others can read has given it away already.
    std::string text = ReadWhole(file, kPassPhraseFileLimit, true);
    if (const auto end = text.find('\n'); end != std::string::npos) text.erase(end);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

}  // namespace gorlanth
