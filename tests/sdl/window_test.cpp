// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <SDL.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "content/Pictures.h"
#include "content/Sounds.h"
#include "core/Enemy.h"
#include "core/PrefKeys.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlBackEnd.h"
#include "platform/ui/Screen.h"
#include "platform/window/WindowOptions.h"
#include "scenes/GameScenes.h"
#include "support/GameFixture.h"

namespace gorlanth::testing {
namespace {

/// While it lives, allocations are not checked for leaks: the system's video libraries that SDL loads and
/// unloads keep memory the checker can no longer name or tell from ours. The painter's and the sound's own
/// allocations are checked by the tests that use them without a window.
class NoLeakCheck {
  public:
#if defined(__SANITIZE_ADDRESS__)
    NoLeakCheck() {
        __lsan_disable();
    }
    ~NoLeakCheck() {
        __lsan_enable();
    }
#else
    NoLeakCheck() = default;
    ~NoLeakCheck() = default;
#endif
    NoLeakCheck(const NoLeakCheck&) = delete;
    NoLeakCheck& operator=(const NoLeakCheck&) = delete;
};

/// Sets an environment variable while it lives, and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

void Push(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    e.button.windowID = SDL_GetWindowID(SDL_GetMouseFocus());
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// The real back end: SDL's off-screen video driver gives a window and a renderer without a display, and
// the clicks go through SDL's own event queue as a mouse's would.
TEST(SdlWindowTest, MouseClicksOnTheMonsterRaiseTheStarsBalance) {
    NoLeakCheck noLeakCheck;
    ScopedEnv video("SDL_VIDEODRIVER", "offscreen");
    // The software renderer: no GL library is loaded (and left behind unloaded, which the leak checker
    // cannot tell from our own leaks).
    ScopedEnv renderer("SDL_RENDER_DRIVER", "software");
    ScopedEnv audioDriver("SDL_AUDIODRIVER", "dummy");
    sdl::ArtSource art{MakePicture, MakeSound, {}};
    std::string error;
    std::unique_ptr<GameWindow> window = sdl::MakeWindowOpener(art)(WindowOptions{}, error);
    ASSERT_NE(window, nullptr) << error;
    {
        GameFixture world;
        world.Start();
        window->Attach(*world.engine);
        ASSERT_TRUE(window->PumpEvents());
        world.Run(0.1);
        // The monster stands in the middle of the canvas: (270, 480) from the bottom, 480 from the top.
        const int x = kScreenWidth / 2, y = kScreenHeight - 480;
        for (int i = 0; i < 6; ++i) {
            Push(SDL_MOUSEBUTTONDOWN, x + i * 7, y - i * 5);
            Push(SDL_MOUSEBUTTONUP, x + i * 7, y - i * 5);
            ASSERT_TRUE(window->PumpEvents());
            world.Run(0.12);  // past the tap cooldown, and all under a second: no auto-click yet
        }
        EXPECT_EQ(Read(world.prefs, keys::DataUser_ClickedEnemy), 6);
        EXPECT_EQ(Read(world.prefs, keys::DataUser_CurrencyStar), 6);
        // A click beside the monster hits nothing.
        Push(SDL_MOUSEBUTTONDOWN, 20, y);
        Push(SDL_MOUSEBUTTONUP, 20, y);
        ASSERT_TRUE(window->PumpEvents());
        world.Run(0.12);
        EXPECT_EQ(Read(world.prefs, keys::DataUser_CurrencyStar), 6);
        // Closing the window ends the game's loop.
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        EXPECT_FALSE(window->PumpEvents());
        world.engine.reset();
    }
    window.reset();
}

TEST(SdlAudioTest, WithoutADeviceOneWarningAndSilentPlay) {
    LogCapture log;
    ScopedEnv audioDriver("SDL_AUDIODRIVER", "no-such-driver");
    sdl::SdlAudio audio(MakeSound);
    EXPECT_FALSE(audio.Open());
    AudioClip click{"click_0"};
    for (int i = 0; i < 5; ++i) {
        const int h = audio.PlayOneShot(click, 1.2f, 0.5f, false);
        audio.Update(h, 1.2f, 0.5f, false);
    }
    EXPECT_EQ(audio.PlayLoop({"music_main"}, 0.5f, false), -1);
    audio.Poll();
    int warnings = 0;
    for (const auto& line : DebugLog::Get().Lines())
        if (line.level == LogLevel::Warning && line.text.find("No audio device") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 1);
}

TEST(SdlAudioTest, WithTheDummyDeviceSoundsAndMusicPlay) {
    LogCapture log;
    ScopedEnv audioDriver("SDL_AUDIODRIVER", "dummy");
    sdl::SdlAudio audio(MakeSound);
    ASSERT_TRUE(audio.Open());
    const int h = audio.PlayOneShot({"click_3"}, 1.0f, 0.5f, false);
    EXPECT_GE(h, 0);
    audio.Update(h, 1.25f, 0.5f, false);  // the game's pitch right after the start
    EXPECT_EQ(audio.PlayOneShot({"no_such_clip"}, 1, 1, false), -1);
    const int music = audio.PlayLoop({"music_main"}, 0.4f, true);
    EXPECT_GE(music, 0);
    // The music is made on a helper thread and starts when ready.
    for (int i = 0; i < 400 && !Mix_Playing(0); ++i) {
        audio.Poll();
        SDL_Delay(10);
    }
    EXPECT_TRUE(Mix_Playing(0));
    EXPECT_EQ(Mix_Volume(0, -1), 0);  // muted: the music switch is off
    audio.Update(music, 1, 0.4f, false);
    EXPECT_GT(Mix_Volume(0, -1), 0);
    audio.Stop(music);
    EXPECT_FALSE(Mix_Playing(0));
}

}  // namespace
}  // namespace gorlanth::testing
