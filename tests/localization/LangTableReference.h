#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gorlanth::reference {

/// String.Replace: every occurrence of `from`, left to right without overlaps, replaced by `to`.
inline std::string ReferenceReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, pos)) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

/// The first three decoding steps of a language table file written the slow, literal way: the matches of
/// `"[\s\S]+?"` are collected first, then each is replaced in the whole text in turn. Quadratic; for checking
/// the decoder on small inputs only.
inline std::string ReferenceProtectLangTableText(std::string_view raw) {
    std::string text = ReferenceReplaceAll(raw, "[Newline]", "\n");
    text = ReferenceReplaceAll(text, "\"\"", "[quotes]");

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
        std::string form = ReferenceReplaceAll(match, "\"", "");
        form = ReferenceReplaceAll(form, ",", "[comma]");
        form = ReferenceReplaceAll(form, "\n", "[newline]");
        text = ReferenceReplaceAll(text, match, form);
    }
    return text;
}

}  // namespace gorlanth::reference
