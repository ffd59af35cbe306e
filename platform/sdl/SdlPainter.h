#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sdl/SdlText.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiTree.h"

namespace gorlanth {
class Engine;
class PointerInput;
}  // namespace gorlanth

namespace gorlanth::sdl {

/// Draws the shown UI tree with an SDL renderer, back to front in canvas sorting order: pictures (tint,
/// opacity, size, turn, fill), rounded panels and buttons in nine pieces with pressed and disabled looks,
/// labels with their size tags, sliders, input fields and drop-downs. The canvas (y up, `width` by
/// `height` units) maps one unit to one logical pixel of the renderer.
/// Pictures become textures once, on first use. Text runs come from a bounded cache, and a label is laid
/// out again only when its text, size or box changes.
class Painter {
  public:
    using PictureMaker = std::function<Bitmap(const Sprite&)>;

    struct Stats {
        long long frames = 0;
        /// Labels laid out (first sight or a change).
        long long layouts = 0;
        /// Text runs rendered into textures (cache misses).
        long long textRenders = 0;
        /// Copies sent to the renderer in the last frame.
        int drawCalls = 0;
        /// Times the whole target was cleared.
        long long clears = 0;
    };

    /// One copy sent to the renderer, as it was sent: for replaying a frame without the game (the bench's
    /// bare loop).
    struct DrawItem {
        SDL_Texture* texture;
        bool whole;
        SDL_Rect src;
        SDL_FRect dst;
        double angle;
        SDL_Color tint;
        Uint8 alpha;
    };
    /// Appends every copy of the following frames to `items` (nullptr: stop). Not owned.
    void Record(std::vector<DrawItem>* items) { record_ = items; }

    /// Nothing is owned; all outlive the painter.
    Painter(SDL_Renderer* renderer, FontSet& fonts, PictureMaker pictures, int width, int height);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    /// Draws one frame (no present). The target is cleared first unless a picture that covers the whole
    /// canvas without transparency is drawn first anyway; `alwaysClear` for targets with letterbox bars.
    void Paint(const Engine& engine, const PointerInput* input, bool alwaysClear = false);
    Stats GetStats() const;

  private:
    struct Picture {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        int border = 0;
        bool opaque = false;
    };
    struct Placement {
        float cx, cy;  // centre on the target, y down
        float w, h;
        float angle;  // degrees clockwise on the target
    };
    struct CachedLayout {
        std::uint64_t objectId = 0;
        std::string text;
        int fontSize = 0;
        float boxWidth = 0, boxHeight = 0;
        int alignment = 0;
        bool bold = false, rich = false, bestFit = false;
        TextLayout layout;
        long long seen = 0;
    };

    Picture& PictureOf(const Sprite& sprite);
    Picture& BuiltIn(const std::string& name, int w, int h);
    Placement Place(const UiNode& n, float l, float b, float r, float t) const;
    void Copy(const Picture& p, const Placement& at, SDL_Color tint, float alpha);
    void CopyNineSlice(const Picture& p, const Placement& at, SDL_Color tint, float alpha, float fill);
    void DrawImage(const UiNode& n, const PointerInput* input);
    void DrawText(const UiNode& n, const TextLayout& layout, float boxLeft, float boxTop, unsigned color,
                  float alpha, bool bold, unsigned shadow, unsigned outline = 0);
    void DrawLabel(const UiNode& n);
    void DrawSlider(const UiNode& n);
    void DrawInput(const UiNode& n, const PointerInput* input, double realTime);
    void DrawDropdown(const UiNode& n);
    void DrawOpenList(const UiNode& n);
    const TextLayout& LayoutFor(const void* owner, std::uint64_t objectId, const std::string& text,
                                int fontSize, float w, float h, int alignment, bool bold, bool rich,
                                bool bestFit);
    void ForgetUnseenLayouts();

    SDL_Renderer* renderer_;
    FontSet& fonts_;
    TextCache text_;
    PictureMaker makePicture_;
    int width_;
    int height_;
    void Send(SDL_Texture* t, const SDL_Rect* src, const SDL_FRect& dst, double angle);
    std::unordered_map<std::string, Picture> pictures_;
    /// Sprites mostly live for the run: found by address without hashing their names every frame (the name
    /// is still compared, in case an address is reused).
    std::unordered_map<const Sprite*, std::pair<std::string, Picture*>> bySprite_;
    std::vector<DrawItem>* record_ = nullptr;
    std::unordered_map<const void*, CachedLayout> layouts_;
    std::vector<UiNode> nodes_;
    Stats stats_;
};

}  // namespace gorlanth::sdl
