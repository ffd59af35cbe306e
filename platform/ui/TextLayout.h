// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/RichText.h"

namespace gorlanth {

/// Sizes of text in a font, in pixels; the drawing back end measures with its real font, tests with a
/// fixed-width stand-in.
class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    virtual int Width(std::string_view text, int size, bool bold) = 0;
    /// Height of a line of this size and how far its baseline lies below the line's top.
    virtual int LineHeight(int size) = 0;
    virtual int Ascent(int size) = 0;
};

/// A run placed in the box: its top-left corner measured from the box's top-left, x to the right and y
/// downwards.
struct PlacedRun {
    std::string text;
    int size = 0;
    float x = 0;
    float y = 0;
    int width = 0;
};

struct TextLayout {
    std::vector<PlacedRun> runs;
    float width = 0;
    float height = 0;
    int lines = 0;
    /// The size the text was set at in the end, as a share of the sizes asked for (best fit shrinks it).
    float scale = 1;
    /// Whether it fits the box (always, unless even the least size overflows).
    bool fits = true;
};

/// Lays the runs out in a box of `boxWidth` by `boxHeight`: words wrap at spaces when a line grows too wide
/// and at line breaks; lines are centred vertically, aligned 0 left, 1 centre, 2 right. With `bestFit` all
/// sizes shrink together until the text fits (never below 9 px). Each word is measured once per size.
TextLayout LayOutText(const std::vector<TextRun>& runs, float boxWidth, float boxHeight, int alignment,
                      bool bold, bool bestFit, TextMeasurer& measure);

}  // namespace gorlanth
