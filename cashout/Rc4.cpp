// SPDX-License-Identifier: MIT
#include "cashout/Rc4.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace gorlanth {

std::vector<std::uint8_t> Rc4(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
    // The key schedule takes the key length modulo; with none there is nothing to mix in.
    if (key.empty()) throw std::invalid_argument("RC4 needs a key of at least one byte");

    std::array<std::uint8_t, 256> s{};
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i);
    std::uint8_t j = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The cast wraps the sum modulo 256, which keeps j a valid index into s.
        j = static_cast<std::uint8_t>(j + s[i] + key[i % key.size()]);
        std::swap(s[i], s[j]);
    }

    std::vector<std::uint8_t> out(data.size());
    std::uint8_t i = 0;
    j = 0;
    for (std::size_t n = 0; n < data.size(); ++n) {
        i = static_cast<std::uint8_t>(i + 1);
        j = static_cast<std::uint8_t>(j + s[i]);
        std::swap(s[i], s[j]);
        out[n] = static_cast<std::uint8_t>(data[n] ^ s[static_cast<std::uint8_t>(s[i] + s[j])]);
    }
    return out;
}

}  // namespace gorlanth
