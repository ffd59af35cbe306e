// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gorlanth {

/// MD5 digest (RFC 1321) of the bytes of `input`, in digest order.
std::array<std::uint8_t, 16> Md5Digest(std::string_view input);

/// MD5 digest of `input` as 32 lower-case hexadecimal digits, two per byte in digest order.
/// An empty input gives the digest of the empty message (d41d8cd9...), not "".
std::string Md5Hex(std::string_view input);

}  // namespace gorlanth
