// SPDX-License-Identifier: MIT
#pragma once

namespace gorlanth::bench {

/// The headless game binary itself playing Main on the virtual clock, each run on a fresh profile with the
/// services server inside the game, as a player's long scripted run would. Wall seconds of the fastest of a
/// few runs, and the processor time of that run beside them.
struct GameDayFigures {
    /// `wait 86400` online: wall seconds of the whole process, and its resident memory after hours 1, 12
    /// and 24 of play.
    double onlineDaySeconds = -1;
    double onlineDayCpuSeconds = -1;
    long residentHour1KiB = 0;
    long residentHour12KiB = 0;
    long residentHour24KiB = 0;
    /// `net off`, then `wait 21600`.
    double offlineSixHoursSeconds = -1;
    double offlineCpuSeconds = -1;
};

GameDayFigures MeasureGameDay();
/// The rows of the summary; false when a target is missed.
bool PrintGameDayFigures(const GameDayFigures& f);

}  // namespace gorlanth::bench
