// SPDX-License-Identifier: MIT
#pragma once

namespace gorlanth::bench {

/// The game window idling on Main under a virtual X display, beside bare SDL loops that redraw a
/// comparable screen every frame: whole-process CPU (all threads, in cores) and resident memory.
struct IdleWindowFigures {
    /// Empty when it could not run; else what the display offered the window.
    const char* missing = nullptr;
    bool software = false;
    double gameCores = -1, bareCores = -1, acceleratedCores = -1;
    long gameKiB = 0, bareKiB = 0, acceleratedKiB = 0;
};

IdleWindowFigures MeasureIdleWindow();
void PrintIdleWindowFigures(const IdleWindowFigures& f);
/// The bare loop, run in a process of its own: `--bare-window SECONDS [accelerated]`. Returns the exit
/// status.
int RunBareWindow(int argc, char** argv);

}  // namespace gorlanth::bench
