// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ui/Bitmap.h"

namespace gorlanth::raster {

/// A colour with straight (not premultiplied) alpha, channels 0 to 1.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

Rgba FromHsv(float hue, float saturation, float value, float alpha = 1);
Rgba Mix(Rgba x, Rgba y, float t);
Rgba Shade(Rgba c, float factor);
std::uint32_t Pack(Rgba c);
Rgba Unpack(std::uint32_t p);
/// Paints `c` over the pixel with `coverage` (0 to 1).
void Blend(Bitmap& b, int x, int y, Rgba c, float coverage = 1);

/// Signed distance (negative inside) from a point, in pixels.
using Distance = std::function<float(float x, float y)>;
/// Colour at a point (for gradients).
using Paint = std::function<Rgba(float x, float y)>;
/// Fills the shape within the box with an anti-aliased edge.
void Fill(Bitmap& b, float x0, float y0, float x1, float y1, const Distance& shape, const Paint& paint);
void Fill(Bitmap& b, float x0, float y0, float x1, float y1, const Distance& shape, Rgba colour);

float CircleDistance(float x, float y, float cx, float cy, float r);
float EllipseDistance(float x, float y, float cx, float cy, float rx, float ry);
float RoundedBoxDistance(float x, float y, float cx, float cy, float hw, float hh, float radius);
/// A five-pointed star with outer radius `r` and inner radius `inner`, one point up.
float StarDistance(float x, float y, float cx, float cy, float r, float inner);
/// A segment of width `w` from (ax, ay) to (bx, by).
float SegmentDistance(float x, float y, float ax, float ay, float bx, float by, float w);

}  // namespace gorlanth::raster
