// SPDX-License-Identifier: MIT
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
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
/// labels with their size tags, sliders, input fields and drop-downs, and the dimmed backdrop of each modal
/// layer. The canvas (y up, `width` by `height` units) maps one unit to one logical pixel of the renderer.
/// Pictures become textures once, on first use. Text runs come from a bounded cache, and a label is laid
/// out again only when its text, size or box changes.
/// A frame is first listed (every copy and fill as it would be sent), then sent. `PaintChanges` compares the
/// list with the last frame's and sends only what covers the pixels that differ, for targets that keep
/// their pixels from one frame to the next.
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
    /// Draws only the rectangles of the target (pixels, y down) where this frame differs from the last one
    /// painted, onto what that frame left; `Damage()` lists them, empty when nothing changed. The first
    /// frame, and the first after `Invalidate`, is drawn whole. Scaled or turned copies are never cut by a
    /// rectangle's edge (the software renderer samples a cut copy differently), so a rectangle grows to hold
    /// them whole.
    /// `keepsPixels` false (a window whose back buffer is lost at each present): the whole frame is drawn
    /// when anything changed and nothing at all otherwise.
    void PaintChanges(const Engine& engine, const PointerInput* input, bool keepsPixels,
                      bool alwaysClear = false);
    const std::vector<SDL_Rect>& Damage() const { return damage_; }
    /// The target lost its pixels (a new window surface): the next `PaintChanges` draws everything.
    void Invalidate() { whole_ = true; }
    Stats GetStats() const;

  private:
    struct Picture {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        int border = 0;
        bool opaque = false;
        std::uint64_t serial = 0;
    };
    /// One copy or fill of a frame, with everything that decides its pixels.
    struct Command {
        /// The object it draws and its place among that object's commands: how frames are matched up.
        std::uint64_t object = 0;
        std::uint32_t part = 0;
        bool fill = false;
        bool whole = true;
        bool clipped = false;
        /// Cut by a rectangle's edge it would sample differently: drawn only whole.
        bool scaled = false;
        bool opaque = false;
        SDL_Texture* texture = nullptr;
        std::uint64_t serial = 0;
        SDL_Rect src{};
        SDL_FRect dst{};
        double angle = 0;
        SDL_Color color{};  // colour and alpha modulation of a copy; the colour of a fill
        SDL_Rect clip{};
        /// The target pixels it may touch, clip included.
        SDL_Rect bounds{};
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
    /// A modal's dimmed backdrop over the whole canvas, under the modal's own picture.
    void DrawBackdrop(const UiNode& n);
    void DrawSlider(const UiNode& n);
    void DrawInput(const UiNode& n, const PointerInput* input, double realTime);
    /// A ring around the control the keyboard's focus is on.
    void DrawKeyFocus(const PointerInput& input);
    void DrawDropdown(const UiNode& n);
    void DrawOpenList(const UiNode& n);
    const TextLayout& LayoutFor(const void* owner, std::uint64_t objectId, const std::string& text,
                                int fontSize, float w, float h, int alignment, bool bold, bool rich,
                                bool bestFit);
    void ForgetUnseenLayouts();
    /// Lists the frame into `frame_` (nothing is sent).
    void Build(const Engine& engine, const PointerInput* input);
    void Emit(const Picture& p, const SDL_Rect* src, const SDL_FRect& dst, double angle, SDL_Color mod);
    void EmitFill(const SDL_FRect& r, SDL_Color color);
    void SendAll(bool alwaysClear);
    void Send(const Command& c, const SDL_Rect* area);
    void SetClip(const SDL_Rect* clip);
    /// Where this frame differs from `last_`; false when the lists cannot be matched up (draw everything).
    bool Compare(std::vector<SDL_Rect>& out);
    void GrowOverScaled(std::vector<SDL_Rect>& rects) const;
    bool Same(const Command& a, const Command& b) const;
    void Place(Command& c);

    SDL_Renderer* renderer_;
    FontSet& fonts_;
    TextCache text_;
    PictureMaker makePicture_;
    int width_;
    int height_;
    /// A picture is made for a name at a size: the same name asked at another size is another picture.
    using PictureKey = std::tuple<std::string, int, int>;
    std::map<PictureKey, Picture> pictures_;
    /// Sprites mostly live for the run: found by address without hashing their names every frame (the name
    /// and size are still compared, in case an address is reused).
    std::unordered_map<const Sprite*, std::pair<PictureKey, Picture*>> bySprite_;
    std::vector<DrawItem>* record_ = nullptr;
    std::unordered_map<const void*, CachedLayout> layouts_;
    std::vector<UiNode> nodes_;
    std::vector<Command> frame_;
    std::vector<Command> last_;
    std::vector<SDL_Rect> damage_;
    std::unordered_map<std::uint64_t, std::size_t> lastIndex_;
    std::vector<char> lastMatched_;
    /// The object whose commands are being listed, and how many it has so far.
    std::uint64_t object_ = 0;
    std::uint32_t part_ = 0;
    bool clipOn_ = false;
    SDL_Rect clip_{};
    /// What the renderer's clip is now, to spare calls.
    bool sentClipOn_ = false;
    SDL_Rect sentClip_{};
    bool whole_ = true;
    /// The renderer places upright copies and fills on whole pixels (cut, not rounded).
    bool wholePixels_ = false;
    std::uint64_t serials_ = 0;
    Stats stats_;
};

}  // namespace gorlanth::sdl
