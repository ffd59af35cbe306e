// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace gorlanth {

/// RC4 (also known as ARC4) as published: the key schedule mixes `key`, repeated, into the 256-entry state;
/// the generator then starts with both indices at 0 and its first byte goes with the first data byte (none
/// discarded). Each data byte is combined with one keystream byte by exclusive or, so the same call enciphers
/// and deciphers. Returns as many bytes as `data` holds. Throws std::invalid_argument for an empty key.
std::vector<std::uint8_t> Rc4(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);

}  // namespace gorlanth
