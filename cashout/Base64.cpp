// SPDX-License-Identifier: MIT
#include "cashout/Base64.h"

#include <array>
#include <cstdio>

namespace gorlanth {

namespace {

// Turns bytes into Base64 text and back. The encoder packs three bytes into 24 bits and cuts them
// into four sextets that index the alphabet. The decoder looks each character up in a table built
// from the same alphabet at compile time, skips white space, and rebuilds three bytes from every
// four sextets. Faulty text ends in a Base64Error whose message counts characters from 1 while its
// position counts from 0.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::int8_t kNotBase64 = -1;
constexpr std::int8_t kPad = -2;
constexpr std::int8_t kSpace = -3;

// Sextet values are 0 to 63, so the negative marks cannot be mistaken for one. The casts to
// unsigned char matter because a plain char may be signed and would then index below the table.
constexpr std::array<std::int8_t, 256> MakeTable() {
    std::array<std::int8_t, 256> t{};
    for (auto& v : t) v = kNotBase64;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    t['='] = kPad;
    for (char c : {' ', '\t', '\r', '\n'}) t[static_cast<unsigned char>(c)] = kSpace;
    return t;
}
constexpr auto kTable = MakeTable();

// Quotes visible ASCII and writes the rest as hex, so a control character never reaches the
// message raw.
std::string Shown(unsigned char c) {
    if (c >= 0x21 && c < 0x7f) return std::string("'") + static_cast<char>(c) + "'";
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", c);
    return buf;
}

std::string At(std::size_t index) {
    return "character " + std::to_string(index + 1);
}

}  // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        // Missing bytes count as zero bits. The single byte 0x4D gives sextets 19 and 16, so
        // "TQ==".
        const unsigned v = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::vector<std::uint8_t> Base64Decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    unsigned group = 0;     // sextets gathered, most recent lowest
    std::size_t count = 0;  // alphabet and pad characters seen
    std::size_t pads = 0;
    std::size_t firstPad = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::int8_t v = kTable[c];
        if (v == kSpace) continue;
        if (v == kNotBase64)
            throw Base64Error("a character outside the Base64 alphabet (" + Shown(c) + " at " + At(i) + ")",
                              i);
        if (v == kPad) {
            if (pads == 0) firstPad = i;
            ++pads;
            // Pads count towards the length, so the multiple-of-4 check covers the padded text.
            ++count;
            continue;
        }
        if (pads > 0) throw Base64Error("padding \"=\" before the end (" + At(firstPad) + ")", firstPad);
        group = (group << 6) | static_cast<unsigned>(v);
        ++count;
        if (count % 4 == 0) {
            out.push_back(static_cast<std::uint8_t>(group >> 16));
            out.push_back(static_cast<std::uint8_t>(group >> 8));
            out.push_back(static_cast<std::uint8_t>(group));
            group = 0;
        }
    }
    // The length is checked before the padding: "QQ===" fails here with 5 characters, while "Q==="
    // passes and fails below with 3 pads.
    if (count % 4 != 0)
        throw Base64Error(
            "a wrong length (" + std::to_string(count) + " Base64 characters, not a multiple of 4)",
            text.size());
    if (pads > 2)
        throw Base64Error("too much padding (" + std::to_string(pads) + " \"=\" at the end)", firstPad);
    // A last group of "xx==" carries one byte, "xxx=" two.
    if (pads == 1) {
        // Three sextets are 18 bits; the shift lines them up as in a full group. For "TQ==" the
        // group is 0x4D0, and the shift by 12 below makes it 0x4D0000, whose top byte is 0x4D.
        group <<= 6;
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        out.push_back(static_cast<std::uint8_t>(group >> 8));
    } else if (pads == 2) {
        group <<= 12;
        out.push_back(static_cast<std::uint8_t>(group >> 16));
    }
    return out;
}

}  // namespace gorlanth
