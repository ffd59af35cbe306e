// SPDX-License-Identifier: MIT
#include "cashout/ReportCipher.h"

#include <stdexcept>

#include "cashout/Base64.h"
#include "cashout/Rc4.h"

namespace gorlanth {

namespace {

/// Length of the well-formed UTF-8 character at the front of `rest`, or 0 when its first byte starts none.
std::size_t Utf8Length(std::string_view rest) {
    // `rest` must hold at least one byte, since the lead is read before any length check;
    // ToAsciiBytes calls this only while `i` is inside the text.
    const auto lead = static_cast<unsigned char>(rest[0]);
    std::size_t length = 0;
    unsigned min = 0;
    unsigned code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        min = 0x10000;
    } else {
        return 0;
    }
    if (rest.size() < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(rest[k]);
        if ((c & 0xC0u) != 0x80u) return 0;
        // Each continuation byte adds its low six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC,
        // which is above the minimum 0x800 and so counts as three bytes.
        code = (code << 6) | (c & 0x3Fu);
    }
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not characters.
    if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return length;
}

}  // namespace

std::vector<std::uint8_t> ToAsciiBytes(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        out.push_back('?');
        const std::size_t length = Utf8Length(text.substr(i));
        // A malformed lead skips one byte only, so the next byte is judged afresh: FF 41 gives
        // "?A", while the three bytes of a euro sign give a single "?".
        i += length == 0 ? 1 : length;
    }
    return out;
}

std::string FromAsciiBytes(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::uint8_t b : bytes) out += b > 127 ? '?' : static_cast<char>(b);
    return out;
}

std::string EncipherReport(std::span<const std::uint8_t> key, std::string_view report) {
    return Base64Encode(Rc4(key, ToAsciiBytes(report)));
}

std::string DecipherReport(std::span<const std::uint8_t> key, std::string_view base64) {
    // Tested before decoding, so an empty key is reported as such even when the text is not Base64
    // either.
    if (key.empty()) throw std::invalid_argument("RC4 needs a key of at least one byte");
    return FromAsciiBytes(Rc4(key, Base64Decode(base64)));
}

}  // namespace gorlanth
