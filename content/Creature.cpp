// SPDX-License-Identifier: MIT
#include "content/Creature.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "content/Raster.h"

namespace gorlanth {

namespace {

using namespace raster;

/// A small generator of our own (splitmix64), so the art is the same on every compiler.
class Dice {
  public:
    explicit Dice(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 24 bits fit a float exactly, so the result lies in [0, 1) and cannot round up to 1.
    float Unit() { return static_cast<float>(Next() >> 40) / static_cast<float>(1 << 24); }
    // n must be above zero; the result runs from 0 to n - 1.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

  private:
    std::uint64_t state_;
};

// Relies on unsigned wrap-around. Changing a constant changes the seeds, and so the looks, of
// existing monsters.
std::uint64_t Fnv1a(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

constexpr int kGrid = 20;  // cells across and down
constexpr int kHalf = kGrid / 2;

enum Cell : std::uint8_t { Empty, Body, Belly, Eye, Pupil, Mouth, Tooth, Horn, Metal, Rivet, Outline };

using Grid = std::array<std::array<std::uint8_t, kGrid>, kGrid>;

// The left half is the master: column 0 goes to 19 and column 9 to 10, and what stood on the right
// is lost.
void Mirror(Grid& g) {
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kHalf; ++x) g[y][kGrid - 1 - x] = g[y][x];
}

// Cells beyond the edge count as empty, so a corner cell can reach at most 3.
int Neighbours(const Grid& g, int x, int y) {
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (!dx && !dy) continue;
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < kGrid && ny < kGrid && g[ny][nx] != Empty) ++n;
        }
    return n;
}

Grid Shape(Dice& dice) {
    Grid g{};
    // A body of its own proportions: wide or tall, top-heavy or bottom-heavy.
    const float rx = 4.5f + dice.Unit() * 3.5f, ry = 5.5f + dice.Unit() * 2.5f;
    const float cy = 10.5f + dice.Unit() * 1.5f;
    const float taper = dice.Unit() * 0.6f - 0.3f;
    for (int y = 2; y < kGrid - 1; ++y)
        for (int x = 1; x < kHalf; ++x) {
            // Measured from cell centres, with the row's width scaled by taper: at 0.3, a row ry
            // below cy is 1.3 times as wide and one ry above it 0.7 times.
            const float dx = (static_cast<float>(x) + 0.5f - kHalf) /
                             (rx * (1 + taper * (static_cast<float>(y) - cy) / ry));
            const float dy = (static_cast<float>(y) + 0.5f - cy) / ry;
            const float d = dx * dx + dy * dy;
            // Solid inside 0.75; from there to 1.25 a cell has a 55 % chance, which frays the
            // edge. Only that band uses up rolls.
            if (d < 0.75f || (d < 1.25f && dice.Unit() < 0.55f)) g[y][x] = Body;
        }
    // Smooth away lone cells and fill small holes.
    for (int pass = 0; pass < 2; ++pass) {
        // Decisions read g and go into a copy, so a cell changed earlier in the pass does not sway
        // its neighbours.
        Grid next = g;
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kHalf; ++x) {
                const int n = Neighbours(g, x, y);
                if (g[y][x] && n < 3) next[y][x] = Empty;
                if (!g[y][x] && n > 5) next[y][x] = Body;
            }
        g = next;
        Mirror(g);
    }
    // Limbs: legs at the bottom, sometimes arms at the sides.
    int lowest = 0;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kHalf; ++x)
            if (g[y][x]) lowest = y;
    const int legX = 3 + dice.Below(4);
    const int legLen = dice.Below(3);
    // Starts on the lowest row itself, so a leg takes 1 to 3 rows, cut off at the grid's foot.
    for (int y = lowest; y <= std::min(kGrid - 1, lowest + legLen); ++y) {
        g[y][legX] = Body;
        if (dice.Unit() < 0.6f) g[y][legX + 1] = Body;
    }
    if (dice.Unit() < 0.6f) {
        const int armY = 9 + dice.Below(4);
        int edge = 0;
        for (int x = 0; x < kHalf; ++x)
            if (g[armY][x]) {
                edge = x;
                break;
            }
        // Reaches 2 or 3 cells out from the body: edge 5 gives columns 3 to 4 or 2 to 4, with a
        // raised cell in column 2 one row up. An empty row leaves edge at 0 and draws nothing.
        for (int x = std::max(0, edge - 2 - dice.Below(2)); x < edge; ++x) g[armY][x] = Body;
        if (edge > 2) g[armY - 1][std::max(0, edge - 3)] = Body;
    }
    Mirror(g);
    return g;
}

int TopOf(const Grid& g, int x) {
    for (int y = 0; y < kGrid; ++y)
        if (g[y][x]) return y;
    // The horn loop then ends before its first step, since t - i is negative.
    return -1;
}

void Features(Grid& g, Dice& dice, bool armored) {
    // Measured before the horns go on, so a tall horn does not shift the face.
    int top = kGrid, bottom = 0;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
            if (g[y][x]) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    const int height = bottom - top + 1;
    // Horns or ears on the crown.
    if (dice.Unit() < 0.7f) {
        const int hx = 4 + dice.Below(4);
        const int t = TopOf(g, hx);
        const int len = 1 + dice.Below(3);
        for (int i = 1; i <= len && t - i >= 0; ++i)
            g[t - i][hx + (i == len && dice.Unit() < 0.5f ? -1 : 0)] = Horn;
    }
    // Belly.
    const int bellyTop = top + height / 2;
    // The left bound, column 8 or 7, is rolled anew for each row. Asking for 8 filled neighbours
    // keeps the belly off the body's edge.
    for (int y = bellyTop; y < bottom - 1; ++y)
        for (int x = kHalf - 2 - dice.Below(2); x < kHalf; ++x)
            if (g[y][x] == Body && Neighbours(g, x, y) == 8) g[y][x] = Belly;
    // Eyes: one big eye in the middle, or a pair.
    const int eyeY = top + std::max(2, height / 3);
    if (dice.Unit() < 0.3f) {
        // Two columns here become four once mirrored, with the pupil in columns 9 and 10.
        for (int y = eyeY - 1; y <= eyeY; ++y)
            for (int x = kHalf - 2; x < kHalf; ++x) g[y][x] = Eye;
        g[eyeY][kHalf - 1] = Pupil;
    } else {
        // A 2 by 2 eye with its pupil in the lower inner cell, so both pupils sit toward the
        // middle.
        const int ex = kHalf - 3 - dice.Below(2);
        g[eyeY - 1][ex] = Eye;
        g[eyeY][ex] = Pupil;
        g[eyeY][ex - 1] = Eye;
        g[eyeY - 1][ex - 1] = Eye;
    }
    // Mouth, with teeth now and then.
    const int mouthY = std::min(bottom - 2, eyeY + 2 + dice.Below(2));
    const int mouthW = 1 + dice.Below(3);
    for (int x = kHalf - mouthW; x < kHalf; ++x) g[mouthY][x] = Mouth;
    // With mouthW 1 the tooth takes the only cell and the mouth is all teeth.
    if (dice.Unit() < 0.6f) g[mouthY][kHalf - mouthW] = Tooth;
    if (armored) {
        // Helmet over the crown, a breastplate across the chest, rivets on both.
        for (int y = top; y < std::min(eyeY - 1, top + 3); ++y)
            for (int x = 0; x < kHalf; ++x)
                if (g[y][x] == Body) g[y][x] = Metal;
        for (int y = mouthY + 2; y < std::min(bottom, mouthY + 5); ++y)
            for (int x = 0; x < kHalf; ++x)
                if (g[y][x] == Body || g[y][x] == Belly) g[y][x] = Metal;
        // Columns 1, 4 and 7. The test for Metal keeps rivets off places the plates did not cover.
        for (int x = 1; x < kHalf; x += 3) {
            if (g[top + 1][x] == Metal) g[top + 1][x] = Rivet;
            if (mouthY + 3 < kGrid && g[mouthY + 3][x] == Metal) g[mouthY + 3][x] = Rivet;
        }
    }
    // The features were set on the left only, and the outline below is traced over the whole grid.
    Mirror(g);
    // Outline: empty cells that touch the creature.
    Grid out = g;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            if (g[y][x]) continue;
            // Reading g while writing to out keeps the outline one cell thick; diagonal contact
            // does not count.
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < kGrid && ny < kGrid && g[ny][nx] && g[ny][nx] != Outline) {
                    out[y][x] = Outline;
                    break;
                }
            }
        }
    g = out;
}

}  // namespace

/// `big` averaged down to `size` pixels square, each pixel the mean of the ones it covers (alpha weighted).
Bitmap Shrunk(const Bitmap& big, int size) {
    Bitmap small(size, size, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int x0 = x * big.width / size, x1 = std::max(x0 + 1, (x + 1) * big.width / size);
            const int y0 = y * big.height / size, y1 = std::max(y0 + 1, (y + 1) * big.height / size);
            double r = 0, g = 0, b = 0, a = 0;
            for (int v = y0; v < y1; ++v)
                for (int u = x0; u < x1; ++u) {
                    const std::uint32_t p = big.At(u, v);
                    const double alpha = p & 0xFF;
                    r += ((p >> 24) & 0xFF) * alpha;
                    g += ((p >> 16) & 0xFF) * alpha;
                    b += ((p >> 8) & 0xFF) * alpha;
                    a += alpha;
                }
            const double n = static_cast<double>((x1 - x0) * (y1 - y0));
            if (a <= 0) continue;
            const auto channel = [](double v) {
                return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0)));
            };
            small.At(x, y) =
                channel(r / a) << 24 | channel(g / a) << 16 | channel(b / a) << 8 | channel(a / n);
        }
    return small;
}

Bitmap GrowCreature(const std::string& id, bool armored, int size, std::uint32_t seed) {
    // Below one pixel a cell the grid would not fit: grown at one pixel a cell, then averaged down.
    if (size < kGrid) return Shrunk(GrowCreature(id, armored, kGrid, seed), std::max(1, size));
    Dice dice(Fnv1a(id) ^ (static_cast<std::uint64_t>(seed) << 32 | seed));
    Grid g = Shape(dice);
    Features(g, dice, armored);

    const float hue = dice.Unit();
    const Rgba body = FromHsv(hue, 0.55f + dice.Unit() * 0.3f, 0.75f + dice.Unit() * 0.2f);
    const Rgba belly = Mix(body, FromHsv(hue + 0.08f, 0.25f, 1.f), 0.55f);
    const Rgba horn = FromHsv(hue + 0.45f + dice.Unit() * 0.1f, 0.35f, 0.95f);
    const Rgba outline = FromHsv(hue, 0.7f, 0.18f);
    const Rgba metal = {0.66f, 0.70f, 0.76f, 1};
    const Rgba eyeWhite = {0.98f, 0.98f, 0.95f, 1};
    const Rgba pupil = armored ? Rgba{0.95f, 0.2f, 0.15f, 1} : Rgba{0.1f, 0.08f, 0.12f, 1};

    Bitmap bmp(size, size, 0);
    const int cell = std::max(1, size / kGrid);
    const int offset = (size - cell * kGrid) / 2;
    for (int cy = 0; cy < kGrid; ++cy)
        for (int cx = 0; cx < kGrid; ++cx) {
            const std::uint8_t c = g[cy][cx];
            if (c == Empty) continue;
            // Light from the top left: cells shade darker toward the bottom.
            const float light = 1.12f - 0.3f * static_cast<float>(cy) / kGrid;
            Rgba colour;
            switch (c) {
                case Body:
                    colour = Shade(body, light);
                    break;
                case Belly:
                    colour = Shade(belly, light);
                    break;
                case Eye:
                    colour = eyeWhite;
                    break;
                case Pupil:
                    colour = pupil;
                    break;
                case Mouth:
                    colour = {0.25f, 0.05f, 0.08f, 1};
                    break;
                case Tooth:
                    colour = eyeWhite;
                    break;
                case Horn:
                    colour = horn;
                    break;
                case Metal:
                    colour = Shade(metal, light);
                    break;
                case Rivet:
                    colour = {0.93f, 0.94f, 0.97f, 1};
                    break;
                default:
                    colour = outline;
                    break;
            }
            const int x0 = offset + cx * cell, y0 = offset + cy * cell;
            const std::uint32_t base = Pack(colour);
            const std::uint32_t hi = Pack(Shade(colour, 1.18f));
            const std::uint32_t lo = Pack(Shade(colour, 0.82f));
            const bool bevel = c != Outline && cell >= 6;
            for (int y = 0; y < cell; ++y)
                for (int x = 0; x < cell; ++x) {
                    std::uint32_t p = base;
                    // A bevel per cell gives the pixels a crafted, slightly raised look.
                    if (bevel && (y < cell / 6 || x < cell / 6)) p = hi;
                    if (bevel && (y >= cell - cell / 6 || x >= cell - cell / 6)) p = lo;
                    bmp.At(x0 + x, y0 + y) = p;
                }
        }
    return bmp;
}

Bitmap CreatureShadow(int width, int height) {
    Bitmap bmp(width, height, 0);
    const float cx = static_cast<float>(width) / 2, cy = static_cast<float>(height) / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - cx) / cx,
                        dy = (static_cast<float>(y) + 0.5f - cy) / cy;
            const float d = dx * dx + dy * dy;
            if (d >= 1) continue;
            // Squaring makes the rim fade gently: 0.55 in the middle, about 0.14 at d = 0.5 and 0
            // at d = 1.
            const float a = 0.55f * (1 - d) * (1 - d);
            bmp.At(x, y) = Pack({0.02f, 0.0f, 0.06f, a});
        }
    return bmp;
}

}  // namespace gorlanth
