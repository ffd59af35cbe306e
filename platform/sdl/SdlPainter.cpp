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
#include "platform/ui/PointerInput.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Slider.h"

namespace gorlanth::sdl {

namespace {

constexpr float kRadToDeg = 57.2957795f;
// Layouts of labels not drawn for this many frames are dropped (destroyed coins, hidden panels).
constexpr long long kLayoutLifetime = 300;

SDL_Color ColorOf(unsigned rgba) {
    return {static_cast<Uint8>(rgba >> 24), static_cast<Uint8>(rgba >> 16), static_cast<Uint8>(rgba >> 8),
            static_cast<Uint8>(rgba)};
}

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
      height_(height) {}

Painter::~Painter() {
    for (auto& [name, p] : pictures_)
        if (p.texture) SDL_DestroyTexture(p.texture);
}

Painter::Stats Painter::GetStats() const {
    Stats s = stats_;
    s.textRenders = text_.Renders();
    return s;
}

void Painter::Send(SDL_Texture* t, const SDL_Rect* src, const SDL_FRect& dst, double angle) {
    if (angle == 0)
        SDL_RenderCopyF(renderer_, t, src, &dst);
    else
        SDL_RenderCopyExF(renderer_, t, src, &dst, angle, nullptr, SDL_FLIP_NONE);
    ++stats_.drawCalls;
    if (record_) {
        DrawItem item{t, src == nullptr, src ? *src : SDL_Rect{}, dst, angle, {}, 0};
        SDL_GetTextureColorMod(t, &item.tint.r, &item.tint.g, &item.tint.b);
        SDL_GetTextureAlphaMod(t, &item.alpha);
        record_->push_back(item);
    }
}

Painter::Picture& Painter::PictureOf(const Sprite& sprite) {
    if (auto known = bySprite_.find(&sprite); known != bySprite_.end() && known->second.first == sprite.name)
        return *known->second.second;
    auto [it, inserted] = pictures_.try_emplace(sprite.name);
    bySprite_[&sprite] = {sprite.name, &it->second};
    Picture& p = it->second;
    if (!inserted) return p;
    Bitmap bmp = makePicture_ ? makePicture_(sprite) : Bitmap(1, 1, 0xFF00FFFFu);
    if (bmp.width <= 0 || bmp.height <= 0) return p;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(bmp.pixels.data(), bmp.width, bmp.height, 32,
                                                        bmp.width * 4, SDL_PIXELFORMAT_RGBA8888);
    if (!s) return p;
    p.texture = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    p.width = bmp.width;
    p.height = bmp.height;
    p.border = bmp.border;
    p.opaque = std::all_of(bmp.pixels.begin(), bmp.pixels.end(),
                           [](std::uint32_t px) { return (px & 0xFF) == 0xFF; });
    // Opaque pictures (the background) are copied, not blended: the cheapest full-screen pass there is.
    if (p.texture) SDL_SetTextureBlendMode(p.texture, p.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return p;
}

Painter::Picture& Painter::BuiltIn(const std::string& name, int w, int h) {
    return PictureOf(Sprite{name, w, h});
}

Painter::Placement Painter::Place(const UiNode& n, float l, float b, float r, float t) const {
    const UiAffine& m = n.world;
    const Vec2 centre = m.Apply({(l + r) / 2, (b + t) / 2});
    const float sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
    Placement p;
    p.cx = centre.x;
    p.cy = static_cast<float>(height_) - centre.y;
    p.w = (r - l) * sx;
    p.h = (t - b) * sy;
    p.angle = m.Rotated() ? -std::atan2(m.b, m.a) * kRadToDeg : 0.f;
    return p;
}

void Painter::Copy(const Picture& p, const Placement& at, SDL_Color tint, float alpha) {
    if (!p.texture || at.w <= 0 || at.h <= 0) return;
    const SDL_FRect dst{at.cx - at.w / 2, at.cy - at.h / 2, at.w, at.h};
    if (dst.x >= static_cast<float>(width_) || dst.y >= static_cast<float>(height_) || dst.x + dst.w <= 0 ||
        dst.y + dst.h <= 0)
        return;  // off the canvas: nothing to send
    const auto a = static_cast<Uint8>(std::clamp(alpha * static_cast<float>(tint.a), 0.f, 255.f));
    if (a == 0) return;  // faded out: nothing to see
    SDL_SetTextureColorMod(p.texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(p.texture, a);
    Send(p.texture, nullptr, dst, at.angle);
}

void Painter::CopyNineSlice(const Picture& p, const Placement& at, SDL_Color tint, float alpha, float fill) {
    if (!p.texture || at.w <= 0 || at.h <= 0) return;
    SDL_SetTextureColorMod(p.texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(p.texture,
                           static_cast<Uint8>(std::clamp(alpha * static_cast<float>(tint.a), 0.f, 255.f)));
    const float k = std::min({static_cast<float>(p.border), at.w / 2, at.h / 2});
    float x0 = at.cx - at.w / 2;
    const float y0 = at.cy - at.h / 2;
    float w = at.w * std::clamp(fill, 0.f, 1.f);
    if (w <= 0) return;
    // A fill narrower than both corners keeps its round ends and is cut at its right edge.
    const bool clip = w < 2 * k;
    const float drawW = clip ? 2 * k : w;
    if (clip) {
        SDL_Rect c{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(std::ceil(w)),
                   static_cast<int>(std::ceil(at.h))};
        SDL_RenderSetClipRect(renderer_, &c);
    }
    const int b = p.border;
    const int sx[4] = {0, b, p.width - b, p.width};
    const int sy[4] = {0, b, p.height - b, p.height};
    const float dx[4] = {x0, x0 + k, x0 + drawW - k, x0 + drawW};
    const float dy[4] = {y0, y0 + k, y0 + at.h - k, y0 + at.h};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const SDL_Rect src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
            const SDL_FRect dst{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
            if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) continue;
            Send(p.texture, &src, dst, 0);
        }
    if (clip) SDL_RenderSetClipRect(renderer_, nullptr);
}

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
            at.cy += 2;
            at.w *= 0.97f;
            at.h *= 0.97f;
        }
    }
    if (!img.sprite) {
        // A plain coloured rectangle.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, tint.r, tint.g, tint.b, static_cast<Uint8>(tint.a * n.opacity));
        const SDL_FRect r{at.cx - at.w / 2, at.cy - at.h / 2, at.w * std::clamp(img.fillAmount, 0.f, 1.f),
                          at.h};
        SDL_RenderFillRectF(renderer_, &r);
        ++stats_.drawCalls;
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
        SDL_SetTextureColorMod(p.texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(p.texture, static_cast<Uint8>(n.opacity * tint.a));
        const SDL_Rect src{0, 0, std::max(1, static_cast<int>(static_cast<float>(p.width) * f)), p.height};
        const SDL_FRect dst{at.cx - at.w / 2, at.cy - at.h / 2, at.w * f, at.h};
        Send(p.texture, &src, dst, 0);
        return;
    }
    Copy(p, at, tint, n.opacity);
}

const TextLayout& Painter::LayoutFor(const void* owner, std::uint64_t objectId, const std::string& text,
                                     int fontSize, float w, float h, int alignment, bool bold, bool rich,
                                     bool bestFit) {
    CachedLayout& c = layouts_[owner];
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
        Picture p{e.texture, e.width, e.height, 0, false};
        if (shadow & 0xFF) {
            Placement s = at;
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

void Painter::DrawLabel(const UiNode& n) {
    const Label& label = *n.label;
    if (label.text.empty()) return;
    const float w = n.right - n.left, h = n.top - n.bottom;
    const TextLayout& layout = LayoutFor(&label, n.object->Id(), label.text, label.fontSize, w, h,
                                         label.alignment, label.bold, label.richText, label.bestFit);
    DrawText(n, layout, n.left, n.top, label.color, n.opacity, label.bold, label.shadow, label.outline);
}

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
    const int textW = fonts_.Width(shown, size, false);
    const float scroll = empty ? 0 : std::max(0.f, static_cast<float>(textW) - w);
    const SDL_Rect clip{static_cast<int>(box.cx - box.w / 2 + pad), static_cast<int>(box.cy - box.h / 2),
                        static_cast<int>(box.w - 2 * pad), static_cast<int>(box.h)};
    SDL_RenderSetClipRect(renderer_, &clip);
    if (!shown.empty()) {
        const TextLayout& layout =
            LayoutFor(&f, n.object->Id(), shown, size, 1e6f, h, 0, false, false, false);
        DrawText(n, layout, n.left + pad - scroll, n.top, empty ? 0x8A87A0FFu : 0x1E1A33FFu, n.opacity, false,
                 0);
    }
    if (focused && static_cast<long long>(realTime * 2) % 2 == 0) {
        const float x = n.left + pad + (empty ? 0 : static_cast<float>(textW) - scroll) + 1;
        const float mid = (n.top + n.bottom) / 2, ch = static_cast<float>(size) * 0.6f;
        const Placement caret = Place(n, x, mid - ch, x + 2, mid + ch);
        SDL_SetRenderDrawColor(renderer_, 40, 30, 90, static_cast<Uint8>(255 * n.opacity));
        const SDL_FRect r{caret.cx - caret.w / 2, caret.cy - caret.h / 2, caret.w, caret.h};
        SDL_RenderFillRectF(renderer_, &r);
        ++stats_.drawCalls;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
}

void Painter::DrawDropdown(const UiNode& n) {
    const Dropdown& d = *n.dropdown;
    const Placement box = Place(n, n.left, n.bottom, n.right, n.top);
    CopyNineSlice(BuiltIn("field", 64, 64), box, {255, 255, 255, 255},
                  n.opacity * (d.interactable ? 1.f : 0.6f), 1);
    const float h = n.top - n.bottom, arrowW = h * 0.8f;
    std::string current =
        d.value >= 0 && d.value < static_cast<int>(d.options.size()) ? d.Caption(d.value) : "";
    const TextLayout& layout = LayoutFor(&d, n.object->Id(), current, d.fontSize,
                                         n.right - n.left - arrowW - 12, h, 0, false, false, true);
    DrawText(n, layout, n.left + 12, n.top, 0x1E1A33FFu, n.opacity, false, 0);
    const TextLayout& arrow = LayoutFor(&d.options, n.object->Id(), d.expanded ? "\u25B2" : "\u25BC",
                                        d.fontSize * 3 / 4, arrowW, h, 1, false, false, false);
    DrawText(n, arrow, n.right - arrowW, n.top, 0x4B3C8CFFu, n.opacity, false, 0);
}

void Painter::DrawOpenList(const UiNode& n) {
    const Dropdown& d = *n.dropdown;
    for (int i = 0; i < static_cast<int>(d.options.size()); ++i) {
        const PointerInput::Rect r = PointerInput::OptionRect(n, i);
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
        if (stats_.frames - it->second.seen > kLayoutLifetime)
            it = layouts_.erase(it);
        else
            ++it;
    }
}

void Painter::Paint(const Engine& engine, const PointerInput* input, bool alwaysClear) {
    ++stats_.frames;
    stats_.drawCalls = 0;
    CollectUiNodes(engine, engine.GameTime(), nodes_);
    bool covered = false;
    if (!alwaysClear && !nodes_.empty()) {
        // Skip the clear when the first thing drawn is an opaque picture over the whole canvas.
        for (const UiNode& n : nodes_) {
            if (!n.image && !n.label && !n.slider && !n.input && !n.dropdown) continue;
            if (n.image && n.image->sprite && n.opacity >= 1 && (n.image->color & 0xFF) == 0xFF &&
                !n.world.Rotated() && n.image->fillAmount >= 1) {
                const Picture& p = PictureOf(*n.image->sprite);
                const Vec2 lo = n.world.Apply({n.left, n.bottom}), hi = n.world.Apply({n.right, n.top});
                covered = p.opaque && p.border == 0 && lo.x <= 0 && lo.y <= 0 &&
                          hi.x >= static_cast<float>(width_) && hi.y >= static_cast<float>(height_);
            }
            break;
        }
    }
    if (!covered) {
        SDL_SetRenderDrawColor(renderer_, 12, 8, 24, 255);
        SDL_RenderClear(renderer_);
        ++stats_.clears;
    }
    const UiNode* openList = nullptr;
    const double realTime = engine.RealTime();
    for (const UiNode& n : nodes_) {
        if (n.image) DrawImage(n, input);
        if (n.slider) DrawSlider(n);
        if (n.input) DrawInput(n, input, realTime);
        if (n.dropdown) {
            DrawDropdown(n);
            if (n.dropdown->expanded) openList = &n;
        }
        if (n.label) DrawLabel(n);
    }
    if (openList) DrawOpenList(*openList);
    if (stats_.frames % 60 == 0) ForgetUnseenLayouts();
}

}  // namespace gorlanth::sdl
