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
    long peakResidentKiB = 0;
};

/// Plays `script` on a fresh profile; the wall time of the whole process and its peak resident memory.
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
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
    run.wallSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    run.peakResidentKiB = usage.ru_maxrss;
    return run;
}

}  // namespace

GameDayFigures MeasureGameDay() {
    GameDayFigures f;
    const Run hour = PlayScript("wait 3600\n");
    const Run day = PlayScript("wait 86400\n");
    const Run offline = PlayScript("net off\nwait 21600\n");
    f.onlineDaySeconds = day.wallSeconds;
    f.residentHourKiB = hour.peakResidentKiB;
    f.residentDayKiB = day.peakResidentKiB;
    f.offlineSixHoursSeconds = offline.wallSeconds;
    return f;
}

bool PrintGameDayFigures(const GameDayFigures& f) {
    // Flat: the databases' page caches fill up to their bounds in the first hour; nothing may grow with
    // the hours played beyond a little allocator slack.
    constexpr long kFlatSlackKiB = 1024;
    const double onlineX = f.onlineDaySeconds > 0 ? 86400 / f.onlineDaySeconds : 0;
    const double offlineX = f.offlineSixHoursSeconds > 0 ? 21600 / f.offlineSixHoursSeconds : 0;
    const bool flat = f.residentHourKiB > 0 && f.residentDayKiB - f.residentHourKiB <= kFlatSlackKiB;
    const bool onlineMet = onlineX >= 5000 && flat;
    const bool offlineMet = offlineX >= 20000;
    std::printf("\n%-50s %-22s %-46s %s\n", "figure (the gorlanth binary, headless)", "measured", "beside it",
                "target");
    char measured[64], beside[128];
    if (f.onlineDaySeconds > 0)
        std::snprintf(measured, sizeof measured, "%.0f x (%.1f s)", onlineX, f.onlineDaySeconds);
    else
        std::snprintf(measured, sizeof measured, "did not finish");
    std::snprintf(beside, sizeof beside, "peak resident: 1 h %.1f MiB, 24 h %.1f MiB",
                  f.residentHourKiB / 1024.0, f.residentDayKiB / 1024.0);
    std::printf("%-50s %-22s %-46s %s\n", "day online (--scene Main, wait 86400)", measured, beside,
                onlineMet ? ">= 5000 x, flat (<= 1 MiB): met" : ">= 5000 x, flat (<= 1 MiB): MISSED");
    if (f.offlineSixHoursSeconds > 0)
        std::snprintf(measured, sizeof measured, "%.0f x (%.2f s)", offlineX, f.offlineSixHoursSeconds);
    else
        std::snprintf(measured, sizeof measured, "did not finish");
    std::snprintf(beside, sizeof beside, "online: %.0f x", onlineX);
    std::printf("%-50s %-22s %-46s %s\n", "the same, net off (6 hours)", measured, beside,
                offlineMet ? ">= 20000 x: met" : ">= 20000 x: MISSED");
    return onlineMet && offlineMet;
}

}  // namespace gorlanth::bench
