// SPDX-License-Identifier: MIT
// The simulated day: the real game binary, headless on the virtual clock, online on the services server it
// starts inside itself, and the same offline.
#include "bench/GameDayBench.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/BenchWorld.h"

extern char** environ;

namespace gorlanth::bench {

namespace {

using Clock = std::chrono::steady_clock;

/// No run may take longer than this, whatever happens to the game.
constexpr auto kRunLimit = std::chrono::minutes(5);

struct Run {
    double wallSeconds = -1;
    double cpuSeconds = -1;
    /// Resident memory sampled while it ran: seconds since the start, KiB.
    std::vector<std::pair<double, long>> resident;

    /// Resident memory when `fraction` of the run had passed: the game runs at an even pace, so a
    /// fraction of the wall time is that fraction of the game time played.
    long ResidentAt(double fraction) const {
        long kib = 0;
        for (const auto& [t, k] : resident)
            if (t <= fraction * wallSeconds) kib = k;
        return kib;
    }
};

long ResidentOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

/// Plays `script` on a fresh profile; the wall time of the whole process and its resident memory.
Run PlayScript(const std::string& script) {
    TempFolder folder;
    const std::string scriptFile = (folder.Path() / "script.txt").string();
    std::ofstream(scriptFile) << script;
    const std::string profile = (folder.Path() / "profile").string();
    std::vector<std::string> args = {GORLANTH_BINARY, "--headless", "--scene",  "Main",    "--seed", "7",
                                     "--profile",     profile,      "--script", scriptFile};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const auto t0 = Clock::now();
    const int rc = posix_spawn(&pid, args[0].c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    Run run;
    if (rc != 0) return run;
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (Clock::now() - t0 > kRunLimit) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            return run;
        }
        if (const long kib = ResidentOf(pid); kib > 0)
            run.resident.emplace_back(std::chrono::duration<double>(Clock::now() - t0).count(), kib);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
    run.wallSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return run;
}

/// The fastest of `count` runs: other work on the machine can only slow a run down.
Run Fastest(const std::string& script, int count) {
    Run best;
    for (int i = 0; i < count; ++i) {
        const Run r = PlayScript(script);
        if (r.wallSeconds > 0 && (best.wallSeconds < 0 || r.wallSeconds < best.wallSeconds)) best = r;
    }
    return best;
}

}  // namespace

GameDayFigures MeasureGameDay() {
    GameDayFigures f;
    const Run day = Fastest("wait 86400\n", 2);
    const Run offline = Fastest("net off\nwait 21600\n", 3);
    f.onlineDaySeconds = day.wallSeconds;
    f.onlineDayCpuSeconds = day.cpuSeconds;
    f.residentHour1KiB = day.ResidentAt(1.0 / 24);
    f.residentHour12KiB = day.ResidentAt(12.0 / 24);
    // The last moments are the profile written back and the server stopped, not play.
    f.residentHour24KiB = day.ResidentAt(23.5 / 24);
    f.offlineSixHoursSeconds = offline.wallSeconds;
    f.offlineCpuSeconds = offline.cpuSeconds;
    return f;
}

bool PrintGameDayFigures(const GameDayFigures& f) {
    // Flat: the databases' page caches (2 MiB each at most) fill in the first hours, as the services
    // database grows past them; from then on nothing may grow with the hours played.
    constexpr long kCachesKiB = 2048;
    constexpr long kLateSlackKiB = 256;
    const double onlineX = f.onlineDaySeconds > 0 ? 86400 / f.onlineDaySeconds : 0;
    const double offlineX = f.offlineSixHoursSeconds > 0 ? 21600 / f.offlineSixHoursSeconds : 0;
    const bool flat = f.residentHour1KiB > 0 && f.residentHour24KiB - f.residentHour1KiB <= kCachesKiB &&
                      f.residentHour24KiB - f.residentHour12KiB <= kLateSlackKiB;
    const bool onlineMet = onlineX >= 5000 && flat;
    const bool offlineMet = offlineX >= 20000;
    std::printf("\n%-50s %-32s %-46s %s\n", "figure (the gorlanth binary, headless, fastest run)", "measured",
                "beside it", "target");
    char measured[64], beside[128];
    if (f.onlineDaySeconds > 0)
        std::snprintf(measured, sizeof measured, "%.0f x (%.1f s, CPU %.1f s)", onlineX, f.onlineDaySeconds,
                      f.onlineDayCpuSeconds);
    else
        std::snprintf(measured, sizeof measured, "did not finish");
    std::snprintf(beside, sizeof beside, "resident at hour 1 / 12 / 24: %.1f / %.1f / %.1f MiB",
                  f.residentHour1KiB / 1024.0, f.residentHour12KiB / 1024.0, f.residentHour24KiB / 1024.0);
    std::printf("%-50s %-32s %-46s %s\n", "day online (--scene Main, wait 86400)", measured, beside,
                (std::string(">= 5000 x: ") + (onlineX >= 5000 ? "met" : "MISSED") +
                 "; flat: " + (flat ? "met" : "MISSED"))
                    .c_str());
    std::printf("%-50s %-32s %-46s %s\n", "", "", "", "(flat: hour 12 to 24 <= 256 KiB, 1 to 24 <= 2 MiB)");
    if (f.offlineSixHoursSeconds > 0)
        std::snprintf(measured, sizeof measured, "%.0f x (%.2f s, CPU %.2f s)", offlineX,
                      f.offlineSixHoursSeconds, f.offlineCpuSeconds);
    else
        std::snprintf(measured, sizeof measured, "did not finish");
    std::snprintf(beside, sizeof beside, "online: %.0f x", onlineX);
    std::printf("%-50s %-32s %-46s %s\n", "the same, net off (6 hours)", measured, beside,
                offlineMet ? ">= 20000 x: met" : ">= 20000 x: MISSED");
    return onlineMet && offlineMet;
}

}  // namespace gorlanth::bench
