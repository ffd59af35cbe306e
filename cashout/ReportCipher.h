// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cashout/Base64Error.h"

namespace gorlanth {

/// `text` (UTF-8) as ASCII, one byte per character: every character outside 7-bit ASCII becomes "?" (63),
/// and so does every byte that does not belong to a well-formed UTF-8 character.
std::vector<std::uint8_t> ToAsciiBytes(std::string_view text);

/// `bytes` as ASCII text: every byte above 127 becomes "?".
std::string FromAsciiBytes(std::span<const std::uint8_t> bytes);

/// The enciphered form of a player report, as a payout request carries it: the text as ASCII, RC4 under
/// `key`, then Base64. Throws std::invalid_argument for an empty key.
std::string EncipherReport(std::span<const std::uint8_t> key, std::string_view report);

/// The way back: Base64 (spaces and line breaks ignored), RC4 under `key`, ASCII. A wrong key gives
/// unreadable text; nothing can tell. Throws Base64Error for text that is not Base64, std::invalid_argument
/// for an empty key.
std::string DecipherReport(std::span<const std::uint8_t> key, std::string_view base64);

}  // namespace gorlanth
