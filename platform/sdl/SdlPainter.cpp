// SPDX-License-Identifier: MIT
#include "platform/sdl/SdlPainter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/Modal.h"
#include "platform/ui/PointerInput.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Slider.h"

namespace gorlanth::sdl {

namespace {

// Turns the engine's UI nodes into a list of draw commands and sends it to an SDL renderer, either
// whole or just where it differs from the frame before. Build walks the nodes; the Draw methods
// place pictures, text and rectangles on the canvas and append commands through Emit and EmitFill.
// Paint sends the full list, while PaintChanges has Compare set it against the previous one and
// redraws the changed rectangles. Both finish by swapping the two lists, so the next frame has
// something to compare with. Pictures and text layouts are cached between frames.
constexpr float kRadToDeg = 57.2957795f;
// Layouts of labels not drawn for this many frames are dropped (destroyed coins, hidden panels).
constexpr long long kLayoutLifetime = 300;

// Colours are packed with red in the top byte and alpha in the lowest: 0x1E1A33FF becomes {30, 26,
// 51, 255}. DrawText relies on this order when it tests the low byte of a shadow or outline.
SDL_Color ColorOf(unsigned rgba) {
    return {static_cast<Uint8>(rgba >> 24), static_cast<Uint8>(rgba >> 16), static_cast<Uint8>(rgba >> 8),
            static_cast<Uint8>(rgba)};
}

/// A copy's colour and alpha modulation: the tint, its alpha scaled by the node's opacity.
SDL_Color Modulation(SDL_Color tint, float alpha) {
    // Clamped before the cast, because turning an out-of-range float into a Uint8 is undefined. A
    // tint alpha of 204 at opacity 0.5 gives 102.
    return {tint.r, tint.g, tint.b,
            static_cast<Uint8>(std::clamp(alpha * static_cast<float>(tint.a), 0.f, 255.f))};
}

// Darkens the colour channels and leaves alpha alone, so a caller that also wants transparency
// sets it separately. A channel of 200 at 0.55 becomes 110.
SDL_Color Scaled(SDL_Color c, float f) {
    auto ch = [f](Uint8 v) { return static_cast<Uint8>(std::clamp(static_cast<float>(v) * f, 0.f, 255.f)); };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

}  // namespace

Painter::Painter(SDL_Renderer* renderer, FontSet& fonts, PictureMaker pictures, int width, int height)
    : renderer_(renderer),
      fonts_(fonts),
      text_(renderer, fonts),
      makePicture_(std::move(pictures)),
      width_(width),
      height_(height) {
    // If the query fails, wholePixels_ stays false and Same compares exact positions, which costs
    // some extra redrawing but cannot miss a change.
    SDL_RendererInfo info{};
    wholePixels_ =
        SDL_GetRendererInfo(renderer, &info) == 0 && info.name && SDL_strcmp(info.name, "software") == 0;
}

// pictures_ owns the textures; bySprite_ just points into it. SDL frees a renderer's textures
// along with the renderer, so the painter has to be destroyed first.
Painter::~Painter() {
    for (auto& [name, p] : pictures_)
        if (p.texture) SDL_DestroyTexture(p.texture);
}

// The text cache keeps its own count of renders, so it is copied in here at the moment of asking.
// drawCalls covers the latest frame, since Build sets it back to zero.
Painter::Stats Painter::GetStats() const {
    Stats s = stats_;
    s.textRenders = text_.Renders();
    return s;
}

// Looks first by the sprite's address, then by name and size. An address hit counts only while the
// stored key still matches, because a sprite can change its name or size and a freed address can
// be used again.
Painter::Picture& Painter::PictureOf(const Sprite& sprite) {
    PictureKey key{sprite.name, sprite.width, sprite.height};
    if (auto known = bySprite_.find(&sprite); known != bySprite_.end() && known->second.first == key)
        return *known->second.second;
    auto [it, inserted] = pictures_.try_emplace(key);
    // This keeps a pointer to the entry inside pictures_, so pictures_ must remain a container
    // whose elements stay in place as it grows, and entries must not be erased without clearing
    // bySprite_ too.
    bySprite_[&sprite] = {std::move(key), &it->second};
    Picture& p = it->second;
    // A picture is made once per name and size. If making it fails below, the entry stays without
    // a texture, later calls return it as it is, and the copying methods skip it.
    if (!inserted) return p;
    Bitmap bmp = makePicture_ ? makePicture_(sprite) : Bitmap(1, 1, 0xFF00FFFFu);
    if (bmp.width <= 0 || bmp.height <= 0) return p;
    // The surface borrows the bitmap's pixels rather than copying them, so bmp has to live until
    // the texture has been created. The pitch is in bytes: a picture 64 wide has rows of 256.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(bmp.pixels.data(), bmp.width, bmp.height, 32,
                                                        bmp.width * 4, SDL_PIXELFORMAT_RGBA8888);
    if (!s) return p;
    p.texture = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    // The serial tells textures apart when SDL hands out a freed texture's address again; Same
    // compares it together with the pointer.
    p.serial = ++serials_;
    p.width = bmp.width;
    p.height = bmp.height;
    p.border = bmp.border;
    // A single pixel with alpha below 255 makes the picture blended. SendAll also reads this flag
    // to decide whether a background hides the need for a clear.
    p.opaque = std::all_of(bmp.pixels.begin(), bmp.pixels.end(),
                           [](std::uint32_t px) { return (px & 0xFF) == 0xFF; });
    // Opaque pictures (the background) are copied, not blended: the cheapest full-screen pass there is.
    if (p.texture) SDL_SetTextureBlendMode(p.texture, p.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return p;
}

// The Sprite is a temporary, so different built-in names may arrive at the same address. The key
// check in PictureOf keeps one from being taken for another.
Painter::Picture& Painter::BuiltIn(const std::string& name, int w, int h) {
    return PictureOf(Sprite{name, w, h});
}

// Maps a rectangle in the node's own units to a centre, size and angle on the canvas. UI
// coordinates run upwards and SDL's run down, so y is flipped: on a canvas 1000 high, a centre at
// 900 lands at 100.
Painter::Placement Painter::Place(const UiNode& n, float l, float b, float r, float t) const {
    const UiAffine& m = n.world;
    const Vec2 centre = m.Apply({(l + r) / 2, (b + t) / 2});
    // The lengths of the transformed axes give the scale whatever the turn: a = 0, b = 2 still
    // doubles the width.
    const float sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
    Placement p;
    p.cx = centre.x;
    p.cy = static_cast<float>(height_) - centre.y;
    p.w = (r - l) * sx;
    p.h = (t - b) * sy;
    // The flipped y axis also reverses the turn: a = 0, b = 1 gives -90 degrees. An unturned node
    // gets exactly 0, which Send and Same test for to take their simpler paths.
    p.angle = m.Rotated() ? -std::atan2(m.b, m.a) * kRadToDeg : 0.f;
    return p;
}

// Draws a whole picture centred on the placement. A copy that is off the canvas or fully faded
// sends no command, so Compare finds it missing and has the place where it last stood redrawn.
void Painter::Copy(const Picture& p, const Placement& at, SDL_Color tint, float alpha) {
    if (!p.texture || at.w <= 0 || at.h <= 0) return;
    const SDL_FRect dst{at.cx - at.w / 2, at.cy - at.h / 2, at.w, at.h};
    if (dst.x >= static_cast<float>(width_) || dst.y >= static_cast<float>(height_) || dst.x + dst.w <= 0 ||
        dst.y + dst.h <= 0)
        return;  // off the canvas: nothing to send
    const SDL_Color mod = Modulation(tint, alpha);
    if (mod.a == 0) return;  // faded out: nothing to see
    Emit(p, nullptr, dst, at.angle, mod);
}

// Draws a bordered picture in nine pieces: the corners keep their size, the edges stretch one way
// and the middle both ways. fill shortens the result from the right, so a bar 200 wide at 0.5 is
// drawn 100 wide with both round ends.
void Painter::CopyNineSlice(const Picture& p, const Placement& at, SDL_Color tint, float alpha, float fill) {
    if (!p.texture || at.w <= 0 || at.h <= 0) return;
    const SDL_Color mod = Modulation(tint, alpha);
    // Corners shrink to half the box when it is small, so they meet without overlapping: a border
    // of 24 in a box 40 wide gives corners of 20.
    const float k = std::min({static_cast<float>(p.border), at.w / 2, at.h / 2});
    float x0 = at.cx - at.w / 2;
    const float y0 = at.cy - at.h / 2;
    float w = at.w * std::clamp(fill, 0.f, 1.f);
    if (w <= 0) return;
    // A fill narrower than both corners keeps its round ends and is cut at its right edge.
    const bool clip = w < 2 * k;
    // With corners of 20 and a fill 10 wide, the pieces are laid out 40 wide and the clip shows
    // the leftmost 10.
    const float drawW = clip ? 2 * k : w;
    if (clip) {
        SDL_Rect c{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(std::ceil(w)),
                   static_cast<int>(std::ceil(at.h))};
        clipOn_ = true;
        clip_ = c;
    }
    const int b = p.border;
    // Cut positions: the source uses the border in picture pixels, the destination the corner size
    // k. A picture 64 wide with border 16, drawn 200 wide, takes 0, 16, 48, 64 to 0, 16, 184, 200.
    const int sx[4] = {0, b, p.width - b, p.width};
    const int sy[4] = {0, b, p.height - b, p.height};
    const float dx[4] = {x0, x0 + k, x0 + drawW - k, x0 + drawW};
    const float dy[4] = {y0, y0 + k, y0 + at.h - k, y0 + at.h};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const SDL_Rect src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
            const SDL_FRect dst{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
            // Pieces vanish when the two corners fill the whole width or height, which leaves
            // nothing between them to stretch.
            if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) continue;
            Emit(p, &src, dst, 0, mod);
        }
    // The clip is switched off, not put back to an earlier one, so a caller that needs its own
    // clip must set it after this call, as DrawInput does.
    if (clip) clipOn_ = false;
}

// Button state first adjusts the tint and placement. Then one of four ways of drawing is chosen: a
// plain rectangle without a sprite, nine pieces for a bordered picture, a cut copy for a partial
// fill, or the whole picture.
void Painter::DrawImage(const UiNode& n, const PointerInput* input) {
    const Image& img = *n.image;
    SDL_Color tint = ColorOf(img.color);
    Placement at = Place(n, n.left, n.bottom, n.right, n.top);
    if (n.button) {
        if (!n.button->interactable) {
            // Dimmed and see-through: a player sees at once that it does nothing now.
            tint = Scaled(tint, 0.55f);
            tint.a = static_cast<Uint8>(tint.a * 0.8f);
        } else if (input && input->IsPressed(n.button)) {
            tint = Scaled(tint, 0.78f);
            // Canvas y grows downwards, so a pressed button sinks by two pixels. The size shrinks
            // about the centre: 200 wide becomes 194.
            at.cy += 2;
            at.w *= 0.97f;
            at.h *= 0.97f;
        }
    }
    if (!img.sprite) {
        // A plain coloured rectangle.
        const SDL_FRect r{at.cx - at.w / 2, at.cy - at.h / 2, at.w * std::clamp(img.fillAmount, 0.f, 1.f),
                          at.h};
        EmitFill(r, {tint.r, tint.g, tint.b, static_cast<Uint8>(tint.a * n.opacity)});
        return;
    }
    const Picture& p = PictureOf(*img.sprite);
    if (p.border > 0) {
        CopyNineSlice(p, at, tint, n.opacity, img.fillAmount);
        return;
    }
    if (img.fillAmount < 1) {
        const float f = std::clamp(img.fillAmount, 0.f, 1.f);
        if (f <= 0 || !p.texture) return;
        // Source and destination are cut by the same share, so the picture is uncovered rather
        // than squashed: at 0.25 a picture 64 wide gives its first 16 columns to a quarter of the
        // box. At least one column is taken, since a tiny fill would round to none.
        const SDL_Rect src{0, 0, std::max(1, static_cast<int>(static_cast<float>(p.width) * f)), p.height};
        const SDL_FRect dst{at.cx - at.w / 2, at.cy - at.h / 2, at.w * f, at.h};
        Emit(p, &src, dst, 0, {tint.r, tint.g, tint.b, static_cast<Uint8>(n.opacity * tint.a)});
        return;
    }
    Copy(p, at, tint, n.opacity);
}

// Keeps one layout per owner address and lays the text out again when an input differs. The object
// id catches a new object that took a destroyed one's address. The reference points into the
// cache, so use it before asking again for the same owner.
const TextLayout& Painter::LayoutFor(const void* owner, std::uint64_t objectId, const std::string& text,
                                     int fontSize, float w, float h, int alignment, bool bold, bool rich,
                                     bool bestFit) {
    CachedLayout& c = layouts_[owner];
    // Stamped on hits as well as misses; otherwise ForgetUnseenLayouts would drop layouts that are
    // still on screen.
    c.seen = stats_.frames;
    if (c.objectId == objectId && c.text == text && c.fontSize == fontSize && c.boxWidth == w &&
        c.boxHeight == h && c.alignment == alignment && c.bold == bold && c.rich == rich &&
        c.bestFit == bestFit && c.layout.lines > 0)
        return c.layout;
    c.objectId = objectId;
    c.text = text;
    c.fontSize = fontSize;
    c.boxWidth = w;
    c.boxHeight = h;
    c.alignment = alignment;
    c.bold = bold;
    c.rich = rich;
    c.bestFit = bestFit;
    c.layout = LayOutText(ParseRichText(text, fontSize, rich), w, h, alignment, bold, bestFit, fonts_);
    ++stats_.layouts;
    return c.layout;
}

// Draws the laid-out runs from the box's top left corner downwards. For each run the shadow goes
// first, then the outline, then the text, so the letters end up on top.
void Painter::DrawText(const UiNode& n, const TextLayout& layout, float boxLeft, float boxTop, unsigned color,
                       float alpha, bool bold, unsigned shadow, unsigned outline) {
    const SDL_Color tint = ColorOf(color);
    const SDL_Color shade = ColorOf(shadow);
    const SDL_Color rim = ColorOf(outline);
    for (const PlacedRun& run : layout.runs) {
        const TextCache::Entry& e = text_.Get(run.text, run.size, bold);
        if (!e.texture) continue;
        // The run's rectangle in the label's own units: x right, y up.
        const float l = boxLeft + run.x, t = boxTop - run.y;
        Placement at = Place(n, l, t - static_cast<float>(e.height), l + static_cast<float>(e.width), t);
        // Wraps the cached text texture as a borderless picture so that Copy can draw it. The text
        // cache still owns the texture, and its serial lets Same notice a replaced one.
        Picture p{e.texture, e.width, e.height, 0, false, e.serial};
        if (shadow & 0xFF) {
            Placement s = at;
            // Offsets are canvas pixels added after placing, so they do not turn or scale with the
            // label. Size 36 moves the shadow 2 right and about 2.6 down; small text still gets 1.
            s.cx += std::max(1.f, static_cast<float>(run.size) / 18.f);
            s.cy += std::max(1.f, static_cast<float>(run.size) / 14.f);
            Copy(p, s, shade, alpha);
        }
        if (outline & 0xFF) {
            // Four diagonal copies read as a rim at these sizes, at half the cost of eight.
            const float d = std::max(1.f, static_cast<float>(run.size) / 16.f);
            for (const auto& [ox, oy] : {std::pair{-d, -d}, {d, -d}, {-d, d}, {d, d}}) {
                Placement o = at;
                o.cx += ox;
                o.cy += oy;
                Copy(p, o, rim, alpha);
            }
        }
        Copy(p, at, tint, alpha);
    }
}

// An empty label returns before LayoutFor, so its old layout is no longer stamped and ages out of
// the cache.
void Painter::DrawLabel(const UiNode& n) {
    const Label& label = *n.label;
    if (label.text.empty()) return;
    const float w = n.right - n.left, h = n.top - n.bottom;
    const TextLayout& layout = LayoutFor(&label, n.object->Id(), label.text, label.fontSize, w, h,
                                         label.alignment, label.bold, label.richText, label.bestFit);
    DrawText(n, layout, n.left, n.top, label.color, n.opacity, label.bold, label.shadow, label.outline);
}

// Covers the whole canvas, not just the node's own box. Nodes are drawn in list order, so what
// came before the modal node is dimmed, while its own image and later nodes stay bright.
void Painter::DrawBackdrop(const UiNode& n) {
    const SDL_Color c = ColorOf(n.modal->dim);
    const auto alpha = static_cast<Uint8>(std::clamp(static_cast<float>(c.a) * n.opacity, 0.f, 255.f));
    if (alpha == 0) return;
    EmitFill({0, 0, static_cast<float>(width_), static_cast<float>(height_)}, {c.r, c.g, c.b, alpha});
}

// The bar's back and its fill share one placement, so they line up exactly. The knob is centred on
// the value and overhangs at both ends: on a slider from 0 to 200 at 0.25, a knob of 44 spans 28
// to 72.
void Painter::DrawSlider(const UiNode& n) {
    const Slider& s = *n.slider;
    const float h = n.top - n.bottom;
    const float trackH = std::min(h, 18.f);
    const float mid = (n.top + n.bottom) / 2;
    const float alpha = n.opacity * (s.interactable ? 1.f : 0.6f);
    const Placement track = Place(n, n.left, mid - trackH / 2, n.right, mid + trackH / 2);
    CopyNineSlice(BuiltIn("bar_back", 64, 64), track, {255, 255, 255, 255}, alpha, 1);
    CopyNineSlice(BuiltIn("slider_fill", 64, 64), track, {255, 255, 255, 255}, alpha, s.Normalized());
    const float knob = std::min(h, 44.f);
    const float x = n.left + (n.right - n.left) * s.Normalized();
    Copy(BuiltIn("slider_handle", 44, 44),
         Place(n, x - knob / 2, mid - knob / 2, x + knob / 2, mid + knob / 2), {255, 255, 255, 255}, alpha);
}

void Painter::DrawInput(const UiNode& n, const PointerInput* input, double realTime) {
    const InputField& f = *n.input;
    const Placement box = Place(n, n.left, n.bottom, n.right, n.top);
    const bool focused = input && input->Focused() == &f;
    CopyNineSlice(BuiltIn("field", 64, 64), box,
                  focused ? SDL_Color{255, 255, 255, 255} : SDL_Color{225, 225, 235, 255},
                  n.opacity * (f.interactable ? 1.f : 0.6f), 1);
    const bool empty = f.text.empty();
    const std::string& shown = empty ? f.placeholder : f.text;
    const float pad = 12;
    const float w = n.right - n.left - 2 * pad, h = n.top - n.bottom;
    // One line, never wrapped or shrunk: long text scrolls so its end (and the caret) stays in view.
    const int size = f.fontSize;
    // Measured with the same text, size and weight as the drawing below, so the scroll and the
    // caret agree with the letters.
    const int textW = fonts_.Width(shown, size, false);
    // Text 300 wide in a space of 200 shifts left by 100, which puts its end at the right edge. A
    // placeholder is not scrolled.
    const float scroll = empty ? 0 : std::max(0.f, static_cast<float>(textW) - w);
    const SDL_Rect clip{static_cast<int>(box.cx - box.w / 2 + pad), static_cast<int>(box.cy - box.h / 2),
                        static_cast<int>(box.w - 2 * pad), static_cast<int>(box.h)};
    // Emit and EmitFill copy this clip into the commands they append, so it holds for the text and
    // caret below. It must be off again before the next node is drawn.
    clipOn_ = true;
    clip_ = clip;
    if (!shown.empty()) {
        // The huge box width keeps the text from wrapping, which the scroll sum depends on since
        // it assumes a single line.
        const TextLayout& layout =
            LayoutFor(&f, n.object->Id(), shown, size, 1e6f, h, 0, false, false, false);
        DrawText(n, layout, n.left + pad - scroll, n.top, empty ? 0x8A87A0FFu : 0x1E1A33FFu, n.opacity, false,
                 0);
    }
    // Half-second steps, lit on the even ones: at 3.2 seconds the step is 6 and the caret shows,
    // at 3.7 it is 7 and hidden.
    if (focused && static_cast<long long>(realTime * 2) % 2 == 0) {
        const float x = n.left + pad + (empty ? 0 : static_cast<float>(textW) - scroll) + 1;
        const float mid = (n.top + n.bottom) / 2, ch = static_cast<float>(size) * 0.6f;
        const Placement caret = Place(n, x, mid - ch, x + 2, mid + ch);
        const SDL_FRect r{caret.cx - caret.w / 2, caret.cy - caret.h / 2, caret.w, caret.h};
        EmitFill(r, {40, 30, 90, static_cast<Uint8>(255 * n.opacity)});
    }
    clipOn_ = false;
}

void Painter::DrawDropdown(const UiNode& n) {
    const Dropdown& d = *n.dropdown;
    const Placement box = Place(n, n.left, n.bottom, n.right, n.top);
    CopyNineSlice(BuiltIn("field", 64, 64), box, {255, 255, 255, 255},
                  n.opacity * (d.interactable ? 1.f : 0.6f), 1);
    const float h = n.top - n.bottom, arrowW = h * 0.8f;
    // A value outside the options shows an empty box instead of reading past the list.
    std::string current =
        d.value >= 0 && d.value < static_cast<int>(d.options.size()) ? d.Caption(d.value) : "";
    const TextLayout& layout = LayoutFor(&d, n.object->Id(), current, d.fontSize,
                                         n.right - n.left - arrowW - 12, h, 0, false, false, true);
    DrawText(n, layout, n.left + 12, n.top, 0x1E1A33FFu, n.opacity, false, 0);
    // The address of the options list serves as a second cache key. Under the drop-down's own
    // address, caption and arrow would push each other out and both be laid out anew every frame.
    const TextLayout& arrow = LayoutFor(&d.options, n.object->Id(), d.expanded ? "\u25B2" : "\u25BC",
                                        d.fontSize * 3 / 4, arrowW, h, 1, false, false, false);
    DrawText(n, arrow, n.right - arrowW, n.top, 0x4B3C8CFFu, n.opacity, false, 0);
}

// Build calls this after the nodes and the focus ring, so the list lies over whatever is below it.
// The rows come from PointerInput::OptionRect, which keeps their geometry in one place.
void Painter::DrawOpenList(const UiNode& n) {
    const Dropdown& d = *n.dropdown;
    for (int i = 0; i < static_cast<int>(d.options.size()); ++i) {
        const PointerInput::Rect r = PointerInput::OptionRect(n, i);
        // A stand-alone node that is just moved to the row's corner, so Place and DrawText work on
        // rows as on ordinary nodes. The object is passed along for its id.
        UiNode row;
        row.world.tx = r.x;
        row.world.ty = r.y;
        row.left = 0;
        row.bottom = 0;
        row.right = r.w;
        row.top = r.h;
        row.object = n.object;
        const Placement at = Place(row, 0, 0, r.w, r.h);
        CopyNineSlice(BuiltIn("field", 64, 64), at,
                      i == d.value ? SDL_Color{200, 215, 255, 255} : SDL_Color{255, 255, 255, 255}, 1, 1);
        // Keyed per option row: each keeps its own layout.
        const TextLayout& layout = LayoutFor(&d.options[static_cast<std::size_t>(i)], n.object->Id(),
                                             d.Caption(i), d.fontSize, r.w - 24, r.h, 0, false, false, true);
        DrawText(row, layout, 12, r.h, 0x1E1A33FFu, 1, false, 0);
    }
}

void Painter::ForgetUnseenLayouts() {
    for (auto it = layouts_.begin(); it != layouts_.end();) {
        // A layout last used in frame 100 is due from frame 401. As Build calls this at multiples
        // of 60, it goes in frame 420.
        if (stats_.frames - it->second.seen > kLayoutLifetime)
            it = layouts_.erase(it);
        else
            ++it;
    }
}

namespace {

// Canvas pixels around a copy that linear filtering or a turn may still touch.
constexpr int kBleed = 2;
// Commands one object may send before frames are no longer matched up command by command.
constexpr std::uint32_t kMaxParts = 4096;
// The open list of a drop-down is listed under its own name, apart from the drop-down's box.
constexpr std::uint64_t kOpenList = 1ull << 50;
// More rectangles than this are merged; past this share of the canvas it is all drawn.
constexpr std::size_t kMaxRects = 8;
constexpr double kWholeShare = 0.5;

bool Empty(const SDL_Rect& r) {
    return r.w <= 0 || r.h <= 0;
}

// Strict comparisons: rectangles that merely share an edge do not meet, since they have no pixel
// in common. Merge uses a looser test on purpose of joining neighbours.
bool Meet(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool Holds(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Rectangles that do not meet give a width or height of 0, which Empty then recognises.
SDL_Rect Intersection(const SDL_Rect& a, const SDL_Rect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Widened before multiplying, so the product cannot overflow an int.
long long Area(const SDL_Rect& r) {
    return static_cast<long long>(r.w) * r.h;
}

/// Overlapping or touching rectangles become one; then the two whose union wastes least, until few are
/// left.
void Merge(std::vector<SDL_Rect>& rects) {
    // The search starts over after each merge, because the larger rectangle may now touch one that
    // was already passed and the erase has shifted the indices. It ends because each merge removes
    // a rectangle.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const SDL_Rect& a = rects[i];
                const SDL_Rect& b = rects[j];
                if (a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h) {
                    rects[i] = Union(a, b);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
    }
    while (rects.size() > kMaxRects) {
        std::size_t bi = 0, bj = 1;
        long long best = -1;
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                // Waste is the area the union adds beyond the two: 10 by 10 squares at x = 0 and x
                // = 30 have a union of 400, so 200 is wasted. A negative best means no pair has
                // been chosen yet.
                const long long waste = Area(Union(rects[i], rects[j])) - Area(rects[i]) - Area(rects[j]);
                if (best < 0 || waste < best) {
                    best = waste;
                    bi = i;
                    bj = j;
                }
            }
        rects[bi] = Union(rects[bi], rects[bj]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bj));
    }
}

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

bool SameColor(const SDL_Color& a, const SDL_Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

}  // namespace

// Tells whether two commands would draw the same pixels. The source rectangle is ignored for whole
// copies, and the clip for unclipped commands, because those fields may hold leftovers that have
// no effect.
bool Painter::Same(const Command& a, const Command& b) const {
    if (!(a.fill == b.fill && a.texture == b.texture && a.serial == b.serial && a.whole == b.whole &&
          (a.whole || SameRect(a.src, b.src)) && a.angle == b.angle && SameColor(a.color, b.color) &&
          a.clipped == b.clipped && (!a.clipped || SameRect(a.clip, b.clip))))
        return false;
    if (wholePixels_ && a.angle == 0) {
        // The software renderer cuts an upright copy's place to whole pixels: a monster breathing by a
        // fraction of a pixel a frame shows the same pixels until it crosses one.
        auto cut = [](float v) { return static_cast<int>(v); };
        return cut(a.dst.x) == cut(b.dst.x) && cut(a.dst.y) == cut(b.dst.y) && cut(a.dst.w) == cut(b.dst.w) &&
               cut(a.dst.h) == cut(b.dst.h);
    }
    return a.dst.x == b.dst.x && a.dst.y == b.dst.y && a.dst.w == b.dst.w && a.dst.h == b.dst.h;
}

void Painter::Place(Command& c) {
    float x0 = c.dst.x, y0 = c.dst.y, x1 = c.dst.x + c.dst.w, y1 = c.dst.y + c.dst.h;
    if (c.angle != 0) {
        // A turn about the centre: the box around the turned rectangle.
        const double rad = c.angle / kRadToDeg;
        const float cs = static_cast<float>(std::abs(std::cos(rad))),
                    sn = static_cast<float>(std::abs(std::sin(rad)));
        // Half the size of the upright box around the turned rectangle: 100 by 20 turned by 90
        // degrees gives 10 across and 50 down.
        const float hw = (c.dst.w * cs + c.dst.h * sn) / 2, hh = (c.dst.w * sn + c.dst.h * cs) / 2;
        const float mx = c.dst.x + c.dst.w / 2, my = c.dst.y + c.dst.h / 2;
        x0 = mx - hw;
        x1 = mx + hw;
        y0 = my - hh;
        y1 = my + hh;
    }
    const int ix0 = static_cast<int>(std::floor(x0)) - kBleed,
              iy0 = static_cast<int>(std::floor(y0)) - kBleed;
    const int ix1 = static_cast<int>(std::ceil(x1)) + kBleed, iy1 = static_cast<int>(std::ceil(y1)) + kBleed;
    SDL_Rect r = Intersection({ix0, iy0, ix1 - ix0, iy1 - iy0}, {0, 0, width_, height_});
    if (c.clipped) r = Intersection(r, c.clip);
    c.bounds = r;
}

void Painter::Emit(const Picture& p, const SDL_Rect* src, const SDL_FRect& dst, double angle, SDL_Color mod) {
    Command c;
    c.object = object_;
    // Object and part together identify a command from frame to frame. The number is taken even if
    // the command is dropped below for lying off the canvas, so the object's later parts keep
    // theirs.
    c.part = part_++;
    c.texture = p.texture;
    c.serial = p.serial;
    c.opaque = p.opaque;
    c.whole = src == nullptr;
    if (src) c.src = *src;
    c.dst = dst;
    c.angle = angle;
    c.color = mod;
    c.clipped = clipOn_;
    c.clip = clip_;
    const int sw = src ? src->w : p.width, sh = src ? src->h : p.height;
    // Marks copies that are turned or whose size differs from their source. GrowOverScaled has
    // these redrawn in full instead of cut at the edge of a changed rectangle.
    c.scaled = angle != 0 || dst.w != static_cast<float>(sw) || dst.h != static_cast<float>(sh);
    Place(c);
    if (!Empty(c.bounds)) frame_.push_back(c);
}

void Painter::EmitFill(const SDL_FRect& r, SDL_Color color) {
    Command c;
    c.object = object_;
    c.part = part_++;
    c.fill = true;
    c.dst = r;
    c.color = color;
    c.clipped = clipOn_;
    c.clip = clip_;
    Place(c);
    if (!Empty(c.bounds)) frame_.push_back(c);
}

// Remembers the clip last given to the renderer and skips repeats. Clip changes therefore have to
// go through here, or the remembered state would no longer match. Null means no clip.
void Painter::SetClip(const SDL_Rect* clip) {
    if (!clip && !sentClipOn_) return;
    if (clip && sentClipOn_ && SameRect(*clip, sentClip_)) return;
    SDL_RenderSetClipRect(renderer_, clip);
    sentClipOn_ = clip != nullptr;
    if (clip) sentClip_ = *clip;
}

void Painter::Send(const Command& c, const SDL_Rect* area) {
    SDL_Rect clip{};
    const SDL_Rect* use = nullptr;
    if (c.clipped || area) {
        // When the command has its own clip and a changed area is being redrawn, drawing is
        // limited to where both apply. If they do not overlap, nothing is sent or counted.
        clip = c.clipped && area ? Intersection(c.clip, *area) : c.clipped ? c.clip : *area;
        if (Empty(clip)) return;
        use = &clip;
    }
    SetClip(use);
    if (c.fill) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, c.color.r, c.color.g, c.color.b, c.color.a);
        SDL_RenderFillRectF(renderer_, &c.dst);
    } else {
        // Colour and alpha modulation belong to the texture and outlast the copy. The same texture
        // is drawn with different tints, such as a text's shadow and face, so both are set before
        // each copy.
        SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
        SDL_SetTextureAlphaMod(c.texture, c.color.a);
        const SDL_Rect* src = c.whole ? nullptr : &c.src;
        if (c.angle == 0)
            SDL_RenderCopyF(renderer_, c.texture, src, &c.dst);
        else
            SDL_RenderCopyExF(renderer_, c.texture, src, &c.dst, c.angle, nullptr, SDL_FLIP_NONE);
        if (record_)
            record_->push_back({c.texture,
                                c.whole,
                                c.src,
                                c.dst,
                                c.angle,
                                {c.color.r, c.color.g, c.color.b, 255},
                                c.color.a});
    }
    ++stats_.drawCalls;
}

// Fills frame_ without drawing. Node order is paint order, and within a node the label comes last,
// over its image or control. The frame counter goes up first because LayoutFor stamps layouts with
// it.
void Painter::Build(const Engine& engine, const PointerInput* input) {
    ++stats_.frames;
    stats_.drawCalls = 0;
    text_.BeginFrame();
    frame_.clear();
    clipOn_ = false;
    CollectUiNodes(engine, engine.GameTime(), nodes_);
    const UiNode* openList = nullptr;
    const double realTime = engine.RealTime();
    for (const UiNode& n : nodes_) {
        object_ = n.object ? n.object->Id() : 0;
        // Numbering restarts for each node, so an object that gains or loses a part does not shift
        // the identities of other objects' commands.
        part_ = 0;
        if (n.modal) DrawBackdrop(n);
        if (n.image) DrawImage(n, input);
        if (n.slider) DrawSlider(n);
        if (n.input) DrawInput(n, input, realTime);
        if (n.dropdown) {
            DrawDropdown(n);
            if (n.dropdown->expanded) openList = &n;
        }
        if (n.label) DrawLabel(n);
    }
    if (input) DrawKeyFocus(*input);
    if (openList) {
        object_ = kOpenList + (openList->object ? openList->object->Id() : 0);
        part_ = 0;
        DrawOpenList(*openList);
    }
    if (stats_.frames % 60 == 0) ForgetUnseenLayouts();
}

void Painter::DrawKeyFocus(const PointerInput& input) {
    const Component* focus = input.KeyFocusTarget();
    if (!focus) return;
    // Only in the top layer: a control a panel has since covered is not where the keys go.
    std::size_t first = 0;
    // Finds the last modal node, counting down without the unsigned index passing below zero.
    // Without a modal node, first stays 0 and the whole list is searched.
    for (std::size_t i = nodes_.size(); i-- > 0;)
        if (nodes_[i].modal) {
            first = i;
            break;
        }
    for (std::size_t i = first; i < nodes_.size(); ++i) {
        const UiNode& n = nodes_[i];
        if (n.button != focus && n.input != focus && n.dropdown != focus && n.slider != focus) continue;
        const float pad = 4, t = 3;
        const Placement box = Place(n, n.left - pad, n.bottom - pad, n.right + pad, n.top + pad);
        const float x = box.cx - box.w / 2, y = box.cy - box.h / 2;
        const SDL_Color ring{255, 226, 122, 255};
        // Four strips, 3 thick, run along the inside of a box set 4 units outside the control, so
        // the ring leaves the control itself uncovered.
        EmitFill({x, y, box.w, t}, ring);
        EmitFill({x, y + box.h - t, box.w, t}, ring);
        EmitFill({x, y, t, box.h}, ring);
        EmitFill({x + box.w - t, y, t, box.h}, ring);
        return;
    }
}

void Painter::SendAll(bool alwaysClear) {
    bool covered = false;
    if (!alwaysClear && !frame_.empty()) {
        // Skip the clear when the first thing drawn is an opaque picture over the whole canvas.
        const Command& c = frame_.front();
        // The clear may be skipped only if no old pixel can show through: an unturned, unclipped
        // whole picture, opaque in itself and in its modulation, reaching all four canvas edges.
        covered = !c.fill && c.opaque && c.whole && !c.clipped && c.angle == 0 && c.color.a == 255 &&
                  c.dst.x <= 0 && c.dst.y <= 0 && c.dst.x + c.dst.w >= static_cast<float>(width_) &&
                  c.dst.y + c.dst.h >= static_cast<float>(height_);
    }
    SetClip(nullptr);
    if (!covered) {
        SDL_SetRenderDrawColor(renderer_, 12, 8, 24, 255);
        SDL_RenderClear(renderer_);
        ++stats_.clears;
    }
    for (const Command& c : frame_) Send(c, nullptr);
    SetClip(nullptr);
}

// Draws the full frame whatever changed and reports the whole canvas as damaged. Storing the list
// as last_ lets a following PaintChanges compare against it.
void Painter::Paint(const Engine& engine, const PointerInput* input, bool alwaysClear) {
    Build(engine, input);
    SendAll(alwaysClear);
    damage_.assign(1, SDL_Rect{0, 0, width_, height_});
    std::swap(last_, frame_);
    whole_ = false;
}

// Collects the areas that differ from the last frame, or returns false if the lists cannot be
// matched and the canvas must be drawn whole. A changed command adds its old and new bounds, so a
// moved picture is also wiped from where it was.
bool Painter::Compare(std::vector<SDL_Rect>& out) {
    auto add = [&out](const Command& c) { out.push_back(c.bounds); };
    // The part takes the low 12 bits, which is why parts from kMaxParts (4096) up are refused:
    // they would spill into the object's bits. Object 3, part 5 gives 12293.
    auto key = [](const Command& c) { return (c.object << 12) | c.part; };
    if (last_.size() == frame_.size()) {
        bool aligned = true;
        for (std::size_t i = 0; i < frame_.size() && aligned; ++i)
            aligned = frame_[i].object == last_[i].object && frame_[i].part == last_[i].part;
        if (aligned) {
            for (std::size_t i = 0; i < frame_.size(); ++i)
                if (!Same(frame_[i], last_[i])) {
                    add(last_[i]);
                    add(frame_[i]);
                }
            return true;
        }
    }
    // Objects came or went: match commands by object and place, which must keep their order.
    lastIndex_.clear();
    for (std::size_t j = 0; j < last_.size(); ++j) {
        if (last_[j].part >= kMaxParts) return false;
        lastIndex_[key(last_[j])] = j;
    }
    lastMatched_.assign(last_.size(), 0);
    std::ptrdiff_t previous = -1;
    for (const Command& c : frame_) {
        if (c.part >= kMaxParts) return false;
        const auto it = lastIndex_.find(key(c));
        if (it == lastIndex_.end()) {
            add(c);
            continue;
        }
        const auto j = static_cast<std::ptrdiff_t>(it->second);
        // Matches must move forward through the old list. If A, B became B, A, the indices run 1,
        // 0 and this returns false, because where the two overlap the pixels depend on order even
        // though neither command changed.
        if (j <= previous) return false;  // drawn in another order
        previous = j;
        lastMatched_[it->second] = 1;
        if (!Same(c, last_[it->second])) {
            add(last_[it->second]);
            add(c);
        }
    }
    // Old commands without a partner have gone from the screen, so their last place must be
    // redrawn.
    for (std::size_t j = 0; j < last_.size(); ++j)
        if (!lastMatched_[j]) add(last_[j]);
    return true;
}

void Painter::GrowOverScaled(std::vector<SDL_Rect>& rects) const {
    // Repeats until nothing grows, since a larger rectangle may reach another scaled copy: 0 to 50
    // meeting one at 40 to 100 becomes 0 to 100. It ends because bounds stay within the canvas.
    for (bool grew = true; grew;) {
        grew = false;
        for (SDL_Rect& r : rects)
            for (const Command& c : frame_)
                if (c.scaled && Meet(c.bounds, r) && !Holds(r, c.bounds)) {
                    r = Union(r, c.bounds);
                    grew = true;
                }
        if (grew) Merge(rects);
    }
}

// keepsPixels says that the target still holds the previous frame. If it does not, one change
// means sending everything. With no change, nothing is drawn and damage_ stays empty.
void Painter::PaintChanges(const Engine& engine, const PointerInput* input, bool keepsPixels,
                           bool alwaysClear) {
    Build(engine, input);
    damage_.clear();
    // With whole_ set, Compare is not run at all. When Compare gives up, the areas it had gathered
    // so far are replaced below by the full canvas.
    bool whole = whole_ || !Compare(damage_);
    if (!whole && keepsPixels && !damage_.empty()) {
        Merge(damage_);
        GrowOverScaled(damage_);
        long long area = 0;
        for (const SDL_Rect& r : damage_) area += Area(r);
        // On a canvas of 1000 by 2000, more than 1,000,000 changed pixels means a whole redraw;
        // exactly half is still done in parts.
        whole = static_cast<double>(area) > kWholeShare * width_ * height_;
    }
    if (whole || (!keepsPixels && !damage_.empty())) {
        SendAll(alwaysClear);
        damage_.assign(1, SDL_Rect{0, 0, width_, height_});
    } else {
        for (const SDL_Rect& r : damage_) {
            // Each rectangle is drawn afresh from the bottom, as the whole frame would be.
            SetClip(&r);
            // Without blending, the background colour replaces the old pixels outright. It is the
            // same colour SendAll clears with, so a partial redraw matches a full one.
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, 12, 8, 24, 255);
            SDL_RenderFillRect(renderer_, &r);
            // The list is walked in its original order, skipping commands that do not reach the
            // rectangle. Unchanged ones that do reach it are sent again, because the fill above
            // wiped them there.
            for (const Command& c : frame_)
                if (Meet(c.bounds, r)) Send(c, &r);
        }
        SetClip(nullptr);
    }
    // Swapped even when nothing was drawn, so the next comparison is with the latest list. The old
    // storage is reused, as Build clears frame_ before filling it.
    std::swap(last_, frame_);
    whole_ = false;
}

}  // namespace gorlanth::sdl
