#include "platform/sdl/SdlBackEnd.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/FramePresenter.h"
#include "platform/log/DebugLog.h"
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

class Window : public GameWindow, public FramePresenter {
  public:
    explicit Window(ArtSource art) : art_(std::move(art)) {}

    ~Window() override {
        painter_.reset();
        fonts_.reset();
        audio_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        // The video subsystem stays up until the process ends: quitting it unloads the libraries SDL
        // loaded for it (D-Bus, GL), which then leave allocations no tool can name.
    }

    /// Empty on success, else why there is no window.
    std::string Open(const WindowOptions& options) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return SDL_GetError();
        videoUp_ = true;
        // With no display SDL falls back to drivers that show nothing; those only when asked for by name.
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && (!asked || driver != asked))
            return "no display found (no X11 or Wayland display; DISPLAY is " +
                   std::string(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "not set") + ")";
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        // Touch and mouse stay apart: fingers arrive as fingers, the mouse as the mouse.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        window_ = SDL_CreateWindow("Gorlanth", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth,
                                   kScreenHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) return SDL_GetError();
        SDL_SetWindowMinimumSize(window_, kScreenWidth / 3, kScreenHeight / 3);
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) return SDL_GetError();
        SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kScreenHeight);
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        try {
            fonts_ = std::make_unique<FontSet>(FontPath(options));
        } catch (const std::exception& e) {
            return e.what();
        }
        painter_ = std::make_unique<Painter>(renderer_, *fonts_, art_.pictures, kScreenWidth, kScreenHeight);
        audio_ = std::make_unique<SdlAudio>(art_.sounds);
        audio_->Prepare(art_.preparedSounds);
        DebugLog::Get().Info(std::string("Window open: renderer ") + (info.name ? info.name : "?") +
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
        painter_->Paint(engine, input_.get(), true);
        SDL_RenderPresent(renderer_);
        if (!presented_) {
            presented_ = true;
            DebugLog::Get().Info("First frame on screen");
        }
    }

  private:
    void SetMinimized(bool minimized) {
        if (minimized == minimized_) return;
        minimized_ = minimized;
        if (engine_) engine_->SetPaused(minimized);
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
                break;
            case SDL_MOUSEBUTTONDOWN:
                // The renderer has already turned window coordinates into logical ones.
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID && input_)
                    input_->PointerDown(
                        -1, ToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID && input_)
                    input_->PointerUp(
                        -1, ToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID && input_)
                    input_->PointerMove(
                        -1, ToCanvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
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
        float lx = 0, ly = 0;
        SDL_RenderWindowToLogical(renderer_, static_cast<int>(f.x * static_cast<float>(w)),
                                  static_cast<int>(f.y * static_cast<float>(h)), &lx, &ly);
        const int id = static_cast<int>(f.fingerId & 0x7FFFFFFF);
        const Vec2 at = ToCanvas(lx, ly);
        if (type == SDL_FINGERDOWN)
            input_->PointerDown(id, at);
        else if (type == SDL_FINGERUP)
            input_->PointerUp(id, at);
        else
            input_->PointerMove(id, at);
    }

    void Key(const SDL_KeyboardEvent& k) {
        if (!input_ || !input_->Focused()) return;
        switch (k.keysym.sym) {
            case SDLK_BACKSPACE:
                input_->Backspace();
                break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
            case SDLK_ESCAPE:
                input_->EndEditing();
                break;
            case SDLK_v:
                if (k.keysym.mod & KMOD_CTRL) {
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

    void Save(const std::filesystem::path& file) override {
        painter_->Paint(engine_, nullptr);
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

  private:
    Engine& engine_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<FontSet> fonts_;
    std::unique_ptr<Painter> painter_;
};

}  // namespace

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
