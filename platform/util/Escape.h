// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gorlanth {

/// How EscapeControls writes what it escapes.
struct EscapeStyle {
    /// A backslash as "\\", so that no text can pass for one of the escapes.
    bool backslash = false;
    /// Line feed, carriage return and tab as "\n", "\r" and "\t" rather than "\x0a", "\x0d" and "\x09".
    bool namedBreaks = false;
};

/// Whether code point `cp` could move a terminal's cursor, break a line, or hide or reorder what a viewer
/// shows: the C1 controls (U+009B opens an escape sequence as ESC [ does), the line and paragraph
/// separators, and every format character (Unicode's Cf: the direction marks, embeddings, overrides and
/// isolates, the zero-width characters, the tags...).
bool IsDisguising(std::uint32_t cp);

/// `text` as one line that shows what it holds: each C0 control, DEL and byte that is not part of
/// well-formed UTF-8 as \xNN, and each disguising code point (IsDisguising) as \uNNNN (\UNNNNNNNN past
/// U+FFFF). For every line written from outside input: logs, listings, messages on a terminal.
std::string EscapeControls(std::string_view text, EscapeStyle style = {});

}  // namespace gorlanth
