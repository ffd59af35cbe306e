// SPDX-License-Identifier: MIT
#include "content/Pictures.h"

#include <cmath>
#include <map>

#include "content/Art.h"
#include "content/Creature.h"
#include "content/Raster.h"

namespace gorlanth {

namespace {

using namespace raster;

constexpr float kPi = 3.14159265f;

Rgba Gold() {
    return {1.0f, 0.80f, 0.22f, 1};
}

// Builds the coin from four layers painted in order, each over the last: a dark disc, a lighter
// disc at 84% of its radius so the rest shows as a rim, an embossed star, and a shine. The shapes
// are distance functions, below zero inside and above zero outside.
Bitmap Coin(int w, int h) {
    Bitmap b(w, h, 0);
    // The 1 taken off the radius leaves a one-pixel margin, so the rim is not cut by the picture's
    // border: a 64 x 64 coin has its centre at 32 and a radius of 31.
    const float cx = static_cast<float>(w) / 2, cy = static_cast<float>(h) / 2, r = std::min(cx, cy) - 1;
    Fill(
        b, 0, 0, static_cast<float>(w), static_cast<float>(h),
        [=](float x, float y) { return CircleDistance(x, y, cx, cy, r); }, Rgba{0.72f, 0.45f, 0.05f, 1});
    Fill(
        b, 0, 0, static_cast<float>(w), static_cast<float>(h),
        [=](float x, float y) { return CircleDistance(x, y, cx, cy, r * 0.84f); },
        [=](float x, float y) {
            // The colour runs diagonally, from pale at the upper left to gold at the lower right,
            // with 0.5 at the centre. The clamp is needed because the diagonal overshoots: at the
            // upper-left edge of the inner disc the sum is about -0.09.
            return Mix(Rgba{1, 0.93f, 0.45f, 1}, Gold(),
                       std::clamp((x + y - cx - cy) / (2 * r) + 0.5f, 0.f, 1.f));
        });
    Fill(
        b, 0, 0, static_cast<float>(w), static_cast<float>(h),
        [=](float x, float y) { return StarDistance(x, y, cx, cy + r * 0.04f, r * 0.5f, r * 0.22f); },
        Rgba{0.85f, 0.55f, 0.08f, 1});
    // Shine.
    Fill(
        b, 0, 0, static_cast<float>(w), static_cast<float>(h),
        [=](float x, float y) {
            return EllipseDistance(x, y, cx - r * 0.4f, cy - r * 0.45f, r * 0.22f, r * 0.12f);
        },
        Rgba{1, 1, 1, 0.7f});
    return b;
}

Bitmap StarPicture(int w, int h, Rgba inner, Rgba outer) {
    Bitmap b(w, h, 0);
    // The centre sits one pixel below the middle. In a 64 x 64 picture it is (32, 33) with r = 31.
    const float cx = static_cast<float>(w) / 2, cy = static_cast<float>(h) / 2 + 1, r = std::min(cx, cy) - 1;
    Fill(
        b, 0, 0, static_cast<float>(w), static_cast<float>(h),
        [=](float x, float y) { return StarDistance(x, y, cx, cy, r, r * 0.45f); }, Shade(outer, 0.7f));
    // The smaller star leaves the darker one visible as an outline. The gradient goes from `inner`
    // at cy - r to `outer` at cy + r.
    Fill(
        b, 0, 0, static_cast<float>(w), static_cast<float>(h),
        [=](float x, float y) { return StarDistance(x, y, cx, cy, r - 2.5f, r * 0.45f - 1.5f); },
        [=](float, float y) { return Mix(inner, outer, std::clamp((y - cy + r) / (2 * r), 0.f, 1.f)); });
    return b;
}

/// A round badge with a rim, for the boost icons.
void Badge(Bitmap& b, Rgba colour) {
    // Fills the largest circle that fits, less a one-pixel margin, so callers must draw their
    // symbol after this call or the badge would cover it.
    const float cx = static_cast<float>(b.width) / 2, cy = static_cast<float>(b.height) / 2,
                r = std::min(cx, cy) - 1;
    const float W = static_cast<float>(b.width), H = static_cast<float>(b.height);
    Fill(
        b, 0, 0, W, H, [=](float x, float y) { return CircleDistance(x, y, cx, cy, r); },
        Shade(colour, 0.55f));
    // The 3 pixels left uncovered become the rim. The gradient needs no clamp at ordinary sizes,
    // since this disc stops short of both ends: with r = 31 the factor stays between about 0.05
    // and 0.95.
    Fill(
        b, 0, 0, W, H, [=](float x, float y) { return CircleDistance(x, y, cx, cy, r - 3); },
        [=](float, float y) { return Mix(Shade(colour, 1.3f), colour, (y - cy + r) / (2 * r)); });
}

// Picks the symbol by the full name and paints it over a badge of its own colour. A name that
// matches none of the three tests gets the cog, so a new icon needs its own branch before the last
// one.
Bitmap Icon(const std::string& name, int w, int h) {
    Bitmap b(w, h, 0);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    const float cx = W / 2, cy = H / 2, r = std::min(cx, cy);
    const Rgba white{1, 1, 1, 1};
    if (name == "icon_Buff_x3") {
        Badge(b, {0.85f, 0.25f, 0.75f, 1});
        // Three small stars: triple Stars.
        for (int i = 0; i < 3; ++i) {
            // The stars stand at -0.52r, 0 and +0.52r from the centre. The middle one is raised by
            // 0.18r and the outer two lowered by 0.12r, which makes a shallow arch.
            const float sx = cx + (static_cast<float>(i) - 1) * r * 0.52f,
                        sy = cy + (i == 1 ? -r * 0.18f : r * 0.12f);
            Fill(
                b, 0, 0, W, H,
                [=](float x, float y) { return StarDistance(x, y, sx, sy, r * 0.3f, r * 0.13f); }, Gold());
        }
    } else if (name == "icon_Buff_MoreClick") {
        Badge(b, {0.2f, 0.7f, 0.3f, 1});
        // A pointer arrow with burst lines: stronger taps.
        Fill(
            b, 0, 0, W, H,
            [=](float x, float y) {
                const float ax = cx - r * 0.25f, ay = cy - r * 0.45f;
                // The arrow is three thick strokes from or near the tip at (ax, ay). Taking the
                // smallest distance joins them into one shape, so they are painted in a single
                // fill.
                float d = SegmentDistance(x, y, ax, ay, ax, ay + r * 0.8f, r * 0.18f);
                d = std::min(d, SegmentDistance(x, y, ax, ay, ax + r * 0.55f, ay + r * 0.55f, r * 0.18f));
                d = std::min(d, SegmentDistance(x, y, ax + r * 0.15f, ay + r * 0.45f, ax + r * 0.5f,
                                                ay + r * 0.9f, r * 0.14f));
                return d;
            },
            white);
        for (int i = 0; i < 3; ++i) {
            // The angles are about -2.17, -1.57 and -0.97 radians. As y grows downwards, -pi/2
            // points straight up, so the three lines fan out evenly around the vertical.
            const float a = -kPi / 2 - 0.6f + 0.6f * static_cast<float>(i);
            Fill(
                b, 0, 0, W, H,
                [=](float x, float y) {
                    return SegmentDistance(
                        x, y, cx + std::cos(a) * r * 0.45f + r * 0.2f, cy + std::sin(a) * r * 0.45f,
                        cx + std::cos(a) * r * 0.7f + r * 0.2f, cy + std::sin(a) * r * 0.7f, r * 0.09f);
                },
                Gold());
        }
    } else if (name == "icon_Buff_Point") {
        Badge(b, {0.2f, 0.45f, 0.9f, 1});
        // Rising bars: income every second.
        for (int i = 0; i < 3; ++i) {
            // The tops lie at cy + 0.15r, cy - 0.15r and cy - 0.45r, while the bars share a foot
            // at cy + 0.5r, so each is 0.3r taller than the one before.
            const float bx = cx + (static_cast<float>(i) - 1) * r * 0.42f,
                        top = cy + r * 0.45f - r * 0.3f * static_cast<float>(i + 1);
            Fill(
                b, 0, 0, W, H,
                [=](float x, float y) {
                    // The box is given by its centre and half sizes, hence the midpoint of top and
                    // foot and half their difference.
                    return RoundedBoxDistance(x, y, bx, (top + cy + r * 0.5f) / 2, r * 0.14f,
                                              (cy + r * 0.5f - top) / 2, 2);
                },
                i == 2 ? Gold() : white);
        }
    } else {  // icon_clicker: a cog, the machine that taps by itself
        Badge(b, {0.95f, 0.55f, 0.15f, 1});
        Fill(
            b, 0, 0, W, H,
            [=](float x, float y) {
                const float dx = x - cx, dy = y - cy;
                const float a = std::atan2(dy, dx);
                // cos(8a) changes sign sixteen times in a turn, which gives eight teeth: the outer
                // radius is 0.6r on a tooth and 0.4r in a gap.
                const float teeth = r * 0.5f + r * 0.1f * (std::cos(8 * a) > 0 ? 1.f : -1.f);
                // The larger of the two values keeps what is inside the toothed outline and also
                // outside the hub hole of radius 0.18r.
                return std::max(std::hypot(dx, dy) - teeth, r * 0.18f - std::hypot(dx, dy));
            },
            white);
    }
    return b;
}

Bitmap Heart(int w, int h) {
    Bitmap b(w, h, 0);
    // `s`, the shorter side, is the unit of the shape, so the heart keeps its proportions in a
    // picture that is not square.
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    const float s = std::min(W, H);
    auto heart = [=](float x, float y) {
        // Two lobes and a point, in units of the picture.
        const float u = (x - W / 2) / s, v = (y - H / 2) / s;
        const float lobes =
            std::min(CircleDistance(u, v, -0.2f, -0.1f, 0.24f), CircleDistance(u, v, 0.2f, -0.1f, 0.24f));
        const float point = std::max(std::abs(u) * 0.8f + (v - 0.05f) * 0.6f - 0.25f, -0.5f - v);
        // Multiplying by s turns the result back into pixels, which lets the second fill give its
        // inset as 2.5 pixels at any picture size.
        return std::min(lobes, point) * s;
    };
    Fill(b, 0, 0, W, H, heart, Rgba{0.55f, 0.05f, 0.12f, 1});
    // Adding 2.5 to the distance moves the edge inwards by that much, so the dark fill beneath
    // remains as an outline.
    Fill(
        b, 0, 0, W, H, [=](float x, float y) { return heart(x, y) + 2.5f; },
        [=](float, float y) {
            return Mix(Rgba{1, 0.35f, 0.4f, 1}, Rgba{0.85f, 0.1f, 0.2f, 1}, y / H);
        });
    Fill(
        b, 0, 0, W, H,
        [=](float x, float y) { return EllipseDistance(x, y, W * 0.33f, H * 0.33f, s * 0.1f, s * 0.06f); },
        Rgba{1, 1, 1, 0.75f});
    return b;
}

Bitmap ArmorCrack(int w, int h) {
    Bitmap b(w, h, 0);
    const float W = static_cast<float>(w), H = static_cast<float>(h), s = std::min(W, H);
    // Works in units of the shorter side, measured from the centre, and returns pixels, as the
    // heart does. Both fills below share it, so the outline and the steel face cannot drift apart.
    auto shield = [=](float x, float y) {
        const float u = (x - W / 2) / s, v = (y - H / 2) / s;
        const float top = RoundedBoxDistance(u, v, 0, -0.12f, 0.38f, 0.3f, 0.08f);
        const float point = std::abs(u) * 0.9f + v * 0.75f - 0.33f;
        return (v < 0.1f ? top : std::max(point, std::abs(u) - 0.38f)) * s;
    };
    Fill(b, 0, 0, W, H, shield, Rgba{0.2f, 0.22f, 0.28f, 1});
    Fill(
        b, 0, 0, W, H, [=](float x, float y) { return shield(x, y) + 2.5f; },
        [=](float x, float) {
            return Mix(Rgba{0.85f, 0.88f, 0.93f, 1}, Rgba{0.5f, 0.55f, 0.63f, 1}, x / W);
        });
    // The crack: a jagged dark line from the top edge down.
    const float pts[][2] = {{0.52f, 0.1f}, {0.44f, 0.32f}, {0.56f, 0.48f}, {0.46f, 0.66f}, {0.52f, 0.8f}};
    // Five points make four strokes, each starting where the last one ended. The 5 is the length
    // of `pts` and must change with it.
    for (int i = 0; i + 1 < 5; ++i)
        Fill(
            b, 0, 0, W, H,
            [=](float x, float y) {
                return SegmentDistance(x, y, pts[i][0] * W, pts[i][1] * H, pts[i + 1][0] * W,
                                       pts[i + 1][1] * H, s * 0.06f);
            },
            Rgba{0.12f, 0.1f, 0.14f, 1});
    return b;
}

// Paints from far to near: sky, stars, two rows of hills, then the glade. The order matters
// because later layers cover earlier ones; the hills hide any star that falls behind them.
Bitmap Background(int w, int h) {
    Bitmap b(w, h, 0);
    const Rgba top{0.10f, 0.06f, 0.24f, 1}, middle{0.22f, 0.12f, 0.38f, 1}, bottom{0.07f, 0.20f, 0.26f, 1};
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    for (int y = 0; y < h; ++y) {
        const float t = static_cast<float>(y) / H;
        // The two gradients meet in the middle colour at 55% of the height: just above it the
        // first factor nears 1, and at it the second is 0, so no seam shows.
        const Rgba sky = t < 0.55f ? Mix(top, middle, t / 0.55f) : Mix(middle, bottom, (t - 0.55f) / 0.45f);
        // The sky depends on y alone, so the colour is worked out and packed once for each row.
        const std::uint32_t p = Pack(sky);
        for (int x = 0; x < w; ++x) b.At(x, y) = p;
    }
    // Faint stars in the sky, from a fixed sequence.
    std::uint32_t s = kArtSeed;
    for (int i = 0; i < 90; ++i) {
        // The generator relies on unsigned arithmetic wrapping at 32 bits. It starts from kArtSeed
        // and is advanced twice for each star, so adding or removing a step would move the stars
        // that follow.
        s = s * 1664525u + 1013904223u;
        const float x = static_cast<float>(s % static_cast<std::uint32_t>(w));
        s = s * 1664525u + 1013904223u;
        // Keeps the stars in the upper six tenths: with h = 1000, y runs from 0 to 599.
        const float y = static_cast<float>(s % static_cast<std::uint32_t>(h * 6 / 10));
        // Radii run from 0.6 to just under 1.8 pixels, so the box of 3 pixels each way in the fill
        // below holds the whole dot. Size and brightness come from higher bits of the number that
        // placed y.
        const float r = 0.6f + static_cast<float>((s >> 8) % 100) / 100.f * 1.2f;
        Fill(
            b, x - 3, y - 3, x + 3, y + 3,
            [=](float px, float py) { return CircleDistance(px, py, x, y, r); },
            Rgba{1, 0.95f, 0.85f, 0.35f + static_cast<float>((s >> 16) % 50) / 100.f});
    }
    // Two rows of hills, and the glade the monster stands in.
    for (int layer = 0; layer < 2; ++layer) {
        // Layer 0 is the far row. Layer 1 has its base lower down and is drawn second, so it
        // stands in front.
        const Rgba hill = layer == 0 ? Rgba{0.16f, 0.14f, 0.32f, 1} : Rgba{0.09f, 0.17f, 0.22f, 1};
        const float base = H * (layer == 0 ? 0.66f : 0.74f);
        for (int x = 0; x < w; ++x) {
            const float fx = static_cast<float>(x) / W;
            // Two sine waves of different lengths keep the ridge from looking regular. Their sum
            // stays within 1.6, so the crest moves at most 5.6% of the height from its base:
            // between about 0.60H and 0.72H for the far row.
            const float crest = base - H * 0.035f *
                                           (std::sin(fx * 7.1f + static_cast<float>(layer) * 2.f) +
                                            0.6f * std::sin(fx * 15.3f + 1.3f));
            // Starts one row above the crest so that the partly covered row is included, and never
            // above the picture's first row.
            for (int y = std::max(0, static_cast<int>(crest) - 1); y < h; ++y) {
                // Softens the ridge line. With a crest at 100.2, row 99 gets 0, row 100 gets 0.3
                // and row 101 gets 1.
                const float cover = std::clamp(static_cast<float>(y) + 0.5f - crest, 0.f, 1.f);
                Blend(b, x, y,
                      Mix(hill, Shade(hill, 0.6f), (static_cast<float>(y) - crest) / (H - crest + 1)), cover);
            }
        }
    }
    // The fill area starts at 0.6H because the ellipse spans about 0.65H to 0.73H; rows above it
    // need no testing.
    Fill(
        b, 0, H * 0.6f, W, H,
        [=](float x, float y) { return EllipseDistance(x, y, W / 2, H * 0.69f, W * 0.42f, H * 0.04f); },
        Rgba{0.32f, 0.55f, 0.45f, 0.45f});
    return b;
}

/// A rounded rectangle made to be stretched in nine pieces: the corners stay round at any size.
/// The program's icon: the first monster of the roster on a rounded tile of the night sky's colours.
Bitmap AppIcon(int size) {
    Bitmap b(size, size, 0);
    const float S = static_cast<float>(size), half = S / 2;
    Fill(
        b, 0, 0, S, S,
        [=](float x, float y) {
            return RoundedBoxDistance(x, y, half, half, half - 0.5f, half - 0.5f, S * 0.2f);
        },
        [=](float, float y) {
            return Mix({0.34f, 0.25f, 0.68f, 1}, {0.10f, 0.07f, 0.25f, 1}, y / S);
        });
    // The monster takes four fifths of the side, but at least one pixel: a 256-pixel icon gets a
    // 204-pixel monster, and the offsets below centre it with 26 pixels on each side.
    const Bitmap monster = GrowCreature("goblin", false, std::max(1, size * 4 / 5), kArtSeed);
    const int dx = (size - monster.width) / 2, dy = (size - monster.height) / 2;
    for (int y = 0; y < monster.height; ++y)
        for (int x = 0; x < monster.width; ++x) {
            const std::uint32_t p = monster.At(x, y);
            // A packed pixel holds red in its top byte, then green, blue and alpha in the lowest.
            // Each byte is scaled to the range 0 to 1.
            const auto channel = [p](int shift) { return static_cast<float>((p >> shift) & 0xFF) / 255.f; };
            // Fully transparent pixels are skipped. For the others the alpha goes in as the cover,
            // with the colour's own alpha set to 1, so that it is not applied twice.
            if ((p & 0xFF) != 0 && b.Inside(dx + x, dy + y))
                Blend(b, dx + x, dy + y, {channel(24), channel(16), channel(8), 1}, channel(0));
        }
    return b;
}

Bitmap RoundedPanel(Rgba upper, Rgba lower, Rgba rim, float radius, float rimWidth) {
    // The size is fixed whatever the sprite asks for, since the picture is meant to be stretched.
    // Radius and rim width are therefore pixels of this 64-pixel tile.
    const int size = 64;
    Bitmap b(size, size, 0);
    const float S = static_cast<float>(size), half = S / 2;
    Fill(
        b, 0, 0, S, S,
        [=](float x, float y) { return RoundedBoxDistance(x, y, half, half, half - 1, half - 1, radius); },
        rim);
    // The half sizes and the corner radius all shrink by the rim width, which keeps the inner and
    // outer corners concentric and the rim equally wide around them. A radius of 18 with a rim of
    // 3 gives an inner radius of 15.
    Fill(
        b, 0, 0, S, S,
        [=](float x, float y) {
            return RoundedBoxDistance(x, y, half, half, half - 1 - rimWidth, half - 1 - rimWidth,
                                      radius - rimWidth);
        },
        [=](float, float y) {
            return Mix(upper, lower, std::clamp((y - rimWidth) / (S - 2 * rimWidth), 0.f, 1.f));
        });
    // A soft shine along the top.
    Fill(
        b, 0, 0, S, S,
        [=](float x, float y) {
            return RoundedBoxDistance(x, y, half, rimWidth + 5, half - rimWidth - 6, 3, 3);
        },
        Rgba{1, 1, 1, 0.16f});
    // The border must clear the one-pixel margin and the rounded corner, or the curve would be
    // stretched. Radius 18 gives 22, which leaves 20 of the 64 pixels as the stretchable middle; a
    // much larger radius would leave none.
    b.border = static_cast<int>(radius) + 4;
    return b;
}

Bitmap MusicSwitch(int w, int h, bool on) {
    Bitmap b(w, h, 0);
    const float W = static_cast<float>(w), H = static_cast<float>(h), s = std::min(W, H);
    // The badge colour shows the state as well: blue when on, grey when off.
    Badge(b, on ? Rgba{0.25f, 0.6f, 0.85f, 1} : Rgba{0.4f, 0.4f, 0.48f, 1});
    const Rgba note{1, 1, 1, 1};
    Fill(
        b, 0, 0, W, H,
        [=](float x, float y) { return EllipseDistance(x, y, W * 0.42f, H * 0.64f, s * 0.11f, s * 0.085f); },
        note);
    Fill(
        b, 0, 0, W, H,
        [=](float x, float y) {
            return SegmentDistance(x, y, W * 0.51f, H * 0.64f, W * 0.51f, H * 0.27f, s * 0.05f);
        },
        note);
    Fill(
        b, 0, 0, W, H,
        [=](float x, float y) {
            return SegmentDistance(x, y, W * 0.51f, H * 0.28f, W * 0.66f, H * 0.38f, s * 0.06f);
        },
        note);
    // Drawn last so that the red stroke lies over the note.
    if (!on)
        Fill(
            b, 0, 0, W, H,
            [=](float x, float y) {
                return SegmentDistance(x, y, W * 0.25f, H * 0.25f, W * 0.75f, H * 0.75f, s * 0.08f);
            },
            Rgba{0.95f, 0.25f, 0.2f, 1});
    return b;
}

/// A loudspeaker with its sound waves, struck through when effects are off.
Bitmap SoundSwitch(int w, int h, bool on) {
    Bitmap b(w, h, 0);
    const float W = static_cast<float>(w), H = static_cast<float>(h), s = std::min(W, H);
    Badge(b, on ? Rgba{0.3f, 0.7f, 0.45f, 1} : Rgba{0.4f, 0.4f, 0.48f, 1});
    const Rgba white{1, 1, 1, 1};
    Fill(
        b, 0, 0, W, H,
        [=](float x, float y) {
            // The box, and the cone widening to the right.
            float d = SegmentDistance(x, y, W * 0.3f, H * 0.43f, W * 0.3f, H * 0.57f, s * 0.08f);
            // The cone is a fan of five strokes. The first runs from 0.45H up to 0.3H, the last
            // from 0.55H down to 0.7H, and the middle one is level.
            for (int i = 0; i <= 4; ++i) {
                const float t = static_cast<float>(i) / 4.f;
                d = std::min(d, SegmentDistance(x, y, W * 0.34f, H * (0.45f + 0.1f * t), W * 0.5f,
                                                H * (0.3f + 0.4f * t), s * 0.04f));
            }
            return d;
        },
        white);
    if (on) {
        for (int k = 0; k < 2; ++k) {
            // The two waves are arcs around the cone's mouth with radii 0.12s and 0.22s.
            const float r = s * (0.12f + 0.1f * static_cast<float>(k));
            Fill(
                b, 0, 0, W, H,
                [=](float x, float y) {
                    const float dx = x - W * 0.5f, dy = y - H * 0.5f;
                    // Limits the ring to a wedge opening to the right, about 52 degrees to either
                    // side. The huge distance marks a point as far outside the shape: at dx = 10,
                    // a dy of 13 is kept and 14 is not.
                    if (dx < 0 || std::abs(dy) > dx * 1.3f) return 1e9f;
                    // The distance from the circle line less 0.03s gives a band 0.06s wide.
                    return std::abs(std::sqrt(dx * dx + dy * dy) - r) - s * 0.03f;
                },
                white);
        }
    } else {
        Fill(
            b, 0, 0, W, H,
            [=](float x, float y) {
                return SegmentDistance(x, y, W * 0.25f, H * 0.25f, W * 0.75f, H * 0.75f, s * 0.08f);
            },
            Rgba{0.95f, 0.25f, 0.2f, 1});
    }
    return b;
}

/// Three rising bars: the statistics.
Bitmap StatsIcon(int w, int h) {
    Bitmap b(w, h, 0);
    const float W = static_cast<float>(w), H = static_cast<float>(h), s = std::min(W, H);
    Badge(b, {0.85f, 0.55f, 0.2f, 1});
    for (int i = 0; i < 3; ++i) {
        // The bars stand at 0.33W, 0.50W and 0.67W with tops at 0.60H, 0.47H and 0.34H, and share
        // a foot at 0.7H.
        const float x0 = W * (0.33f + 0.17f * static_cast<float>(i));
        const float top = H * (0.6f - 0.13f * static_cast<float>(i));
        Fill(
            b, 0, 0, W, H,
            [=](float x, float y) { return SegmentDistance(x, y, x0, H * 0.7f, x0, top, s * 0.055f); },
            Rgba{1, 1, 1, 1});
    }
    return b;
}

Bitmap Placeholder(int w, int h) {
    Bitmap b(std::max(1, w), std::max(1, h), 0);
    // An opaque magenta and black checkerboard of 8-pixel squares: x = 7 in the top row is black,
    // x = 8 magenta.
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) b.At(x, y) = ((x / 8 + y / 8) % 2) ? 0xFF00FFFFu : 0x000000FFu;
    return b;
}

/// A fir of three tiers with baubles and a star on top, on a trunk. y grows downwards.
Bitmap ChristmasTree(int w, int h) {
    Bitmap b(w, h, 0);
    const float W = static_cast<float>(w), H = static_cast<float>(h), cx = W / 2;
    // A triangle's distance: the largest of its three edge distances (enough for flat fills).
    auto triangle = [](float ax, float ay, float bx, float by, float qx, float qy) {
        return [=](float x, float y) {
            auto edge = [&](float x0, float y0, float x1, float y1) {
                // (nx, ny) points out of the triangle if the corners go clockwise on screen, as in
                // the call below: top, right, left. The opposite order would flip the signs and
                // turn the shape inside out.
                const float nx = y1 - y0, ny = x0 - x1, len = std::sqrt(nx * nx + ny * ny);
                return ((x - x0) * nx + (y - y0) * ny) / len;
            };
            return std::max({edge(ax, ay, bx, by), edge(bx, by, qx, qy), edge(qx, qy, ax, ay)});
        };
    };
    // The trunk comes first so that the lowest tier, which ends at 0.86H, covers its top at 0.82H.
    Fill(
        b, 0, 0, W, H,
        [=](float x, float y) { return RoundedBoxDistance(x, y, cx, H * 0.9f, W * 0.07f, H * 0.08f, 2); },
        Rgba{0.45f, 0.26f, 0.12f, 1});
    // Each row holds top, bottom and half width, as fractions of the picture. A tier starts above
    // the bottom of the one before it and is painted over it, so no gap shows between them.
    const float tiers[3][3] = {{0.14f, 0.46f, 0.42f}, {0.30f, 0.66f, 0.36f}, {0.48f, 0.86f, 0.46f}};
    for (const auto& t : tiers) {
        const float top = H * t[0], bottom = H * t[1], half = W * t[2];
        Fill(b, 0, 0, W, H, triangle(cx, top, cx + half, bottom, cx - half, bottom), [=](float, float y) {
            return Mix(Rgba{0.3f, 0.75f, 0.35f, 1}, Rgba{0.08f, 0.4f, 0.18f, 1}, (y - top) / (bottom - top));
        });
    }
    // Each row holds the offset from the trunk's axis, the height, and an index into `colours`,
    // which must stay within 0 to 2.
    const float baubles[][3] = {{-0.12f, 0.40f, 0}, {0.15f, 0.55f, 1}, {-0.2f, 0.72f, 2},
                                {0.05f, 0.78f, 0},  {0.25f, 0.8f, 2},  {-0.02f, 0.6f, 1}};
    const Rgba colours[] = {{0.95f, 0.2f, 0.2f, 1}, {1, 0.85f, 0.2f, 1}, {0.35f, 0.6f, 1, 1}};
    for (const auto& d : baubles)
        Fill(
            b, 0, 0, W, H,
            [=](float x, float y) { return CircleDistance(x, y, cx + W * d[0], H * d[1], W * 0.04f); },
            colours[static_cast<int>(d[2])]);
    Fill(
        b, 0, 0, W, H,
        [=](float x, float y) { return StarDistance(x, y, cx, H * 0.12f, W * 0.1f, W * 0.045f); }, Gold());
    return b;
}

/// A soft white dot, brightest in the middle: a particle, tinted when drawn.
Bitmap Spark(int w, int h) {
    Bitmap b(w, h, 0);
    const float cx = static_cast<float>(w) / 2, cy = static_cast<float>(h) / 2, r = std::min(cx, cy);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Measures from the pixel's centre, hence the 0.5, and divides by r so that the rim of
            // the dot lies at distance 1.
            const float dx = (static_cast<float>(x) + 0.5f - cx) / r,
                        dy = (static_cast<float>(y) + 0.5f - cy) / r;
            const float t = std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
            // The smooth curve flattens at both ends, so the dot has no visible edge or peak: t =
            // 0.5 gives alpha 0.5, but t = 0.25 gives about 0.16. The colour stays pure white and
            // the fade is in the alpha alone.
            if (t > 0) b.At(x, y) = Pack(Rgba{1, 1, 1, t * t * (3 - 2 * t)});
        }
    return b;
}

/// `picture` turned white where it is drawn and halved in each direction (each pixel's cover is that of the
/// 2 x 2 block it stands for): the flash of a struck monster. It shows for a tenth of a second, stretched
/// over the monster; a quarter of the pixels is a quarter of the memory, for each monster of the roster.
Bitmap HalfSilhouette(const Bitmap& picture) {
    // An odd last row or column is dropped (5 becomes 2), but a side of 1 stays 1. In that case
    // the block reaches past the source, and the Inside test below counts the pixels beyond it as
    // empty.
    Bitmap b(std::max(1, picture.width / 2), std::max(1, picture.height / 2), 0);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            unsigned cover = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int px = 2 * x + dx, py = 2 * y + dy;
                    if (picture.Inside(px, py)) cover += picture.At(px, py) & 0xFFu;
                }
            // Adding 2 rounds to nearest: alphas 255, 255, 0 and 0 sum to 510 and give 128. Four
            // full pixels give 255, so the average never spills into the colour bytes.
            b.At(x, y) = 0xFFFFFF00u | ((cover + 2) / 4);
        }
    return b;
}

}  // namespace

// Tries the names in order and returns at the first match. Creature recipes come first, so a
// recipe's name wins over any fixed name or prefix below.
Bitmap MakePicture(const Sprite& sprite) {
    const std::string& n = sprite.name;
    // Sizes of zero or less become 1, so the painters below are given at least one pixel each way.
    const int w = std::max(1, sprite.width), h = std::max(1, sprite.height);
    if (const CreatureRecipe* c = FindCreatureRecipe(n))
        return GrowCreature(c->id, c->armored, std::min(w, h), kArtSeed);
    // Removes the six letters of the prefix and draws the named picture at double size, so that
    // halving brings it back to the size asked for: a 100 x 100 flash is made from a 200 x 200
    // picture.
    if (n.starts_with("flash_")) return HalfSilhouette(MakePicture(Sprite{n.substr(6), 2 * w, 2 * h}));
    if (n == "spark") return Spark(w, h);
    if (n == "app_icon") return AppIcon(std::min(w, h));
    if (n == "monster_shadow") return CreatureShadow(w, h);
    if (n == "coin") return Coin(w, h);
    if (n == "star_0" || n == "star_icon") return StarPicture(w, h, {1, 0.95f, 0.55f, 1}, {1, 0.7f, 0.1f, 1});
    if (n == "star_1") return StarPicture(w, h, {1, 1, 0.9f, 1}, {0.95f, 0.85f, 0.4f, 1});
    if (n == "star_2") return StarPicture(w, h, {0.85f, 0.95f, 1, 1}, {0.45f, 0.7f, 1, 1});
    if (n.starts_with("icon_")) return Icon(n, w, h);
    if (n == "heart") return Heart(w, h);
    if (n == "christmas_tree") return ChristmasTree(w, h);
    if (n == "armor_crack") return ArmorCrack(w, h);
    // Any name with this prefix gets the same scene; the rest of the name has no effect.
    if (n.starts_with("background")) return Background(w, h);
    if (n == "music_on") return MusicSwitch(w, h, true);
    if (n == "music_off") return MusicSwitch(w, h, false);
    if (n == "sound_on") return SoundSwitch(w, h, true);
    if (n == "sound_off") return SoundSwitch(w, h, false);
    if (n == "stats_icon") return StatsIcon(w, h);
    // From here to "field" the pictures come from RoundedPanel, so w and h are not used. The last
    // two numbers are the corner radius and the rim width.
    if (n == "panel")
        return RoundedPanel({0.16f, 0.13f, 0.32f, 0.96f}, {0.10f, 0.08f, 0.22f, 0.96f},
                            {0.62f, 0.55f, 0.95f, 1}, 18, 3);
    if (n == "panel_soft")
        return RoundedPanel({0.08f, 0.05f, 0.18f, 0.55f}, {0.08f, 0.05f, 0.18f, 0.65f}, {1, 1, 1, 0.18f}, 16,
                            2);
    if (n == "button")
        return RoundedPanel({0.36f, 0.55f, 1, 1}, {0.2f, 0.33f, 0.85f, 1}, {0.1f, 0.14f, 0.4f, 1}, 16, 3);
    if (n == "button_reward")
        return RoundedPanel({0.45f, 0.85f, 0.4f, 1}, {0.18f, 0.6f, 0.25f, 1}, {0.06f, 0.28f, 0.1f, 1}, 16, 3);
    if (n == "button_lang")
        return RoundedPanel({0.3f, 0.75f, 0.8f, 1}, {0.12f, 0.48f, 0.58f, 1}, {0.04f, 0.22f, 0.3f, 1}, 14, 3);
    if (n == "button_gems")
        return RoundedPanel({1, 0.82f, 0.3f, 1}, {0.9f, 0.5f, 0.1f, 1}, {0.45f, 0.22f, 0.02f, 1}, 16, 3);
    if (n == "free_coins")
        return RoundedPanel({1, 0.75f, 0.25f, 1}, {0.9f, 0.35f, 0.15f, 1}, {1, 0.95f, 0.7f, 1}, 18, 3);
    if (n == "bar_back")
        return RoundedPanel({0.05f, 0.03f, 0.1f, 0.85f}, {0.12f, 0.08f, 0.2f, 0.85f}, {0, 0, 0, 0.9f}, 12, 2);
    if (n == "bar_fill")
        return RoundedPanel({1, 0.45f, 0.45f, 1}, {0.8f, 0.1f, 0.2f, 1}, {0.4f, 0.02f, 0.08f, 1}, 12, 2);
    if (n == "slider_fill")
        return RoundedPanel({0.55f, 0.75f, 1, 1}, {0.3f, 0.45f, 0.95f, 1}, {0.1f, 0.15f, 0.45f, 1}, 12, 2);
    if (n == "field")
        return RoundedPanel({0.97f, 0.97f, 1, 1}, {0.88f, 0.88f, 0.95f, 1}, {0.35f, 0.3f, 0.6f, 1}, 12, 2);
    if (n == "slider_handle") {
        Bitmap b(w, h, 0);
        // The handle uses the requested size, unlike the panels: a dark disc with a light one 3
        // pixels smaller in radius over it, leaving a rim.
        const float W = static_cast<float>(w), H = static_cast<float>(h), r = std::min(W, H) / 2 - 1;
        Fill(
            b, 0, 0, W, H, [=](float x, float y) { return CircleDistance(x, y, W / 2, H / 2, r); },
            Rgba{0.25f, 0.2f, 0.5f, 1});
        Fill(
            b, 0, 0, W, H, [=](float x, float y) { return CircleDistance(x, y, W / 2, H / 2, r - 3); },
            [=](float, float y) {
                return Mix(Rgba{1, 1, 1, 1}, Rgba{0.8f, 0.8f, 0.9f, 1}, y / H);
            });
        return b;
    }
    // An unknown name gives a conspicuous checkerboard of the requested size instead of an error,
    // so the caller still gets a picture.
    return Placeholder(w, h);
}

}  // namespace gorlanth
