// SPDX-License-Identifier: MIT
// The drawn game: frame time against a bare SDL loop drawing the same list, start-up to the first frame
// on screen, and resident memory over ten minutes of play.
#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchWorld.h"
#include "bench/ResidentMemory.h"
#include "bench/ScreenBench.h"
#include "content/Pictures.h"
#include "core/Buff.h"
#include "core/EngineClicker.h"
#include "platform/anim/Animation.h"
#include "platform/engine/FramePresenter.h"
#include "platform/sdl/SdlBackEnd.h"
#include "platform/sdl/SdlPainter.h"
#include "platform/store/memory/MemoryPreferences.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

// Fills one ScreenFigures from three separate experiments. The frame-time part runs the game world
// in this process, records the copies of one frame and replays them straight through SDL on the
// same renderer. The start-up part spawns the game binary and watches its error stream, and the
// memory part forks a child that plays and sends three readings back through a pipe. MeasureScreen
// runs them in that order, MeasureMainFrameMs runs the first alone, and PrintScreenFigures sets
// the results against their targets.
extern char** environ;

namespace gorlanth::bench {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Works on its own copy, so the caller's samples keep their order. With an even count it takes the
// upper of the two middle values: of 1500 samples, the one at index 750 after sorting. No samples
// give 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// Draws each frame with the software renderer into an off-screen surface, as a window without a GPU would.
class SurfacePresenter : public FramePresenter {
  public:
    // Each step needs the one before: the software renderer draws into the surface, and the
    // painter is handed both the renderer and the fonts.
    SurfacePresenter() {
        surface_ =
            SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        fonts_ = std::make_unique<sdl::FontSet>(sdl::kDefaultFont);
        painter_ =
            std::make_unique<sdl::Painter>(renderer_, *fonts_, MakePicture, kScreenWidth, kScreenHeight);
    }
    // Tears down in the reverse order of construction. The painter goes while the renderer and
    // fonts it was given still exist, and the surface goes last because the renderer draws into
    // it.
    ~SurfacePresenter() override {
        painter_.reset();
        fonts_.reset();
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
    void Present(Engine& engine) override {
        painter_->Paint(engine, nullptr);
        // SDL may queue copies and draw them later. The flush makes the drawing happen inside the
        // frame being timed, as the bare loop does with its own flush.
        SDL_RenderFlush(renderer_);
    }
    sdl::Painter& Painter() { return *painter_; }
    SDL_Renderer* Renderer() { return renderer_; }

  private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<sdl::FontSet> fonts_;
    std::unique_ptr<sdl::Painter> painter_;
};

/// Keeps `coins` coins in the air (each lives 1.1 s, as a tap's does) and a star falling now and then.
class Rain {
  public:
    // Looks everything up once, so Frame adds no searches to the timed work. The scene must
    // already hold an EngineClicker and the Templates and Canvas objects.
    Rain(Engine& e, int coins) : engine_(e), coins_(coins) {
        clicker_ = e.FindObjectOfType<EngineClicker>();
        star_ = e.FindObjectByName("Templates")->Find("Star");
        stars_ = e.FindObjectByName("Canvas")->Find("StarPanel");
    }
    void Frame() {
        // A coin every 1.1 s / coins: `coins` in the air at any moment.
        accumulated_ += 1.0 / 60.0;
        // For 60 coins this is 1.1 / 60, about 0.0183 s, slightly longer than a frame of 0.0167 s.
        // Some frames therefore make no coin: 66 frames make 60, and 66 frames are also one coin's
        // life of 1.1 s.
        const double every = 1.1 / coins_;
        // The remainder is carried into the next frame, so the rate holds over time. Above 66
        // coins, one frame may have to make several.
        while (accumulated_ >= every) {
            accumulated_ -= every;
            GameObject& coin = engine_.Instantiate(*clicker_->PrefCoinFly, clicker_->SpawnCoin);
            coin.SetActive(true);
            coin.Transform().localPosition.x =
                static_cast<float>(engine_.GetRandom().RangeInclusive(-30, 59));
            GameObject& body = coin.Child(0);
            body.GetComponent<Animation>()->Play();
            body.Child(1).GetComponent<Label>()->SetText("+15");
            engine_.Destroy(coin, 1.1);
        }
        // The first star comes on the 40th frame, then one every 40 frames. Each lives 6.3 s, or
        // 378 frames, so nine or ten are alive at once after the start.
        if (++frames_ % 40 == 0) {
            GameObject& s = engine_.Instantiate(*star_, stars_);
            s.SetActive(true);
            s.Transform().localPosition = {static_cast<float>(engine_.GetRandom().RangeInclusive(-240, 240)),
                                           static_cast<float>(engine_.GetRandom().RangeInclusive(-140, 140)),
                                           0};
            engine_.Destroy(s, 6.3);
        }
    }

  private:
    Engine& engine_;
    int coins_;
    EngineClicker* clicker_;
    GameObject* star_;
    GameObject* stars_;
    double accumulated_ = 0;
    long frames_ = 0;
};

void BothBoosts(Engine& e) {
    Buff* buff = e.FindObjectOfType<Buff>();
    for (int i = 0; i < 400; ++i) {
        buff->Btn_Click_x3();
        buff->Btn_Click_MoreClick();
    }
    buff->Btn_Click_Point();
}

// Times whole engine frames, including the coins and stars made in them, and then the same
// renderer fed from a recorded list. Both medians and the length of the list go into `f`.
void FrameTimes(ScreenFigures& f) {
    MemoryPreferences prefs;
    BenchWorld world(prefs);
    Engine& e = world.GetEngine();
    SurfacePresenter presenter;
    e.SetPresenter(&presenter);
    BothBoosts(e);
    Rain rain(e, 60);
    // Warm up: every picture made, every text rendered once, 60 coins in the air.
    for (int i = 0; i < 240; ++i) {
        rain.Frame();
        e.Frame(1.0 / 60.0);
    }
    // One frame's copies, replayed by the bare loop: the same textures, places, tints and turns.
    std::vector<sdl::Painter::DrawItem> list;
    // Recording is on for this single frame. It is switched off before the timing starts, so the
    // list stays fixed and the engine's samples do not include the cost of recording.
    presenter.Painter().Record(&list);
    rain.Frame();
    e.Frame(1.0 / 60.0);
    presenter.Painter().Record(nullptr);
    f.drawCalls = static_cast<int>(list.size());
    // An SDL texture belongs to the renderer that made it, so the recorded items can only be
    // replayed on the presenter's own renderer.
    SDL_Renderer* r = presenter.Renderer();

    std::vector<double> engineTimes, bareTimes;
    // The two loops take turns in blocks of 300, so a slow drift in the machine's speed touches
    // both. Five rounds give 1500 samples for each.
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 300; ++i) {
            const auto t0 = Clock::now();
            rain.Frame();
            e.Frame(1.0 / 60.0);
            engineTimes.push_back(Ms(Clock::now() - t0));
        }
        for (int i = 0; i < 300; ++i) {
            const auto t0 = Clock::now();
            for (const auto& d : list) {
                // Tint and alpha are state kept in the texture, and several items may share one
                // texture, so both are set again before every copy.
                SDL_SetTextureColorMod(d.texture, d.tint.r, d.tint.g, d.tint.b);
                SDL_SetTextureAlphaMod(d.texture, d.alpha);
                // Only turned items take the Ex call. A null source rectangle means the whole
                // texture, and the null centre turns the copy about the middle of its destination.
                if (d.angle == 0)
                    SDL_RenderCopyF(r, d.texture, d.whole ? nullptr : &d.src, &d.dst);
                else
                    SDL_RenderCopyExF(r, d.texture, d.whole ? nullptr : &d.src, &d.dst, d.angle, nullptr,
                                      SDL_FLIP_NONE);
            }
            // Without this, queued copies could be drawn outside the sample and the bare loop
            // would look cheaper than it is.
            SDL_RenderFlush(r);
            bareTimes.push_back(Ms(Clock::now() - t0));
        }
    }
    f.engineFrameMs = Median(engineTimes);
    f.bareFrameMs = Median(bareTimes);
    // The presenter is declared after the world and so is destroyed before it. The engine must let
    // go of the pointer first.
    e.SetPresenter(nullptr);
}

/// Starts the game with SDL's off-screen video driver and waits for "First frame on screen" on its error
/// stream.
double FirstFrameOnce() {
    // The result is in milliseconds, or -1 when the pipe, the profile directory or the process
    // cannot be made, or when the stream ends without the message.
    int fds[2];
    if (pipe(fds) != 0) return -1;
    char profile[] = "/tmp/gorlanth-bench-start-XXXXXX";
    if (!mkdtemp(profile)) return -1;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // In the child, the error stream becomes the pipe's write end, ordinary output is thrown away,
    // and the read end is closed because only the parent reads.
    posix_spawn_file_actions_adddup2(&files, fds[1], 2);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&files, fds[0]);
    std::vector<std::string> env;
    // SDL settings from the caller's environment are dropped, so the three added below are the
    // only ones the game sees and no name appears twice.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "SDL_", 4) != 0) env.emplace_back(*e);
    env.emplace_back("SDL_VIDEODRIVER=offscreen");
    env.emplace_back("SDL_RENDER_DRIVER=software");
    env.emplace_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    // These are pointers into the strings of `env`, so that vector must be complete by now:
    // growing it later could move the strings and leave the pointers dangling.
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    // posix_spawn takes writable char pointers, so each argument lives in a named string that
    // outlasts the call.
    std::string binary = GORLANTH_BINARY, p = "--profile", dir = profile, seed = "--seed", one = "1";
    char* argv[] = {binary.data(), p.data(), dir.data(), seed.data(), one.data(), nullptr};
    pid_t pid = -1;
    // The clock starts before the spawn, so creating and loading the process count as part of the
    // start.
    const auto t0 = Clock::now();
    const int rc = posix_spawn(&pid, binary.c_str(), &files, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&files);
    // The parent gives up its copy of the write end. While it stayed open, read could not report
    // the end of the stream after the game had exited.
    close(fds[1]);
    double ms = -1;
    if (rc == 0) {
        std::string seen;
        char buf[4096];
        while (Ms(Clock::now() - t0) < 10000) {
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            // The pieces are joined before searching, because the message may be split between two
            // reads.
            seen.append(buf, static_cast<std::size_t>(n));
            if (seen.find("First frame on screen") != std::string::npos) {
                ms = Ms(Clock::now() - t0);
                break;
            }
        }
        kill(pid, SIGTERM);
        // Reaps the child, and also makes sure the game has ended before its profile directory is
        // deleted.
        waitpid(pid, nullptr, 0);
    }
    close(fds[0]);
    std::error_code ec;
    // The error code overload keeps a failed clean-up from throwing and losing the measured time.
    std::filesystem::remove_all(profile, ec);
    return ms;
}

/// Ten minutes of play at 60 frames a second, drawn every frame: taps five times a second, the auto-clicker,
/// kills, coins and stars. Run in a child process so the figure is the game's own.
void TenMinutes(ScreenFigures& f) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        long minute1 = 0, minute5 = 0;
        {
            MemoryPreferences prefs;
            BenchWorld world(prefs);
            Engine& e = world.GetEngine();
            SurfacePresenter presenter;
            e.SetPresenter(&presenter);
            EngineClicker* clicker = e.FindObjectOfType<EngineClicker>();
            // 36000 frames. The game is told that each lasts 1/60 s, but the loop does not wait,
            // so ten minutes of play pass as fast as the machine can draw them.
            for (long frame = 0; frame < 10L * 60 * 60; ++frame) {
                // Every 12th frame at 60 a second makes the five taps a second.
                if (frame % 12 == 0) {
                    clicker->AttackEnemy();
                    clicker->SaveClick();
                }
                e.Frame(1.0 / 60.0);
                // Frames count from 0, so frame 3599 completes the first minute and frame 17999
                // the fifth.
                if (frame == 60L * 60 - 1) minute1 = ResidentKiB();
                if (frame == 5 * 60L * 60 - 1) minute5 = ResidentKiB();
            }
            // The last reading is taken here, while the world and presenter are still alive, so
            // that it compares with the earlier two.
            long both[3] = {minute1, minute5, ResidentKiB()};
            if (write(fds[1], both, sizeof both) != sizeof both) _exit(1);
            e.SetPresenter(nullptr);
        }
        // Unlike exit, _exit does not flush the output buffers copied from the parent by fork,
        // which would print their text a second time.
        _exit(0);
    }
    // With the write end closed here, a child that dies without writing gives read an end of file
    // instead of leaving it waiting for ever.
    close(fds[1]);
    long both[3] = {0, 0, 0};
    // The three numbers are accepted only as a whole; after a short read the figures in `f` are
    // left as they were.
    if (read(fds[0], both, sizeof both) == sizeof both) {
        f.residentMinute1KiB = both[0];
        f.residentMinute5KiB = both[1];
        f.residentMinute10KiB = both[2];
    }
    close(fds[0]);
    waitpid(pid, nullptr, 0);
}

}  // namespace

// Runs the complete frame-time experiment, bare loop included, and hands back only the engine's
// median.
double MeasureMainFrameMs() {
    ScreenFigures f;
    FrameTimes(f);
    return f.engineFrameMs;
}

ScreenFigures MeasureScreen() {
    ScreenFigures f;
    FrameTimes(f);
    std::vector<double> starts;
    for (int i = 0; i < 5; ++i) {
        const double ms = FirstFrameOnce();
        if (ms >= 0) starts.push_back(ms);
    }
    // Failed starts are left out of the median. Only when all five fail is the figure -1, which
    // PrintScreenFigures shows as "not seen".
    f.firstFrameMs = starts.empty() ? -1 : Median(starts);
    TenMinutes(f);
    return f;
}

void PrintScreenFigures(const ScreenFigures& f) {
    const double ratio = f.bareFrameMs > 0 ? f.engineFrameMs / f.bareFrameMs : 0;
    std::printf("\n%-44s %14s %14s %8s %s\n", "figure", "game", "bare SDL loop", "ratio", "target");
    std::printf("%-44s %11.3f ms %11.3f ms %8.2f %s\n", "frame time, Main, 60 coins, 540 x 960",
                f.engineFrameMs, f.bareFrameMs, ratio,
                ratio <= 1.25 ? "<= 1.25 x bare: met" : "<= 1.25 x bare: MISSED");
    std::printf("%-44s %14d\n", "  copies drawn in that frame", f.drawCalls);
    if (f.firstFrameMs >= 0)
        std::printf("%-44s %11.1f ms %14s %8s %s\n", "process start to first frame on screen", f.firstFrameMs,
                    "", "", f.firstFrameMs <= 300 ? "<= 300 ms: met" : "<= 300 ms: MISSED");
    else
        std::printf("%-44s %14s\n", "process start to first frame on screen", "not seen");
    // Flat: after the first minute the text cache is full and the allocator settles within a couple of
    // MiB; from minute 5 on nothing may grow.
    const long settling = f.residentMinute5KiB - f.residentMinute1KiB;
    // Growth is signed, so a shrinking process passes. Readings of 60000, 61500 and 61700 KiB give
    // 1500 for settling and 200 for late, both within the limits of 2048 and 256.
    const long late = f.residentMinute10KiB - f.residentMinute5KiB;
    const bool met = f.residentMinute10KiB <= 120 * 1024 && settling <= 2048 && late <= 256;
    std::printf("%-44s %10ld KiB\n", "resident memory after minute 1 (60 fps)", f.residentMinute1KiB);
    std::printf("%-44s %10ld KiB\n", "resident memory after minute 5", f.residentMinute5KiB);
    std::printf("%-44s %10ld KiB %14s %8s %s\n", "resident memory after minute 10", f.residentMinute10KiB, "",
                "", met ? "<= 120 MB, flat from minute 5: met" : "<= 120 MB, flat from minute 5: MISSED");
}

}  // namespace gorlanth::bench
