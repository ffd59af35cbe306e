// SPDX-License-Identifier: MIT
#include "platform/sdl/SdlBackEnd.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/FramePresenter.h"
#include "platform/log/DebugLog.h"
#include "platform/sdl/SdlDisplay.h"
#include "platform/ui/PointerInput.h"
#include "platform/ui/Screen.h"
#include "platform/util/WholeFile.h"

namespace gorlanth::sdl {

namespace {

/// An SDL stream that appends what is written to `bytes` (which must outlive it); closing frees it.
SDL_RWops* MemoryWriter(std::string& bytes) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &bytes;
    rw->size = [](SDL_RWops* self) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
    };
    // Only appending is needed by the encoder; a seek answers where the end is.
    rw->seek = [](SDL_RWops* self, Sint64 offset, int whence) -> Sint64 {
        const auto size = static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
        if ((whence == RW_SEEK_CUR || whence == RW_SEEK_END) && offset == 0) return size;
        if (whence == RW_SEEK_SET && offset == size) return size;
        return SDL_SetError("the picture is written from start to end");
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        static_cast<std::string*>(self->hidden.unknown.data1)
            ->append(static_cast<const char*>(data), size * count);
        return count;
    };
    rw->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    return rw;
}

std::string FontPath(const WindowOptions& options) {
    return options.font ? options.font->string() : std::string(kDefaultFont);
}

/// The canvas point (y up) under a logical renderer point (y down).
Vec2 ToCanvas(float x, float y) {
    return {x, static_cast<float>(kScreenHeight) - y};
}

/// Where the canvas lies in a window of `w` by `h`: scaled to fit, centred, bars beside it.
struct Letterbox {
    SDL_Rect at;
    float scale;
    bool unscaled;
};

Letterbox Fit(int w, int h) {
    const float scale = std::min(static_cast<float>(w) / static_cast<float>(kScreenWidth),
                                 static_cast<float>(h) / static_cast<float>(kScreenHeight));
    const int bw = std::max(1, static_cast<int>(std::lround(static_cast<float>(kScreenWidth) * scale)));
    const int bh = std::max(1, static_cast<int>(std::lround(static_cast<float>(kScreenHeight) * scale)));
    return {{(w - bw) / 2, (h - bh) / 2, bw, bh}, scale, bw == kScreenWidth && bh == kScreenHeight};
}

class Window : public GameWindow, public FramePresenter {
  public:
    explicit Window(ArtSource art) : art_(std::move(art)) {}

    ~Window() override {
        painter_.reset();
        fonts_.reset();
        audio_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (canvas_) SDL_FreeSurface(canvas_);
        if (window_) SDL_DestroyWindow(window_);
        // The video subsystem stays up until the process ends: quitting it unloads the libraries SDL
        // loaded for it (D-Bus, GL), which then leave allocations no tool can name.
    }

    /// Empty on success, else why there is no window; only where a display is missing does it say to play
    /// without one: a missing font is not mended by --headless.
    std::string Open(const WindowOptions& options) {
        const std::string noDisplay = "\nRun with --headless to play without a window.";
        // The name a desktop file's StartupWMClass= and the shell match the window by, whatever the program
        // file is called; SDL reads it from the environment, where a name the user set stays.
        ::setenv("SDL_VIDEO_X11_WMCLASS", "gorlanth", 0);
        ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", "gorlanth", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return SDL_GetError() + noDisplay;
        videoUp_ = true;
        // With no display SDL falls back to drivers that show nothing; those only when asked for by name.
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && (!asked || driver != asked))
            return "no display found (no X11 or Wayland display; DISPLAY is " +
                   std::string(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "not set") + ")" + noDisplay;
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        // Touch and mouse stay apart: fingers arrive as fingers, the mouse as the mouse.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        window_ = SDL_CreateWindow("Gorlanth", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth,
                                   kScreenHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) return SDL_GetError() + noDisplay;
        SDL_SetWindowMinimumSize(window_, kScreenWidth / 3, kScreenHeight / 3);
        SetIcon();
        if (DrawsInSoftware(window_)) OpenCanvas();
        if (!canvas_) {
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
            if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
            if (!renderer_) return SDL_GetError();
            SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kScreenHeight);
        }
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        try {
            fonts_ = std::make_unique<FontSet>(FontPath(options));
        } catch (const std::exception& e) {
            return e.what();
        }
        painter_ = std::make_unique<Painter>(renderer_, *fonts_, art_.pictures, kScreenWidth, kScreenHeight);
        audio_ = std::make_unique<SdlAudio>(art_.sounds, art_.helperThreads);
        audio_->Prepare(art_.preparedSounds);
        DebugLog::Get().Info(std::string("Window open: renderer ") + (info.name ? info.name : "?") +
                             (canvas_ ? " on the window's surface" : "") +
                             (vsync_ ? ", vsync" : ", no vsync"));
        return {};
    }

    AudioOutput* Audio() override { return audio_.get(); }

    void Attach(Engine& engine) override {
        engine_ = &engine;
        input_ = std::make_unique<PointerInput>(engine);
        engine.SetPresenter(this);
    }

    bool PumpEvents() override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) Handle(e);
        if (input_) {
            // The on-screen keyboard and text events follow the field in focus.
            const bool editing = input_->Focused() != nullptr;
            if (editing != textInput_) {
                editing ? SDL_StartTextInput() : SDL_StopTextInput();
                textInput_ = editing;
            }
        }
        audio_->Poll();
        return !closed_;
    }

    void Present(Engine& engine) override {
        if (minimized_) return;
        if (canvas_) {
            if (!PresentCanvas(engine)) return;
        } else {
            // The back buffer is lost at each present: a frame is drawn whole, or not at all when it would
            // show the same pixels as the one on screen.
            painter_->PaintChanges(engine, input_.get(), false, true);
            if (painter_->Damage().empty()) return;
            SDL_RenderPresent(renderer_);
        }
        if (!presented_) {
            presented_ = true;
            DebugLog::Get().Info("First frame on screen");
        }
    }

  private:
    /// The software screen: the canvas is drawn by SDL's software renderer into a surface of our own, which
    /// keeps its pixels, so a frame redraws only what changed and shows only that.
    /// The game's own icon on the window, for the task bar and the switcher.
    void SetIcon() {
        if (!art_.pictures) return;
        const Bitmap icon = art_.pictures(Sprite{"app_icon", 64, 64});
        if (icon.width <= 0 || icon.pixels.empty()) return;
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon.pixels.data()), icon.width,
                                               icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA8888);
        if (!surface) return;
        SDL_SetWindowIcon(window_, surface);
        SDL_FreeSurface(surface);
    }

    void OpenCanvas() {
        // The window's surface as the X server's shared memory, not a texture of yet another renderer.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_Surface* shown = SDL_GetWindowSurface(window_);
        if (!shown) return;
        const Uint32 format =
            shown->format->BitsPerPixel == 32 ? shown->format->format : Uint32{SDL_PIXELFORMAT_ARGB8888};
        canvas_ = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, format);
        if (!canvas_) return;
        SDL_SetSurfaceBlendMode(canvas_, SDL_BLENDMODE_NONE);
        renderer_ = SDL_CreateSoftwareRenderer(canvas_);
        if (!renderer_) {
            SDL_FreeSurface(canvas_);
            canvas_ = nullptr;
        }
    }

    /// False when nothing changed on screen.
    bool PresentCanvas(Engine& engine) {
        SDL_Surface* shown = SDL_GetWindowSurface(window_);
        if (!shown) return false;
        const bool fresh = shown != shown_ || shown->w != shownW_ || shown->h != shownH_;
        if (fresh) {
            shown_ = shown;
            shownW_ = shown->w;
            shownH_ = shown->h;
            showAll_ = true;
        }
        painter_->PaintChanges(engine, input_.get(), true);
        const std::vector<SDL_Rect>& damage = painter_->Damage();
        if (damage.empty() && !showAll_) return false;
        const Letterbox box = Fit(shown->w, shown->h);
        if (showAll_) {
            SDL_FillRect(shown, nullptr, SDL_MapRGB(shown->format, 12, 8, 24));
            Show(shown, box, nullptr);
            SDL_UpdateWindowSurface(window_);
            showAll_ = false;
            return true;
        }
        if (!box.unscaled) {
            // Scaled in parts, the seams would sample differently from the whole: the canvas goes whole.
            Show(shown, box, nullptr);
            SDL_UpdateWindowSurfaceRects(window_, &box.at, 1);
            return true;
        }
        changed_.clear();
        for (const SDL_Rect& r : damage) {
            Show(shown, box, &r);
            changed_.push_back({r.x + box.at.x, r.y + box.at.y, r.w, r.h});
        }
        SDL_UpdateWindowSurfaceRects(window_, changed_.data(), static_cast<int>(changed_.size()));
        return true;
    }

    /// Copies the canvas (or one rectangle of it) to where it shows in the window's surface.
    void Show(SDL_Surface* shown, const Letterbox& box, const SDL_Rect* part) {
        if (box.unscaled) {
            SDL_Rect to{box.at.x + (part ? part->x : 0), box.at.y + (part ? part->y : 0), 0, 0};
            SDL_BlitSurface(canvas_, part, shown, &to);
        } else if (shown->format->format == canvas_->format->format) {
            SDL_Rect to = box.at;
            SDL_SoftStretchLinear(canvas_, nullptr, shown, &to);
        } else {
            SDL_Rect to = box.at;
            SDL_BlitScaled(canvas_, nullptr, shown, &to);
        }
    }

    /// A window point (y down) on the canvas, for the software screen, which has no renderer to map it.
    Vec2 WindowToCanvas(float x, float y) const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        const Letterbox box = Fit(w, h);
        return ToCanvas((x - static_cast<float>(box.at.x)) / box.scale,
                        (y - static_cast<float>(box.at.y)) / box.scale);
    }

    /// The canvas point under a mouse event's point: the accelerated renderer has already made it logical.
    Vec2 MouseToCanvas(int x, int y) const {
        if (canvas_) return WindowToCanvas(static_cast<float>(x), static_cast<float>(y));
        return ToCanvas(static_cast<float>(x), static_cast<float>(y));
    }

    void SetMinimized(bool minimized) {
        if (minimized == minimized_) return;
        minimized_ = minimized;
        if (!minimized && painter_) Repaint();
        if (engine_) engine_->SetPaused(minimized);
    }

    /// The window lost what it showed (uncovered, resized, restored): the next frame shows everything.
    void Repaint() {
        if (painter_) painter_->Invalidate();
        showAll_ = true;
    }

    void Handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                closed_ = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN)
                    SetMinimized(true);
                else if (e.window.event == SDL_WINDOWEVENT_RESTORED ||
                         e.window.event == SDL_WINDOWEVENT_SHOWN ||
                         e.window.event == SDL_WINDOWEVENT_MAXIMIZED)
                    SetMinimized(false);
                else if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                    closed_ = true;
                else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                         e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    Repaint();
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID && input_)
                    input_->PointerDown(-1, MouseToCanvas(e.button.x, e.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID && input_)
                    input_->PointerUp(-1, MouseToCanvas(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID && input_)
                    input_->PointerMove(-1, MouseToCanvas(e.motion.x, e.motion.y));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION:
                Finger(e.tfinger, e.type);
                break;
            case SDL_TEXTINPUT:
                if (input_) input_->Text(e.text.text);
                break;
            case SDL_KEYDOWN:
                Key(e.key);
                break;
            default:
                break;
        }
    }

    void Finger(const SDL_TouchFingerEvent& f, Uint32 type) {
        if (!input_) return;
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        const float wx = f.x * static_cast<float>(w), wy = f.y * static_cast<float>(h);
        float lx = 0, ly = 0;
        if (!canvas_)
            SDL_RenderWindowToLogical(renderer_, static_cast<int>(wx), static_cast<int>(wy), &lx, &ly);
        const int id = static_cast<int>(f.fingerId & 0x7FFFFFFF);
        const Vec2 at = canvas_ ? WindowToCanvas(wx, wy) : ToCanvas(lx, ly);
        if (type == SDL_FINGERDOWN)
            input_->PointerDown(id, at);
        else if (type == SDL_FINGERUP)
            input_->PointerUp(id, at);
        else
            input_->PointerMove(id, at);
    }

    void Key(const SDL_KeyboardEvent& k) {
        // A held key repeats only for deleting: a held Space is not an auto-clicker.
        if (!input_ || (k.repeat && k.keysym.sym != SDLK_BACKSPACE)) return;
        // Keys leave here as the platform's own: the game never sees an SDL type.
        switch (k.keysym.sym) {
            case SDLK_BACKSPACE:
                input_->KeyPress(gorlanth::Key::Backspace);
                break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                input_->KeyPress(gorlanth::Key::Enter);
                break;
            case SDLK_ESCAPE:
                input_->KeyPress(gorlanth::Key::Escape);
                break;
            case SDLK_SPACE:
                input_->KeyPress(gorlanth::Key::Space);
                break;
            case SDLK_TAB:
                input_->KeyPress((k.keysym.mod & KMOD_SHIFT) ? gorlanth::Key::BackTab : gorlanth::Key::Tab);
                break;
            case SDLK_v:
                if ((k.keysym.mod & KMOD_CTRL) && input_->Focused()) {
                    if (char* clip = SDL_GetClipboardText()) {
                        input_->Text(clip);
                        SDL_free(clip);
                    }
                }
                break;
            default:
                break;
        }
    }

    ArtSource art_;
    bool videoUp_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    /// The software screen's canvas and the window surface it was last shown on.
    SDL_Surface* canvas_ = nullptr;
    SDL_Surface* shown_ = nullptr;
    int shownW_ = 0, shownH_ = 0;
    bool showAll_ = true;
    std::vector<SDL_Rect> changed_;
    bool vsync_ = false;
    std::unique_ptr<FontSet> fonts_;
    std::unique_ptr<Painter> painter_;
    std::unique_ptr<SdlAudio> audio_;
    std::unique_ptr<PointerInput> input_;
    Engine* engine_ = nullptr;
    bool closed_ = false;
    bool minimized_ = false;
    bool textInput_ = false;
    bool presented_ = false;
};

class SoftwareCapture : public ScreenCapture {
  public:
    SoftwareCapture(Engine& engine, const WindowOptions& options, Painter::PictureMaker pictures)
        : engine_(engine) {
        surface_ =
            SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface_)
            throw std::runtime_error(std::string("no surface to draw the screen on: ") + SDL_GetError());
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        if (!renderer_) {
            SDL_FreeSurface(surface_);
            throw std::runtime_error(std::string("no software renderer: ") + SDL_GetError());
        }
        fonts_ = std::make_unique<FontSet>(FontPath(options));
        painter_ =
            std::make_unique<Painter>(renderer_, *fonts_, std::move(pictures), kScreenWidth, kScreenHeight);
    }
    ~SoftwareCapture() override {
        painter_.reset();
        fonts_.reset();
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }

    void Save(const std::filesystem::path& file, const PointerInput* input) override {
        painter_->Paint(engine_, input);
        SDL_RenderFlush(renderer_);
        // Made in memory and written by us: SDL's file writer does not report a write that failed (a full
        // disk), and would leave a cut picture behind.
        std::string png;
        SDL_RWops* out = MemoryWriter(png);
        const int encoded = out ? IMG_SavePNG_RW(surface_, out, 1) : -1;
        if (encoded != 0)
            throw std::runtime_error("the screenshot " + file.string() +
                                     " could not be made: " + IMG_GetError());
        try {
            WriteWholeFile(file, png);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error("the screenshot " + file.string() +
                                     " could not be written: " + e.what());
        }
    }
    TextMeasurer* Measurer() override { return fonts_.get(); }

  private:
    Engine& engine_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<FontSet> fonts_;
    std::unique_ptr<Painter> painter_;
};

}  // namespace

void SavePng(const Bitmap& picture, const std::filesystem::path& file) {
    // 0xRRGGBBAA in a 32-bit word is SDL's RGBA8888 whatever the byte order.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(picture.pixels.data()), picture.width,
                                           picture.height, 32, picture.width * 4, SDL_PIXELFORMAT_RGBA8888);
    if (!surface) throw std::runtime_error(file.string() + ": " + SDL_GetError());
    std::string png;
    SDL_RWops* out = MemoryWriter(png);
    const int encoded = out ? IMG_SavePNG_RW(surface, out, 1) : -1;
    SDL_FreeSurface(surface);
    if (encoded != 0) throw std::runtime_error(file.string() + " could not be made: " + IMG_GetError());
    WriteWholeFile(file, png);
}

WindowOpener MakeWindowOpener(const ArtSource& art) {
    return [art](const WindowOptions& options, std::string& error) -> std::unique_ptr<GameWindow> {
        auto w = std::make_unique<Window>(art);
        error = w->Open(options);
        if (!error.empty()) return nullptr;
        return w;
    };
}

CaptureMaker MakeCaptureMaker(const Painter::PictureMaker& pictures) {
    return [pictures](Engine& engine, const WindowOptions& options) -> std::unique_ptr<ScreenCapture> {
        return std::make_unique<SoftwareCapture>(engine, options, pictures);
    };
}

}  // namespace gorlanth::sdl
