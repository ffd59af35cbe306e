// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cashout/Base64Error.h"

namespace gorlanth {

/// `bytes` in Base64 (RFC 4648, the standard alphabet, "=" padding, no line breaks).
std::string Base64Encode(std::span<const std::uint8_t> bytes);

/// The bytes that Base64 `text` stands for. Spaces, tabs and line breaks anywhere are ignored; what is left
/// must be groups of four alphabet characters, the last of which may end in "=" or "==". Throws Base64Error
/// otherwise.
std::vector<std::uint8_t> Base64Decode(std::string_view text);

}  // namespace gorlanth
