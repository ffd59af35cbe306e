// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/util/ReplaceAll.h"

namespace gorlanth::reference {

/// The first three decoding steps of a language table file written the slow, literal way: the matches of
/// `"[\s\S]+?"` are collected first, then each is replaced in the whole text in turn. Quadratic; for checking
/// the decoder on small inputs only.
inline std::string ReferenceProtectLangTableText(std::string_view raw) {
    std::string text = ReplaceAll(raw, "[Newline]", "\n");
    text = ReplaceAll(text, "\"\"", "[quotes]");

    std::vector<std::string> matches;
    std::size_t open = text.find('"');
    while (open != std::string::npos && open + 2 < text.size()) {
        // At least one character of any kind, then the nearest quote.
        const std::size_t close = text.find('"', open + 2);
        if (close == std::string::npos) break;
        matches.push_back(text.substr(open, close - open + 1));
        open = text.find('"', close + 1);
    }

    for (const std::string& match : matches) {
        std::string form = ReplaceAll(match, "\"", "");
        form = ReplaceAll(form, ",", "[comma]");
        form = ReplaceAll(form, "\n", "[newline]");
        text = ReplaceAll(text, match, form);
    }
    return text;
}

}  // namespace gorlanth::reference
