// SPDX-License-Identifier: MIT
#include "platform/util/Escape.h"

namespace gorlanth {

namespace {

// Rewrites text so that control characters, broken UTF-8 and disguising code points show as
// visible hex escapes. EscapeControls walks the bytes, settles ASCII itself and hands the rest to
// Utf8At, which both checks and decodes a sequence. IsDisguising then decides whether the decoded
// character is copied unchanged or written by AppendHex. No state is kept between calls.
constexpr char kDigits[] = "0123456789abcdef";

void AppendHex(std::string& out, const char* prefix, std::uint32_t value, int digits) {
    out += prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 15];
}

/// The length of the well-formed UTF-8 sequence at the start of `text` and its code point; 0 when it is
/// not one (a stray continuation, a sequence cut short, an overlong form, a surrogate, past U+10FFFF).
std::size_t Utf8At(std::string_view text, std::uint32_t& cp) {
    // The caller must pass at least one byte.
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    // Leads 0xC0 and 0xC1 could only start overlong forms, so two-byte sequences need no overlong
    // check below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 80 8B goes 0x2, 0x80, 0x200B.
        cp = (cp << 6) | (b & 0x3Fu);
    }
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

bool IsDisguising(std::uint32_t cp) {
    struct Range {
        std::uint32_t first, last;
    };
    // The C1 controls, the two separators and the format characters (general category Cf), in order.
    static constexpr Range kRanges[] = {
        {0x0080, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
        {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},
        {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
        {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
        {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    };
    for (const Range& r : kRanges) {
        // This early exit relies on the ranges being in ascending order, so a new one must go in
        // its place. U+00A0 stops here at the second range.
        if (cp < r.first) return false;
        if (cp <= r.last) return true;
    }
    return false;
}

std::string EscapeControls(std::string_view text, EscapeStyle style) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // With this off, a backslash already in the text is copied, and a typed "\x0a" looks the
        // same as an escaped line feed.
        if (c == '\\' && style.backslash) {
            out += "\\\\";
        } else if (style.namedBreaks && (c == '\n' || c == '\r' || c == '\t')) {
            out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            AppendHex(out, "\\x", c, 2);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            std::uint32_t cp = 0;
            const std::size_t length = Utf8At(text.substr(i), cp);
            if (length == 0) {
                // Only this one byte is escaped and the scan resumes at the next, so E2 followed
                // by "A" gives "\xe2A".
                AppendHex(out, "\\x", c, 2);
            } else {
                if (!IsDisguising(cp))
                    out.append(text.substr(i, length));
                else if (cp <= 0xFFFF)
                    AppendHex(out, "\\u", cp, 4);
                else
                    AppendHex(out, "\\U", cp, 8);
                // The whole sequence is consumed here, so the single step at the bottom must be
                // skipped.
                i += length;
                continue;
            }
        }
        ++i;
    }
    return out;
}

}  // namespace gorlanth
