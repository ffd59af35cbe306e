// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gorlanth {

/// A stretch of text drawn at one size.
struct TextRun {
    std::string text;
    int size = 0;
    bool operator==(const TextRun&) const = default;
};

/// Splits a label's text into runs by its size tags: "<size=40>+15</size> for kill" gives "+15" at 40 and
/// " for kill" at `baseSize`. Tags nest; closing a tag returns to the size around it. A tag that is not
/// closed, a closing tag with nothing open, or anything else between angle brackets stays in the text as
/// written. Without `rich` the whole text is one run.
std::vector<TextRun> ParseRichText(std::string_view text, int baseSize, bool rich = true);

}  // namespace gorlanth
