// SPDX-License-Identifier: MIT
// The game window idling on Main under Xvfb against a bare SDL loop that redraws a comparable screen
// (background, 12 panels, a creature, 30 texts, a few coins) every frame at 60 fps with the renderer the
// game would use; and the same loop on the accelerated renderer, as a reference.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/IdleWindow.h"
#include "content/Art.h"
#include "content/Pictures.h"
#include "platform/sdl/SdlBackEnd.h"
#include "platform/sdl/SdlDisplay.h"
#include "platform/sdl/SdlText.h"
#include "platform/ui/Screen.h"

// Programs have to declare this variable themselves under POSIX. It stands outside the namespace
// because a declaration inside would name a different variable.
extern char** environ;

namespace gorlanth::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Each process runs this long before and while it is measured; none outlives its bound.
constexpr double kWarmUpSeconds = 4;
// The span is long against the clock ticks CPU time is counted in: at 100 ticks a second, one tick
// over 6 s is less than 0.002 cores.
constexpr double kMeasuredSeconds = 6;

/// The environment for a process on display `display`: no SDL settings of ours, no sound device.
std::vector<std::string> ChildEnvironment(const std::string& display) {
    // Copies the environment without the entries that could steer SDL elsewhere. WAYLAND_DISPLAY
    // goes too, or a child might open its window on the desktop session. DISPLAY and the audio
    // driver are added after the filter, so each occurs once.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "SDL_", 4) != 0 && std::strncmp(*e, "DISPLAY=", 8) != 0 &&
            std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0)
            env.emplace_back(*e);
    env.emplace_back("DISPLAY=" + display);
    env.emplace_back("SDL_AUDIODRIVER=dummy");
    return env;
}

// Starts args[0], looked up on PATH, with its standard streams on /dev/null, and returns its
// process ID or -1. Other descriptors are inherited unless marked close-on-exec, which is how Xvfb
// gets its end of the pipe. The caller has to pass the ID to Stop, which also reaps the child.
pid_t Spawn(const std::vector<std::string>& args, std::vector<std::string> env, int keepFd = -1) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    (void)keepFd;
    std::vector<std::string> a = args;
    // These arrays hold pointers into the strings of a and env, so neither vector may change
    // between here and the spawn. The null at the end of each marks where it stops.
    std::vector<char*> argv, envp;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, a[0].c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    return rc == 0 ? pid : -1;
}

/// Ends a child: asked first, killed when it does not go within a few seconds.
void Stop(pid_t pid) {
    // The guard matters: kill with -1 signals every process the user may signal, and with 0 the
    // whole process group. Spawn returns -1 on failure, and that value can arrive here.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Up to 50 looks, 100 ms apart, give the child about 5 s. A waitpid that returns the ID has
    // also reaped it, so no zombie is left.
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // SIGKILL cannot be caught, so the blocking wait after it is expected to end soon.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

/// User and system time of every thread of the process, in seconds; < 0 once it has gone.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself hold spaces or parentheses, so fields
    // are counted from the last one. From "42 (a b) S 1" the rest is "S 1", which starts at field
    // 3.
    const auto close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(all.substr(close + 2));
    std::string f;
    long long utime = 0, stime = 0;
    // After the name: state is field 3, utime 14 and stime 15.
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        // A child that has ended but is not yet reaped still has this file. Counting it as gone
        // keeps a process that ended early from passing as an idle one.
        if (i == 3 && f == "Z") return -1;
        if (i == 14) utime = std::stoll(f);
        if (i == 15) stime = std::stoll(f);
    }
    // The kernel counts in clock ticks: 150 ticks at 100 a second are 1.5 s.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Reads the VmRSS line, which is in KiB. From "VmRSS: 20480 kB" atol skips the blanks and stops at
// the unit, giving 20480. A process without that line, or already gone, gives 0.
long ResidentOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

/// Warms up, then the cores the process used over the measured span and its resident memory at the end.
void Measure(pid_t pid, double& cores, long& kib) {
    // The results start as "not measured", so a failed spawn or an early end leaves cores at -1,
    // which the printing checks for.
    cores = -1;
    kib = 0;
    if (pid <= 0) return;
    std::this_thread::sleep_for(std::chrono::duration<double>(kWarmUpSeconds));
    const double c0 = CpuSeconds(pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kMeasuredSeconds));
    const double c1 = CpuSeconds(pid);
    // Divides by the time that really passed, since a sleep may overrun: 1.5 s of CPU time over 6
    // s is 0.25 cores.
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    kib = ResidentOf(pid);
    if (c0 >= 0 && c1 >= 0) cores = (c1 - c0) / wall;
}

/// A virtual display of its own: Xvfb picks a free number and writes it to a pipe.
struct VirtualDisplay {
    // Stays -1 unless a server is running. The destructor stops whatever is here, so a copy of
    // this struct would stop the same process twice.
    pid_t pid = -1;
    std::string name;

    bool Start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        std::vector<std::string> args = {
            "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "720x1280x24", "-nolisten", "tcp"};
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        pid = Spawn(args, env, fds[1]);
        // The parent gives up its write end so that the pipe closes when Xvfb exits. Read then
        // returns 0 and the loop ends early, where otherwise it would wait out the 10 s.
        close(fds[1]);
        std::string number;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (pid > 0 && Clock::now() < deadline && number.find('\n') == std::string::npos) {
            pollfd p{fds[0], POLLIN, 0};
            // Waits at most 200 ms at a time, so the deadline is looked at even while nothing
            // arrives.
            if (poll(&p, 1, 200) <= 0) continue;
            char buf[32];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        // The newline marks a whole number. Without waiting for it, the "1" of "10" could be taken
        // for the display. On failure pid goes back to -1, so the destructor does not stop the
        // process again.
        if (number.find('\n') == std::string::npos) {
            Stop(pid);
            pid = -1;
            return false;
        }
        char shown[24];
        // The conversion stops at the newline: "99\n" becomes ":99".
        std::snprintf(shown, sizeof shown, ":%d", std::atoi(number.c_str()));
        name = shown;
        return true;
    }
    ~VirtualDisplay() { Stop(pid); }
};

bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    // Looks in /usr/bin alone when PATH is not set.
    std::stringstream dirs(path ? path : "/usr/bin");
    for (std::string d; std::getline(dirs, d, ':');)
        if (access((d + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

/// One run of the bare loop in its own process.
void MeasureBare(const std::string& display, bool accelerated, double& cores, long& kib) {
    // The link leads to the running binary whatever folder or name it was started with, so the
    // child is this same program.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // 4 + 6 + 2 = 12 s, two more than Measure needs, so the loop is still drawing at the second
    // reading. Should Stop not be reached, the loop still ends by itself.
    const double seconds = kWarmUpSeconds + kMeasuredSeconds + 2;
    std::vector<std::string> args = {self, "--bare-window", std::to_string(seconds)};
    if (accelerated) args.emplace_back("accelerated");
    const pid_t pid = Spawn(args, ChildEnvironment(display));
    Measure(pid, cores, kib);
    Stop(pid);
}

// ---- The bare loop ----

SDL_Texture* TextureOf(SDL_Renderer* r, const Sprite& sprite, int* border = nullptr) {
    Bitmap bmp = MakePicture(sprite);
    // The surface borrows the bitmap's pixels without copying them, so the bitmap has to outlive
    // it. The texture made from it has its own copy, which allows the surface to be freed at once.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(bmp.pixels.data(), bmp.width, bmp.height, 32,
                                                        bmp.width * 4, SDL_PIXELFORMAT_RGBA8888);
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    bool opaque = true;
    // In RGBA8888 the alpha is the low byte of each 32-bit pixel. A picture with no transparent
    // pixel is drawn without blending, so the bare loop does not pay for blending it has no use
    // for.
    for (std::uint32_t px : bmp.pixels) opaque = opaque && (px & 0xFF) == 0xFF;
    SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    if (border) *border = bmp.border;
    return t;
}

// Draws a framed picture at another size: corners keep their size while edges and middle stretch.
// The drawn border k is cut to half the target's width or height. With b = 16, a target 160 wide
// has its cuts at 0, 16, 144 and 160; one 20 wide gets k = 10 and no middle column.
void NineSlice(SDL_Renderer* r, SDL_Texture* t, int size, int b, const SDL_FRect& at) {
    const int sx[4] = {0, b, size - b, size};
    const float k = std::min({static_cast<float>(b), at.w / 2, at.h / 2});
    const float dx[4] = {at.x, at.x + k, at.x + at.w - k, at.x + at.w};
    const float dy[4] = {at.y, at.y + k, at.y + at.h - k, at.y + at.h};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const SDL_Rect src{sx[col], sx[row], sx[col + 1] - sx[col], sx[row + 1] - sx[row]};
            const SDL_FRect dst{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
            SDL_RenderCopyF(r, t, &src, &dst);
        }
}

}  // namespace

int RunBareWindow(int argc, char** argv) {
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10;
    const bool accelerated = argc > 3 && std::strcmp(argv[3], "accelerated") == 0;
    // SDL reads this hint when a texture is created, so it has to be set before the pictures are
    // made.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window =
        SDL_CreateWindow("Gorlanth bare loop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth,
                         kScreenHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return 1;
    // The renderer the game would take on this display, set up as the game sets it up.
    const bool software = !accelerated && sdl::DrawsInSoftware(window);
    SDL_Renderer* r = nullptr;
    SDL_Surface* canvas = nullptr;
    if (software) {
        // Set before the window's surface is first asked for here. It tells SDL not to put an
        // accelerated renderer behind that surface, which would bring the GPU path into the
        // software figure.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_Surface* shown = SDL_GetWindowSurface(window);
        if (!shown) return 1;
        // The canvas has the window's pixel format and no blending, so bringing it to the window
        // is a plain copy with no conversion of colours.
        canvas = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, shown->format->format);
        SDL_SetSurfaceBlendMode(canvas, SDL_BLENDMODE_NONE);
        r = SDL_CreateSoftwareRenderer(canvas);
    } else {
        r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        // The logical size keeps the drawing coordinates the same whatever size the window has.
        if (r) SDL_RenderSetLogicalSize(r, kScreenWidth, kScreenHeight);
    }
    if (!r) return 1;
    sdl::FontSet fonts(sdl::kDefaultFont);
    // Pictures and texts are turned into textures once, ahead of the loop, so the measured span
    // covers redrawing and not their making.
    SDL_Texture* background = TextureOf(r, Sprite{"background_main", kScreenWidth, kScreenHeight});
    int border = 0;
    SDL_Texture* panel = TextureOf(r, Sprite{"panel", 64, 64}, &border);
    SDL_Texture* creature = TextureOf(r, *CreatureSprite("bench", false, 260));
    SDL_Texture* shadow = TextureOf(r, Sprite{"monster_shadow", 210, 40});
    SDL_Texture* coin = TextureOf(r, Sprite{"coin", 36, 36});
    struct Text {
        SDL_Texture* texture;
        int w, h;
    };
    std::vector<Text> texts;
    for (int i = 0; i < 30; ++i) {
        const std::string words = i % 3 == 0 ? std::to_string(1000 + 37 * i) : "Label " + std::to_string(i);
        SDL_Surface* s = TTF_RenderUTF8_Blended(fonts.Font(18 + (i % 4) * 6, i % 2 == 0), words.c_str(),
                                                {255, 255, 255, 255});
        // A text that cannot be rendered is left out, so the drawing loop goes by the size of the
        // list and not by 30.
        if (!s) continue;
        texts.push_back({SDL_CreateTextureFromSurface(r, s), s->w, s->h});
        SDL_FreeSurface(s);
    }
    const auto start = Clock::now();
    for (long frame = 0;; ++frame) {
        // Animation time comes from the frame number, not the clock, so a run of 12 s draws 720
        // frames even when some are late.
        const double t = static_cast<double>(frame) / 60.0;
        if (t >= seconds) break;
        SDL_Event e;
        // SDL turns SIGTERM into a quit event by default, so this is also how the loop ends when
        // Stop asks it to.
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) return 0;
        SDL_SetRenderDrawColor(r, 12, 8, 24, 255);
        SDL_RenderClear(r);
        SDL_RenderCopy(r, background, nullptr, nullptr);
        for (int i = 0; i < 12; ++i) {
            // Three columns 170 apart and four rows 230 apart. Panel 7 is in column 1 and row 2,
            // at 190, 500, and being odd it is 70 high.
            const SDL_FRect at{static_cast<float>(20 + (i % 3) * 170), static_cast<float>(40 + (i / 3) * 230),
                               160, i % 2 ? 70.f : 110.f};
            NineSlice(r, panel, 64, border, at);
        }
        // The creature sways 6 pixels either way and the coins move too, so successive frames
        // differ.
        const float bob = static_cast<float>(6 * std::sin(t * 4.2));
        const SDL_FRect shadowAt{165, 640, 210, 40};
        SDL_RenderCopyF(r, shadow, nullptr, &shadowAt);
        const SDL_FRect creatureAt{140, 370 - bob, 260, 260};
        SDL_RenderCopyF(r, creature, nullptr, &creatureAt);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const SDL_FRect at{static_cast<float>(30 + (i % 3) * 170), static_cast<float>(60 + (i / 3) * 88),
                               static_cast<float>(texts[i].w), static_cast<float>(texts[i].h)};
            SDL_RenderCopyF(r, texts[i].texture, nullptr, &at);
        }
        for (int c = 0; c < 3; ++c) {
            // Each coin starts its 1.1 s flight 0.37 s apart from the next, and rises from 420 to
            // about 288 before it begins again.
            const double age = std::fmod(t + c * 0.37, 1.1);
            const SDL_FRect at{static_cast<float>(230 + c * 30), static_cast<float>(420 - age * 120), 36, 36};
            SDL_RenderCopyF(r, coin, nullptr, &at);
        }
        if (software) {
            // SDL may hold drawing commands back in a batch. Without the flush the canvas could be
            // copied before they are carried out.
            SDL_RenderFlush(r);
            // Fetched anew for each frame because resizing the window makes the earlier surface
            // invalid.
            SDL_Surface* shown = SDL_GetWindowSurface(window);
            if (shown) {
                // Centres the canvas: a window of 720 x 1280 around a canvas of 540 x 960 gives
                // the offset 90, 160. The blit uses only the position, so width and height can
                // stay 0.
                SDL_Rect to{(shown->w - kScreenWidth) / 2, (shown->h - kScreenHeight) / 2, 0, 0};
                SDL_BlitSurface(canvas, nullptr, shown, &to);
                SDL_UpdateWindowSurface(window);
            }
        } else {
            SDL_RenderPresent(r);
        }
        // The wake-up time is counted from the start, so oversleeping does not add up. A late
        // frame is followed at once by the next until the loop has caught up.
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(t + 1.0 / 60.0)));
    }
    return 0;
}

IdleWindowFigures MeasureIdleWindow() {
    IdleWindowFigures f;
    if (!OnPath("Xvfb")) {
        f.missing = "no Xvfb (scripts/bootstrap installs it)";
        return f;
    }
    // Declared ahead of everything that draws on it, so the server is stopped last, on whichever
    // path the function returns.
    VirtualDisplay display;
    if (!display.Start()) {
        f.missing = "Xvfb did not start";
        return f;
    }
    {
        // What the display offers: the game's own choice of renderer, asked the same way.
        setenv("DISPLAY", display.name.c_str(), 1);
        // DISPLAY is set just before because SDL picks its display when video starts. The small
        // hidden window exists to ask the question and is gone before the game starts.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            if (SDL_Window* w = SDL_CreateWindow("probe", 0, 0, 8, 8, SDL_WINDOW_HIDDEN)) {
                f.software = sdl::DrawsInSoftware(w);
                SDL_DestroyWindow(w);
            }
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    // A writable array, since mkdtemp replaces the six X in place with the name it has created.
    char profile[] = "/tmp/gorlanth-bench-idle-XXXXXX";
    if (!mkdtemp(profile)) {
        f.missing = "no profile folder";
        return f;
    }
    {
        const pid_t game = Spawn({GORLANTH_BINARY, "--profile", profile, "--scene", "Main", "--seed", "1"},
                                 ChildEnvironment(display.name));
        // The game and the two bare loops run one after another, each stopped before the next
        // starts, so they do not compete for the processor. At about 10 s each, the three take
        // half a minute or more.
        Measure(game, f.gameCores, f.gameKiB);
        Stop(game);
    }
    std::error_code ec;
    // Runs after the game has been stopped. With the error code, a folder that cannot be deleted
    // does not throw and lose the figures.
    std::filesystem::remove_all(profile, ec);
    MeasureBare(display.name, false, f.bareCores, f.bareKiB);
    MeasureBare(display.name, true, f.acceleratedCores, f.acceleratedKiB);
    return f;
}

void PrintIdleWindowFigures(const IdleWindowFigures& f) {
    std::printf("\n%-44s %14s %14s %8s %s\n", "figure", "game", "bare SDL loop", "ratio", "target");
    if (f.missing) {
        std::printf("%-44s %s\n", "idle window on Main under Xvfb", f.missing);
        return;
    }
    std::printf("%-44s %s\n", "  renderer (the game's and the bare loop's)",
                f.software ? "software, on the window's surface (no DRI on the display)" : "accelerated");
    // The bare figure is a divisor below, so zero is turned away here as well as the -1 of a
    // failed measurement.
    if (f.gameCores < 0 || f.bareCores <= 0) {
        std::printf("%-44s %s\n", "idle window on Main, CPU", "not measured (a process ended early): MISSED");
        return;
    }
    // A game using 0.05 cores beside a bare loop using 0.25 gives 0.2, within the target of 0.5.
    const double ratio = f.gameCores / f.bareCores;
    std::printf("%-44s %8.3f cores %8.3f cores %8.2f %s\n", "idle window on Main, CPU (all threads)",
                f.gameCores, f.bareCores, ratio,
                ratio <= 0.5 ? "<= 0.5 x bare: met" : "<= 0.5 x bare: MISSED");
    const double gameMb = static_cast<double>(f.gameKiB) / 1024,
                 bareMb = static_cast<double>(f.bareKiB) / 1024;
    std::printf("%-44s %11.1f MB %11.1f MB %+7.1f %s\n", "idle window on Main, resident memory", gameMb,
                bareMb, gameMb - bareMb,
                gameMb <= bareMb + 30 ? "<= bare + 30 MB: met" : "<= bare + 30 MB: MISSED");
    // A row for reference, with no target. It is left out when the accelerated loop gave no
    // figure, which also keeps the division from a zero.
    if (f.acceleratedCores > 0)
        std::printf("%-44s %8.3f cores %8.3f cores %8.2f %s\n", "  beside the bare loop on the GL renderer",
                    f.gameCores, f.acceleratedCores, f.gameCores / f.acceleratedCores,
                    (std::to_string(f.acceleratedKiB / 1024) + " MB resident").c_str());
}

}  // namespace gorlanth::bench
