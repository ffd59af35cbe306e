// SPDX-License-Identifier: MIT
#include "platform/ui/RichText.h"

#include <charconv>

namespace gorlanth {

namespace {

// Turns text with size tags into runs in three passes. Split cuts it into pieces that are plain
// text, opening tags or closing tags; ParseRichText then pairs the tags with a stack, and last
// walks the pieces with a stack of sizes to build the runs. Only paired tags change the size; the
// rest is copied out as written.
constexpr int kMaxTagSize = 400;

// raw is a view into the caller's text, so an unpaired tag can be put back letter for letter. size
// counts only for Open.
struct Piece {
    enum class Kind { Text, Open, Close } kind = Kind::Text;
    std::string_view raw;
    int size = 0;
    bool matched = false;
};

/// `<size=N>` with N a whole number from 1 to kMaxTagSize; 0 when `tag` is not one.
int OpeningSize(std::string_view tag) {
    constexpr std::string_view kPrefix = "<size=";
    if (tag.size() <= kPrefix.size() + 1 || tag.substr(0, kPrefix.size()) != kPrefix || tag.back() != '>')
        return 0;
    std::string_view digits = tag.substr(kPrefix.size(), tag.size() - kPrefix.size() - 1);
    int n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The end check turns away "<size=40px>", where parsing stops at the p; a number too big for
    // int comes back as an error.
    if (ec != std::errc() || end != digits.data() + digits.size() || n < 1 || n > kMaxTagSize) return 0;
    return n;
}

std::vector<Piece> Split(std::string_view text) {
    std::vector<Piece> pieces;
    std::size_t textStart = 0;
    auto flushText = [&](std::size_t end) {
        if (end > textStart) pieces.push_back({Piece::Kind::Text, text.substr(textStart, end - textStart)});
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        const std::size_t close = text.find('>', i);
        // With no '>' ahead there can be no further tag, so the rest goes out as text below.
        if (close == std::string_view::npos) break;
        std::string_view tag = text.substr(i, close - i + 1);
        if (tag == "</size>") {
            flushText(i);
            pieces.push_back({Piece::Kind::Close, tag});
        } else if (int n = OpeningSize(tag)) {
            flushText(i);
            pieces.push_back({Piece::Kind::Open, tag, n});
        } else {
            // Not a tag of ours: a '<' in the text. Look for a tag from the next character on.
            ++i;
            continue;
        }
        i = close + 1;
        textStart = i;
    }
    flushText(text.size());
    return pieces;
}

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view text, int baseSize, bool rich) {
    std::vector<TextRun> runs;
    if (!rich) {
        if (!text.empty()) runs.push_back({std::string(text), baseSize});
        return runs;
    }
    std::vector<Piece> pieces = Split(text);
    // Pair each closing tag with the nearest opening tag before it; whatever stays unpaired is text.
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].kind == Piece::Kind::Open) {
            open.push_back(i);
        } else if (pieces[i].kind == Piece::Kind::Close && !open.empty()) {
            // In "<size=40>a<size=20>b</size>" the close pairs with the 20; the 40 stays unpaired
            // and shows as text.
            pieces[open.back()].matched = true;
            pieces[i].matched = true;
            open.pop_back();
        }
    }
    std::vector<int> sizes{baseSize};
    auto append = [&](std::string_view s) {
        if (s.empty()) return;
        // Neighbours of one size are joined, so an unpaired tag does not split its run.
        if (!runs.empty() && runs.back().size == sizes.back())
            runs.back().text += s;
        else
            runs.push_back({std::string(s), sizes.back()});
    };
    for (const Piece& p : pieces) {
        if (!p.matched) {
            append(p.raw);
        } else if (p.kind == Piece::Kind::Open) {
            sizes.push_back(p.size);
        } else {
            // A matched close comes after its own open, so baseSize is never popped.
            sizes.pop_back();
        }
    }
    return runs;
}

}  // namespace gorlanth
