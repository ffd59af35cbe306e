// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

namespace gorlanth {

/// A picture as plain pixels, row by row from the top, each 0xRRGGBBAA. What the game's generated art
/// hands to the drawing back end.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    /// Width of the unstretched frame of a 9-slice picture (rounded panels and buttons) in pixels; 0 for a
    /// picture that is stretched as a whole.
    int border = 0;

    Bitmap() = default;
    Bitmap(int w, int h, std::uint32_t fill = 0)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
    std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

}  // namespace gorlanth
