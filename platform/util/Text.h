// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Small text helpers shared by the game, the services server and the decoder. Header-only, so that each of
// them can use it without linking anything more.

namespace gorlanth {

/// "+N", as the game shows a reward. Appended rather than `"+" + std::to_string(n)`, whose inlined insert
/// GCC 12 takes for an overlapping copy.
template <typename Number>
std::string Plus(Number n) {
    std::string text = "+";
    text += std::to_string(n);
    return text;
}

/// `c` with A to Z lowered; every other byte, UTF-8 included, unchanged (no locale is consulted).
constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// `text` with A to Z lowered; every other byte unchanged.
inline std::string AsciiLower(std::string text) {
    for (char& c : text) c = AsciiLower(c);
    return text;
}

/// `text` with every byte but A-Z, a-z, 0-9 and "-._~" written as %XX (upper-case hex), for URLs and
/// forms.
inline std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

/// How many characters (code points) the UTF-8 `text` holds; a byte that starts no well-formed sequence
/// counts as one character of its own, so a broken text is never shorter than it looks.
inline std::size_t Utf8Length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80                   ? 1
                             : lead >= 0xC2 && lead < 0xE0 ? 2
                             : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xF0 && lead < 0xF5 ? 4
                                                           : 1;
        if (i + length > text.size()) length = 1;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) length = 1;
        i += length;
    }
    return count;
}

/// The permission bits of a file mode as four octal digits ("0700"), for messages.
inline std::string Octal(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

}  // namespace gorlanth
