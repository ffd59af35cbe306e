// SPDX-License-Identifier: MIT
#pragma once

namespace gorlanth::bench {

/// The figures of the drawn game, for the summary of `make bench`.
struct ScreenFigures {
    /// Median CPU time of one frame (update and draw, software renderer, 540 x 960) of the Main scene
    /// with 60 flying coins, falling stars and both boosts; and of a bare SDL loop drawing the same list.
    double engineFrameMs = 0;
    double bareFrameMs = 0;
    int drawCalls = 0;
    /// Median time from starting the game process to its first frame on screen; < 0 when it never came.
    double firstFrameMs = -1;
    /// Resident memory of a 10-minute game at 60 frames a second, drawn every frame (on the virtual
    /// clock, at full speed), after minutes 1, 5 and 10.
    long residentMinute1KiB = 0;
    long residentMinute5KiB = 0;
    long residentMinute10KiB = 0;
};

ScreenFigures MeasureScreen();
/// Only the game's frame on Main with 60 coins, drawn off screen (ms, median): the browser bench's yardstick.
double MeasureMainFrameMs();
void PrintScreenFigures(const ScreenFigures& f);

}  // namespace gorlanth::bench
