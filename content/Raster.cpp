// SPDX-License-Identifier: MIT
#include "content/Raster.h"

#include <algorithm>
#include <cmath>

namespace gorlanth::raster {

// Software drawing on a Bitmap. A shape is given as a signed distance function; Fill turns the
// distance at a pixel's centre into a coverage from 0 to 1, and Blend lays the paint's colour over
// the pixel with it. Colours are floats with straight alpha while they are computed and pass
// through Unpack and Pack at each pixel read and write, red in the top byte and alpha in the
// lowest. No state is kept between calls, so later fills lie on top of earlier ones.
Rgba FromHsv(float h, float s, float v, float a) {
    // Hue wraps by whole turns: 1.25 and -0.75 both become 0.25, which is sector 1 with f = 0.5,
    // so full saturation and value give (0.5, 1, 0).
    h = h - std::floor(h);
    const float i = std::floor(h * 6), f = h * 6 - i;
    const float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    // A tiny negative hue can round to exactly 1 after wrapping; i is then 6, and the remainder
    // brings it back to sector 0.
    switch (static_cast<int>(i) % 6) {
        case 0:
            return {v, t, p, a};
        case 1:
            return {q, v, p, a};
        case 2:
            return {p, v, t, a};
        case 3:
            return {p, q, v, a};
        case 4:
            return {t, p, v, a};
        default:
            return {v, p, q, a};
    }
}

Rgba Mix(Rgba x, Rgba y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Rgba Shade(Rgba c, float f) {
    return {std::clamp(c.r * f, 0.f, 1.f), std::clamp(c.g * f, 0.f, 1.f), std::clamp(c.b * f, 0.f, 1.f), c.a};
}

std::uint32_t Pack(Rgba c) {
    auto ch = [](float v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
    };
    return ch(c.r) << 24 | ch(c.g) << 16 | ch(c.b) << 8 | ch(c.a);
}

Rgba Unpack(std::uint32_t p) {
    return {static_cast<float>(p >> 24) / 255.f, static_cast<float>((p >> 16) & 0xFF) / 255.f,
            static_cast<float>((p >> 8) & 0xFF) / 255.f, static_cast<float>(p & 0xFF) / 255.f};
}

void Blend(Bitmap& b, int x, int y, Rgba c, float coverage) {
    if (!b.Inside(x, y) || coverage <= 0) return;
    const float sa = std::clamp(c.a * coverage, 0.f, 1.f);
    Rgba d = Unpack(b.At(x, y));
    // Source-over for straight alpha: the sums below are weighted by alpha, then divided by the
    // resulting alpha. Over an empty pixel the result keeps the colour of `c` unchanged, so the
    // hidden colour there does not bleed in.
    const float oa = sa + d.a * (1 - sa);
    if (oa <= 0) {
        b.At(x, y) = 0;
        return;
    }
    Rgba o{(c.r * sa + d.r * d.a * (1 - sa)) / oa, (c.g * sa + d.g * d.a * (1 - sa)) / oa,
           (c.b * sa + d.b * d.a * (1 - sa)) / oa, oa};
    b.At(x, y) = Pack(o);
}

void Fill(Bitmap& b, float x0, float y0, float x1, float y1, const Distance& shape, const Paint& paint) {
    // The box is widened by a pixel for the soft edge and clipped to the bitmap. It must enclose
    // the shape, since nothing beyond it is tested.
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    const int ix1 = std::min(b.width - 1, static_cast<int>(std::ceil(x1)) + 1);
    const int iy1 = std::min(b.height - 1, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // An edge through the pixel's centre gives half coverage; a distance of 0.2 gives 0.3,
            // and the ramp is one pixel wide.
            const float coverage = std::clamp(0.5f - shape(px, py), 0.f, 1.f);
            if (coverage > 0) Blend(b, x, y, paint(px, py), coverage);
        }
}

void Fill(Bitmap& b, float x0, float y0, float x1, float y1, const Distance& shape, Rgba colour) {
    Fill(b, x0, y0, x1, y1, shape, [colour](float, float) { return colour; });
}

float CircleDistance(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

float EllipseDistance(float x, float y, float cx, float cy, float rx, float ry) {
    // Scaled-circle estimate: exact enough for soft edges at these sizes.
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    const float k = std::hypot(dx, dy);
    if (k == 0) return -std::min(rx, ry);
    return (k - 1) * std::min(rx, ry) * std::max(0.5f, std::min(1.f, k));
}

float RoundedBoxDistance(float x, float y, float cx, float cy, float hw, float hh, float radius) {
    // Distance to a box shrunk by `radius`, less `radius`, which rounds the corners.
    const float qx = std::abs(x - cx) - (hw - radius), qy = std::abs(y - cy) - (hh - radius);
    const float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
    return outside + std::min(std::max(qx, qy), 0.f) - radius;
}

float SegmentDistance(float x, float y, float ax, float ay, float bx, float by, float w) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    // Clamping t gives the segment round ends; one of zero length becomes a dot of diameter `w`.
    const float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.f, 1.f) : 0;
    return std::hypot(px - dx * t, py - dy * t) - w / 2;
}

float StarDistance(float x, float y, float cx, float cy, float r, float inner) {
    // Distance to a ten-cornered polygon, sign by the crossing rule.
    constexpr int kCorners = 10;
    float vx[kCorners], vy[kCorners];
    for (int i = 0; i < kCorners; ++i) {
        const float angle = -1.5707963f + static_cast<float>(i) * 3.14159265f / 5;
        const float rad = i % 2 == 0 ? r : inner;
        vx[i] = cx + rad * std::cos(angle);
        vy[i] = cy + rad * std::sin(angle);
    }
    float best = 1e9f;
    bool inside = false;
    for (int i = 0, j = kCorners - 1; i < kCorners; j = i++) {
        best = std::min(best, SegmentDistance(x, y, vx[j], vy[j], vx[i], vy[i], 0));
        // An edge counts only when its ends lie on different sides of y, so the division is never
        // by zero. An odd number of crossings to the right means inside.
        if ((vy[i] > y) != (vy[j] > y) && x < (vx[j] - vx[i]) * (y - vy[i]) / (vy[j] - vy[i]) + vx[i])
            inside = !inside;
    }
    return inside ? -best : best;
}

}  // namespace gorlanth::raster
