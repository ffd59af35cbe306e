// SPDX-License-Identifier: MIT
#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace gorlanth {

namespace {

// Breaks runs into words, packs them into lines and places them in a box. With best fit,
// LayOutText calls Build at a falling scale until the result fits; Build gets its words from
// Words, measures them, fills the lines greedily and then sets positions line by line. Each try
// starts again from the runs, since a new scale changes the sizes and so the line breaks.
constexpr int kLeastSize = 9;

struct Word {
    std::string text;  // without the spaces around it
    int size = 0;
    bool spaceBefore = false;
    bool breakBefore = false;
    int width = 0;
};

std::vector<Word> Words(const std::vector<TextRun>& runs, float scale) {
    std::vector<Word> words;
    // Kept across runs, so a space ending one run still parts its last word from the first of the
    // next.
    bool space = false, lineBreak = false;
    for (const TextRun& run : runs) {
        const int size = std::max(kLeastSize, static_cast<int>(std::floor(run.size * scale)));
        bool inWord = false;
        for (char c : run.text) {
            if (c == ' ' || c == '\n') {
                space = space || c == ' ';
                lineBreak = lineBreak || c == '\n';
                inWord = false;
                continue;
            }
            if (!inWord) {
                // A run that starts in the middle of a word ("x<size=20>3</size>") continues that word.
                const bool glued = !space && !lineBreak && !words.empty();
                words.push_back({"", size, space && !lineBreak, lineBreak, 0});
                if (glued) words.back().spaceBefore = false;
                space = lineBreak = false;
                inWord = true;
            }
            words.back().text += c;
        }
    }
    return words;
}

struct Line {
    std::vector<const Word*> words;
    int width = 0;
    int height = 0;
    int ascent = 0;
};

TextLayout Build(const std::vector<TextRun>& runs, float boxWidth, float scale, int alignment, bool bold,
                 TextMeasurer& measure) {
    std::vector<Word> words = Words(runs, scale);
    for (Word& w : words) w.width = measure.Width(w.text, w.size, bold);
    // Starts with one line, so empty text still takes the height of one.
    std::vector<Line> lines(1);
    int widest = 0;
    for (Word& w : words) {
        if (w.breakBefore) {
            lines.emplace_back();
        } else if (!lines.back().words.empty()) {
            const int space = w.spaceBefore ? measure.Width(" ", w.size, bold) : 0;
            // With a box of 100, a line at 70, a space of 5 and a word of 30 make 105, so the word
            // moves down. A word wider than the box is not split; it starts a line and makes the
            // layout too wide.
            if (lines.back().width + space + w.width > boxWidth) lines.emplace_back();
        }
        Line& line = lines.back();
        if (line.words.empty()) w.spaceBefore = false;
        line.width += (w.spaceBefore ? measure.Width(" ", w.size, bold) : 0) + w.width;
        // Points into words, which must not grow from here on.
        line.words.push_back(&w);
        line.height = std::max(line.height, measure.LineHeight(w.size));
        line.ascent = std::max(line.ascent, measure.Ascent(w.size));
        widest = std::max(widest, line.width);
    }
    const int baseSize =
        std::max(kLeastSize, static_cast<int>(std::floor((runs.empty() ? 0 : runs[0].size) * scale)));
    TextLayout out;
    out.scale = scale;
    float y = 0;
    for (Line& line : lines) {
        if (line.words.empty()) line.height = measure.LineHeight(baseSize);
        float x = alignment == 0 ? 0 : alignment == 2 ? boxWidth - line.width : (boxWidth - line.width) / 2;
        bool first = true;
        for (const Word* w : line.words) {
            // Puts the sizes of a line on one baseline: with a line ascent of 30, a word of ascent
            // 12 starts 18 lower.
            const float top = y + static_cast<float>(line.ascent - measure.Ascent(w->size));
            // Words of one size next to each other become one run: one texture for the whole stretch.
            if (!first && out.runs.back().size == w->size) {
                PlacedRun& r = out.runs.back();
                if (w->spaceBefore) r.text += ' ';
                r.text += w->text;
                // Measured whole, as the joined text need not be as wide as the sum of its parts.
                r.width = measure.Width(r.text, r.size, bold);
                x = r.x + static_cast<float>(r.width);
                continue;
            }
            if (w->spaceBefore) x += static_cast<float>(measure.Width(" ", w->size, bold));
            out.runs.push_back({w->text, w->size, x, top, w->width});
            x += static_cast<float>(w->width);
            first = false;
        }
        y += static_cast<float>(line.height);
    }
    out.width = static_cast<float>(widest);
    out.height = y;
    out.lines = static_cast<int>(lines.size());
    return out;
}

}  // namespace

TextLayout LayOutText(const std::vector<TextRun>& runs, float boxWidth, float boxHeight, int alignment,
                      bool bold, bool bestFit, TextMeasurer& measure) {
    float scale = 1;
    int largest = 0;
    for (const TextRun& r : runs) largest = std::max(largest, r.size);
    for (;;) {
        TextLayout layout = Build(runs, boxWidth, scale, alignment, bold, measure);
        layout.fits = layout.width <= boxWidth + 0.5f && layout.height <= boxHeight + 0.5f;
        // Ends the loop even when nothing fits: from 20 px, the tenth shrink gives about 8.7, not
        // above 9, and that layout is returned with fits false.
        if (layout.fits || !bestFit || largest * scale <= kLeastSize) {
            // Centre the block in the box.
            const float top = (boxHeight - layout.height) / 2;
            // top is negative when the block is taller than the box, so it sticks out equally
            // above and below.
            for (PlacedRun& r : layout.runs) r.y += top;
            return layout;
        }
        scale *= 0.92f;
    }
}

}  // namespace gorlanth
